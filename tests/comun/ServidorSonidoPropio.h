#pragma once

#include <QFile>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QTest>

#include <signal.h>

// A PulseAudio server of one test's own, with one silent output
// "zuvi_altavoz": the test may stop and resume it without touching the
// server other tests share. The test points its process at it (PULSE_SERVER)
// before anything connects.
class ServidorSonidoPropio {
public:
    ServidorSonidoPropio()
    {
        const QString d = carpeta_.path();
        QFile guion(d + QStringLiteral("/zuvi.pa"));
        if (!guion.open(QIODevice::WriteOnly))
            return;
        guion.write(QStringLiteral("load-module module-native-protocol-unix auth-anonymous=1 socket=%1/native\n"
                                   "load-module module-null-sink sink_name=zuvi_altavoz\n"
                                   "set-default-sink zuvi_altavoz\n")
                        .arg(d)
                        .toUtf8());
        guion.close();
        QProcessEnvironment entorno = QProcessEnvironment::systemEnvironment();
        entorno.insert(QStringLiteral("HOME"), d);
        entorno.insert(QStringLiteral("XDG_RUNTIME_DIR"), d);
        entorno.remove(QStringLiteral("PULSE_SERVER"));
        // Off the shared session bus: there the shared server holds the
        // name every PulseAudio takes. A bus address nobody serves, so
        // none is launched either.
        entorno.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=") + d + QStringLiteral("/sin-bus"));
        servidor_.setProcessEnvironment(entorno);
        servidor_.start(QStringLiteral("pulseaudio"),
                        {QStringLiteral("--daemonize=no"), QStringLiteral("-n"), QStringLiteral("--file=") + d + QStringLiteral("/zuvi.pa"),
                         QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--disallow-exit"),
                         QStringLiteral("--use-pid-file=no"), QStringLiteral("--log-target=file:") + d + QStringLiteral("/registro.log")});
        if (!servidor_.waitForStarted(5000))
            return;
        for (int i = 0; i < 100 && !listo_; ++i) {
            QProcess pactl;
            pactl.start(QStringLiteral("pactl"), {QStringLiteral("-s"), direccion(), QStringLiteral("info")});
            listo_ = pactl.waitForFinished(5000) && pactl.exitCode() == 0;
            if (!listo_)
                QTest::qWait(100);
        }
    }
    ~ServidorSonidoPropio()
    {
        seguir();
        servidor_.kill();
        servidor_.waitForFinished(5000);
    }

    bool listo() const { return listo_; }
    QString direccion() const { return QStringLiteral("unix:") + carpeta_.path() + QStringLiteral("/native"); }

    // Hangs it (SIGSTOP): connected, silent. seguir() lets it go on.
    // Returns once it is stopped: the signal lands when it is next run.
    bool parar()
    {
        ::kill(pid_t(servidor_.processId()), SIGSTOP);
        return QTest::qWaitFor([this] { return parado(); }, 10000);
    }
    void seguir() { ::kill(pid_t(servidor_.processId()), SIGCONT); }
    // Stopped right now, by its state in /proc.
    bool parado() const
    {
        QFile estado(QStringLiteral("/proc/%1/stat").arg(servidor_.processId()));
        if (!estado.open(QIODevice::ReadOnly))
            return false;
        const QByteArray linea = estado.readAll();
        const qsizetype fin = linea.lastIndexOf(')');
        return fin > 0 && linea.mid(fin + 2, 1) == "T";
    }

private:
    QTemporaryDir carpeta_;
    QProcess servidor_;
    bool listo_ = false;
};
