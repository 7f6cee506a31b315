// The real application, its room started (a stand-in speech library whose
// model loads at once, a sound server of this test's own), ended by SIGTERM
// again and again: every quit is a clean exit with status 0, never a crash
// in the teardown of the sound threads.
#include "comun/BusPropio.h"
#include "comun/EjecutableZuvi.h"
#include "comun/HogarTemporal.h"
#include "comun/ServidorPulsePropio.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

class TestCierreLimpio : public QObject {
    Q_OBJECT

private slots:
    void sigtermConLaSalaEnMarchaSaleLimpio()
    {
        EXIGIR(ServidorPulsePropio::disponible(), "Sin servidor de sonido propio (pulseaudio o pipewire-pulse)");
        ServidorPulsePropio servidor;
        QVERIFY(servidor.arrancar());
        AlimentadorTuberia alimentador(servidor.tuberia());
        // Its intents' name on a bus of its own, not where other tests'
        // applications take it.
        BusPropio bus;
        QVERIFY(!bus.direccion().isEmpty());
        HogarTemporal hogar;
        QTemporaryDir runtime;
        // An installed Spanish model; the stand-in library loads it when
        // told to, which is at once.
        const QString modelo = hogar.en(".local/share/ZuviIA/reconocimiento/vosk-model-small-es-0.42");
        QVERIFY(QDir().mkpath(modelo));
        QFile(modelo + "/soltar").open(QIODevice::WriteOnly);

        QProcessEnvironment entorno = hogar.entorno(bus.en(QProcessEnvironment::systemEnvironment()), runtime.path());
        entorno.insert("PULSE_SERVER", servidor.direccion());
        entorno.insert("ZUVI_LIBVOSK", ZUVI_VOSK_PRUEBA);

        for (int vez = 0; vez < 50; ++vez) {
            const QByteArray donde = "salida " + QByteArray::number(vez);
            QProcess app;
            app.setProcessEnvironment(entorno);
            app.setProcessChannelMode(QProcess::MergedChannels);
            app.start(QStringLiteral(ZUVI_EJECUTABLE), {QStringLiteral("--modo-proyectos")});
            QVERIFY2(app.waitForStarted(10000), donde);
            QDeadlineTimer plazo(30000);
            while (!servidor.capturando() && app.state() == QProcess::Running && !plazo.hasExpired())
                QTest::qWait(50);
            QVERIFY2(servidor.capturando(), donde + ": la sala no llegó a escuchar\n" + app.readAll());
            if (!terminarZuvi(app))
                QFAIL(donde + ": no terminó\n" + app.readAll());
            const QByteArray salida = app.readAll();
            QVERIFY2(app.exitStatus() == QProcess::NormalExit,
                     donde + ": terminó por la señal " + QByteArray::number(app.exitCode()) + "\n" + salida);
            QVERIFY2(app.exitCode() == 0, donde + ": estado " + QByteArray::number(app.exitCode()) + "\n" + salida);
        }
    }
};

QTEST_GUILESS_MAIN(TestCierreLimpio)
#include "TestCierreLimpio.moc"
