// The real application in a fresh home, with the natural voice installed
// over the stand-ins of its packages (tools/sustitutos_voz) on an NVIDIA
// GPU: where streaming cannot load or cannot capture its CUDA graphs, the
// natural voice still loads, through qwen-tts on the same card, and the
// log says why, once.
#include "audio/VozNeural.h"
#include "comun/BusPropio.h"
#include "comun/EjecutableZuvi.h"
#include "comun/HogarTemporal.h"
#include "comun/ModelosVozPrueba.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

class TestVozNaturalApp : public QObject {
    Q_OBJECT

private slots:
    void respaldoDeLaGpu_data()
    {
        QTest::addColumn<QString>("variable");
        QTest::addColumn<QString>("aviso");
        QTest::newRow("al cargar") << "SUSTITUTO_TROZOS_SIN_MEMORIA"
                                   << "Voz natural: la GPU habla frase a frase: faster-qwen3-tts falló al cargar "
                                      "(OutOfMemoryError).";
        QTest::newRow("al capturar") << "SUSTITUTO_CAPTURA_FALLA"
                                     << "Voz natural: la GPU habla frase a frase: faster-qwen3-tts no pudo capturar "
                                        "sus grafos CUDA (RuntimeError).";
    }
    void respaldoDeLaGpu()
    {
        QFETCH(QString, variable);
        QFETCH(QString, aviso);
        HogarTemporal hogar;
        QTemporaryDir runtime;
        ModelosVozPrueba::cacheEn(hogar.ruta());
        ModelosVozPrueba::descargado(VozNeural::modelo);
        const QString voz = hogar.en(".local/share/ZuviIA/voz");
        ModelosVozPrueba::escribir(voz + '/' + VozNeural::marcaInstalada, {});
        ModelosVozPrueba::escribir(voz + "/.venv/bin/python",
                                   "#!/bin/sh\nexport PYTHONPATH=\"" ZUVI_SUSTITUTOS_VOZ "\"\n"
                                   "exec /usr/bin/python3 \"$@\"\n");
        QVERIFY(
            QFile::setPermissions(voz + "/.venv/bin/python", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

        BusPropio bus;
        QVERIFY(!bus.direccion().isEmpty());
        QProcessEnvironment entorno = hogar.entorno(bus.en(QProcessEnvironment::systemEnvironment()), runtime.path());
        entorno.insert("SUSTITUTO_CUDA", "1");
        entorno.insert(variable, "1");
        QProcess app;
        app.setProcessEnvironment(entorno);
        app.setProcessChannelMode(QProcess::MergedChannels);
        app.start(QStringLiteral(ZUVI_EJECUTABLE));
        QVERIFY(app.waitForStarted(10000));
        const auto registro = [&] {
            QFile f(hogar.en(".local/state/ZuviIA/zuvi.log"));
            return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
        };
        // The stand-in model notes each load: one, by qwen-tts's loader
        // or through faster-qwen3-tts's.
        const auto cargado = [&] {
            QFile f(voz + "/sustituto.jsonl");
            return f.open(QIODevice::ReadOnly) && f.readAll().contains("\"cargado\"");
        };
        QDeadlineTimer plazo(60000);
        while (!(registro().contains(aviso) && cargado()) && app.state() == QProcess::Running && !plazo.hasExpired())
            QTest::qWait(100);
        // Time for a second line, were it to come.
        QTest::qWait(1000);
        const QString texto = registro();
        terminarZuvi(app);
        QVERIFY2(texto.count(aviso) == 1, qPrintable(texto + app.readAll()));
        QVERIFY2(!texto.contains("el modelo no cargó"), qPrintable(texto));
        QVERIFY(cargado());
    }
};

QTEST_GUILESS_MAIN(TestVozNaturalApp)
#include "TestVozNaturalApp.moc"
