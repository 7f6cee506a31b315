// The real application, its room started (a stand-in speech library whose
// model loads at once, a sound server of this test's own), ended by SIGTERM
// again and again: every quit is a clean exit with status 0, never a crash
// in the teardown of the sound threads.
#include "comun/EjecutableZuvi.h"
#include "comun/SalaPropia.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QTest>

class TestCierreLimpio : public QObject {
    Q_OBJECT

private slots:
    void sigtermConLaSalaEnMarchaSaleLimpio()
    {
        EXIGIR(ServidorPulsePropio::disponible(), "Sin servidor de sonido propio (pulseaudio o pipewire-pulse)");
        SalaPropia sala(ZUVI_VOSK_PRUEBA);
        QVERIFY(sala.preparar());
        const ServidorPulsePropio& servidor = sala.servidor;
        const QProcessEnvironment entorno = sala.entorno();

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
