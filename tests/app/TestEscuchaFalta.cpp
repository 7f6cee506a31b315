// The real application in a fresh home, with one piece of listening
// missing at a time: its banner names that piece and offers the action
// that mends it, and the log says why recognition is off. A microphone
// that goes and comes back takes its notice with it.
#include "comun/BusPropio.h"
#include "comun/EjecutableZuvi.h"
#include "comun/HogarTemporal.h"
#include "comun/PulsePrueba.h"
#include "comun/ServidorPulsePropio.h"
#include "plataforma/Ajustes.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

class TestEscuchaFalta : public QObject {
    Q_OBJECT

    // The real application in that environment, its output merged.
    static bool arrancar(QProcess& app, const QProcessEnvironment& entorno)
    {
        app.setProcessEnvironment(entorno);
        app.setProcessChannelMode(QProcess::MergedChannels);
        app.start(QStringLiteral(ZUVI_EJECUTABLE));
        return app.waitForStarted(10000);
    }

    // The log so far; empty while it is not there.
    static QString leer(QFile& registro)
    {
        if (!registro.open(QIODevice::ReadOnly))
            return QString();
        const QString texto = QString::fromUtf8(registro.readAll());
        registro.close();
        return texto;
    }

private slots:
    void bannerNombraLaPieza_data()
    {
        // "prueba", "ausente", "rota", or "ninguna" (no path given: the bare
        // name the application falls back to, found nowhere)
        QTest::addColumn<QString>("biblioteca");
        QTest::addColumn<bool>("modelo");
        QTest::addColumn<QString>("aviso");
        QTest::addColumn<QString>("motivo");
        QTest::newRow("sin modelo") << "prueba" << false
                                    << "Aviso de escucha: Falta el reconocimiento de voz en español [Instalar "
                                       "reconocimiento de voz (39 MB)]"
                                    << "Reconocimiento no disponible: no hay modelo de voz para es";
        QTest::newRow("modelo sin biblioteca")
            << "ausente" << true
            << "Aviso de escucha: Falta la biblioteca de reconocimiento de voz [Instalar biblioteca de voz]"
            << "Reconocimiento no disponible: no se pudo cargar";
        QTest::newRow("sin biblioteca ni modelo")
            << "ausente" << false
            << "Aviso de escucha: Falta el reconocimiento de voz en español [Instalar reconocimiento de voz (39 MB)]"
            << "Reconocimiento no disponible: no se pudo cargar";
        QTest::newRow("biblioteca que no carga")
            << "rota" << true
            << "Aviso de escucha: La biblioteca de reconocimiento de voz no carga [Reinstalar biblioteca de voz]"
            << "Reconocimiento no disponible: no se pudo cargar";
        // The loader's message is in the system's language; the advice
        // does not depend on it.
        for (const char* idioma : {"C.UTF-8", "es_ES.UTF-8"}) {
            QTest::addRow("nada instalado, %s", idioma)
                << QStringLiteral("ninguna:") + idioma << false
                << "Aviso de escucha: Falta el reconocimiento de voz en español [Instalar reconocimiento de voz (39 MB)]"
                << "Reconocimiento no disponible: no se pudo cargar libvosk.so";
            QTest::addRow("solo el modelo, %s", idioma)
                << QStringLiteral("ninguna:") + idioma << true
                << "Aviso de escucha: Falta la biblioteca de reconocimiento de voz [Instalar biblioteca de voz]"
                << "Reconocimiento no disponible: no se pudo cargar libvosk.so";
        }
    }

    void bannerNombraLaPieza()
    {
        QFETCH(QString, biblioteca);
        QFETCH(bool, modelo);
        EXIGIR(ServidorPulsePropio::disponible(), "Sin servidor de sonido propio (pulseaudio o pipewire-pulse)");
        ServidorPulsePropio servidor;
        QVERIFY(servidor.arrancar());
        AlimentadorTuberia alimentador(servidor.tuberia());
        HogarTemporal hogar;
        QTemporaryDir runtime;
        Ajustes(hogar.en(".config/cl.norp.ZuviIA.conf")).escribir(QStringLiteral("configuracionCompleta"), true);
        const QString carpeta = hogar.en(".local/share/ZuviIA/reconocimiento");
        QVERIFY(QDir().mkpath(carpeta));
        if (modelo) {
            QVERIFY(QDir().mkpath(carpeta + "/vosk-model-small-es-0.42"));
            QFile(carpeta + "/vosk-model-small-es-0.42/soltar").open(QIODevice::WriteOnly);
        }
        QString libreria = QStringLiteral(ZUVI_VOSK_PRUEBA);
        if (biblioteca == "ausente") {
            libreria = carpeta + "/libvosk.so";
        } else if (biblioteca == "rota") {
            libreria = carpeta + "/libvosk.so";
            QFile f(libreria);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("no es una biblioteca");
        }

        // Its intents' name on a bus of its own, not where other tests'
        // applications take it.
        BusPropio bus;
        QVERIFY(!bus.direccion().isEmpty());
        QProcessEnvironment entorno = hogar.entorno(bus.en(QProcessEnvironment::systemEnvironment()), runtime.path());
        entorno.insert("PULSE_SERVER", servidor.direccion());
        entorno.insert("ZUVI_LIBVOSK", libreria);
        if (biblioteca.startsWith("ninguna:")) {
            const QString idioma = biblioteca.section(':', 1);
            if (!QProcess::execute(QStringLiteral("sh"),
                                   {"-c", "locale -a | grep -qix " + QString(idioma).replace("UTF-8", "utf8")})
                == 0)
                QFAIL(qPrintable("Falta el idioma " + idioma + ": genéralo con locale-gen"));
            entorno.remove("ZUVI_LIBVOSK");
            entorno.remove("LANGUAGE");
            entorno.insert("LANG", idioma);
            entorno.insert("LC_ALL", idioma);
        }

        QProcess app;
        QVERIFY(arrancar(app, entorno));
        QFile registro(hogar.en(".local/state/ZuviIA/zuvi.log"));
        QFETCH(QString, aviso);
        QFETCH(QString, motivo);
        auto leido = [&] { return leer(registro); };
        QDeadlineTimer plazo(60000);
        while (!(leido().contains(aviso) && leido().contains(motivo)) && app.state() == QProcess::Running
               && !plazo.hasExpired())
            QTest::qWait(100);
        const QString texto = leido();
        terminarZuvi(app);
        QVERIFY2(texto.contains(aviso), qPrintable(texto + app.readAll()));
        QVERIFY2(texto.contains(motivo), qPrintable(texto));
        // The piece that is there is never blamed, nor a missing one
        // taken for broken.
        if (modelo)
            QVERIFY2(!texto.contains("[Instalar reconocimiento de voz"), qPrintable(texto));
        if (biblioteca.startsWith("ninguna"))
            QVERIFY2(!texto.contains("[Reinstalar"), qPrintable(texto));
    }

    // The room listens in the window; the microphone is unplugged: the
    // banner says so and nothing claims to listen. Plugged back, audio
    // flows and the notice goes by itself, and a second unplug is told
    // again.
    void avisoDelMicrofonoSeVaCuandoVuelve()
    {
        EXIGIR(ServidorPulsePropio::disponible(), "Sin servidor de sonido propio (pulseaudio o pipewire-pulse)");
        ServidorPulsePropio servidor;
        QVERIFY(servidor.arrancar());
        AlimentadorTuberia alimentador(servidor.tuberia());
        // This process's pactl unplugs the server's microphone.
        ServidorPulsePropio::Desvio desvio(servidor);
        HogarTemporal hogar;
        QTemporaryDir runtime;
        Ajustes(hogar.en(".config/cl.norp.ZuviIA.conf")).escribir(QStringLiteral("configuracionCompleta"), true);
        const QString modelo = hogar.en(".local/share/ZuviIA/reconocimiento/vosk-model-small-es-0.42");
        QVERIFY(QDir().mkpath(modelo));
        QFile(modelo + "/soltar").open(QIODevice::WriteOnly);
        BusPropio bus;
        QVERIFY(!bus.direccion().isEmpty());
        QProcessEnvironment entorno = hogar.entorno(bus.en(QProcessEnvironment::systemEnvironment()), runtime.path());
        entorno.insert("PULSE_SERVER", servidor.direccion());
        entorno.insert("ZUVI_LIBVOSK", ZUVI_VOSK_PRUEBA);

        QProcess app;
        QVERIFY(arrancar(app, entorno));
        QFile registro(hogar.en(".local/state/ZuviIA/zuvi.log"));
        // How many times `linea` is in the log once it is there `veces` times.
        const auto esperar = [&](const QString& linea, int veces = 1) {
            QDeadlineTimer plazo(60000);
            QString texto;
            do {
                texto = leer(registro);
                if (texto.count(linea) >= veces)
                    return true;
                QTest::qWait(100);
            } while (app.state() == QProcess::Running && !plazo.hasExpired());
            qWarning("%s", qPrintable(texto + app.readAll()));
            return false;
        };
        QVERIFY(esperar("Modo proyectos: motor en marcha"));
        const QString avisoMic = "Aviso de escucha: El micrófono dejó de entregar audio. Revisa que esté conectado y "
                                 "elegido en Ajustes. [Reintentar]";
        for (int vez = 1; vez <= 2; ++vez) {
            {
                PulsePrueba::MicrofonoDesenchufado fuera;
                QVERIFY(fuera.hecho());
                QVERIFY(esperar(avisoMic, vez));
                QVERIFY(esperar("Modo proyectos: el micrófono no entrega audio", vez));
            }
            QVERIFY(esperar("Micrófono: vuelve a entregar audio", vez));
            QVERIFY(esperar("Modo proyectos: el micrófono entrega audio", vez));
            QVERIFY(esperar("Aviso de escucha: ninguno", vez));
        }
        QVERIFY2(terminarZuvi(app), app.readAll().constData());
    }
};

QTEST_GUILESS_MAIN(TestEscuchaFalta)
#include "TestEscuchaFalta.moc"
