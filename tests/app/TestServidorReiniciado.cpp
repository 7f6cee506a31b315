// The real application, its room listening, while its sound server is
// restarted again and again, as an upgrade or "restart the sound service"
// does (over PipeWire, pipewire-pulse): it lives through every restart,
// finds the microphone again and listens, and quits cleanly at the end.
#include "comun/EjecutableZuvi.h"
#include "comun/SalaPropia.h"

#include <QProcess>
#include <QTest>

class TestServidorReiniciado : public QObject {
    Q_OBJECT

private slots:
    void vuelveAEscucharTrasCadaReinicio()
    {
        EXIGIR(ServidorPulsePropio::disponible(), "Sin servidor de sonido propio (pulseaudio o pipewire-pulse)");
        SalaPropia sala(ZUVI_VOSK_PRUEBA);
        QVERIFY(sala.preparar());
        ServidorPulsePropio& servidor = sala.servidor;
        QProcess app;
        app.setProcessEnvironment(sala.entorno());
        app.setProcessChannelMode(QProcess::MergedChannels);
        app.start(QStringLiteral(ZUVI_EJECUTABLE), {QStringLiteral("--modo-proyectos")});
        QVERIFY(app.waitForStarted(10000));
        QTRY_VERIFY2_WITH_TIMEOUT(servidor.capturando() || app.state() != QProcess::Running, "la sala no escuchó",
                                  30000);
        QVERIFY2(servidor.capturando(), "la sala no llegó a escuchar\n" + app.readAll());

        for (int vez = 0; vez < 20; ++vez) {
            const QByteArray donde = "reinicio " + QByteArray::number(vez);
            servidor.matar();
            QVERIFY2(servidor.arrancar(), donde);
            QTRY_VERIFY2_WITH_TIMEOUT(servidor.capturando() || app.state() != QProcess::Running, donde, 30000);
            QVERIFY2(app.state() == QProcess::Running, donde + ": la aplicación terminó\n" + app.readAll());
            QVERIFY2(servidor.capturando(), donde + ": la sala no volvió a escuchar\n" + app.readAll());
        }
        QVERIFY2(terminarZuvi(app), "no terminó\n" + app.readAll());
        const QByteArray salida = app.readAll();
        QVERIFY2(app.exitStatus() == QProcess::NormalExit,
                 "terminó por la señal " + QByteArray::number(app.exitCode()) + "\n" + salida);
        QCOMPARE(app.exitCode(), 0);
    }
};

QTEST_GUILESS_MAIN(TestServidorReiniciado)
#include "TestServidorReiniciado.moc"
