#pragma once

#include "comun/Requisitos.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

// A PulseAudio server of one test's own, in a temporary folder, laid out
// like the shared one of tools/servicios-prueba.sh (two null outputs, a
// pipe microphone). A test that stops, kills or restarts a sound server
// uses this one, never the server other tests share.
class ServidorPulsePropio {
public:
    ServidorPulsePropio()
    {
        QFile conf(carpeta_.filePath(QStringLiteral("zuvi.pa")));
        if (!conf.open(QIODevice::WriteOnly))
            return;
        conf.write(
            QStringLiteral("load-module module-native-protocol-unix auth-anonymous=1 socket=%1\n"
                           "load-module module-null-sink sink_name=zuvi_altavoz "
                           "sink_properties='device.description=\"Altavoz de prueba\"'\n"
                           "load-module module-null-sink sink_name=zuvi_auriculares "
                           "sink_properties='device.description=\"Auriculares de prueba\"'\n"
                           "load-module module-pipe-source source_name=zuvi_microfono file=%2 format=float32le "
                           "rate=48000 channels=1 source_properties='device.description=\"Micrófono de prueba\"'\n"
                           "set-default-sink zuvi_altavoz\n"
                           "set-default-source zuvi_microfono\n")
                .arg(socket(), tuberia())
                .toUtf8());
    }

    ~ServidorPulsePropio()
    {
        if (servidor_.state() == QProcess::NotRunning)
            return;
        seguir();
        servidor_.kill();
        servidor_.waitForFinished(10000);
    }

    static bool disponible() { return !QStandardPaths::findExecutable(QStringLiteral("pulseaudio")).isEmpty(); }

    QString carpeta() const { return carpeta_.path(); }
    QString socket() const { return carpeta_.filePath(QStringLiteral("native")); }
    QString tuberia() const { return carpeta_.filePath(QStringLiteral("microfono.pipe")); }
    QString direccion() const { return QStringLiteral("unix:") + socket(); }

    // Starts the server and waits until it answers; false when it did not.
    bool arrancar()
    {
        // A killed server leaves its pipe behind, and the module refuses
        // to load over it.
        QFile::remove(tuberia());
        QProcessEnvironment entorno = QProcessEnvironment::systemEnvironment();
        entorno.insert(QStringLiteral("HOME"), carpeta());
        entorno.insert(QStringLiteral("XDG_RUNTIME_DIR"), carpeta());
        entorno.remove(QStringLiteral("PULSE_SERVER"));
        // Off the shared session bus, where the shared server holds the
        // names every PulseAudio takes: an address nobody serves, so none
        // is launched either.
        entorno.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                       QStringLiteral("unix:path=") + carpeta_.filePath(QStringLiteral("sin-bus")));
        servidor_.setProcessEnvironment(entorno);
        servidor_.setStandardOutputFile(QProcess::nullDevice());
        servidor_.setStandardErrorFile(carpeta_.filePath(QStringLiteral("registro.log")), QIODevice::Append);
        servidor_.start(QStringLiteral("pulseaudio"),
                        {QStringLiteral("--daemonize=no"), QStringLiteral("-n"),
                         QStringLiteral("--file=") + carpeta_.filePath(QStringLiteral("zuvi.pa")),
                         QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--disallow-exit"),
                         QStringLiteral("--use-pid-file=no"), QStringLiteral("--log-target=stderr")});
        if (!servidor_.waitForStarted(5000))
            return false;
        for (int i = 0; i < 100; ++i) {
            if (responde())
                return true;
            if (servidor_.state() == QProcess::NotRunning)
                return false;
            QThread::msleep(50);
        }
        return false;
    }

    // Hangs: connected and silent, as a stalled server is. Returns once the
    // stop has landed (the signal takes hold when the server next runs).
    bool parar()
    {
        senal(SIGSTOP);
        for (int i = 0; i < 1000; ++i) {
            if (parado())
                return true;
            QThread::msleep(10);
        }
        return false;
    }
    void seguir() { senal(SIGCONT); }
    // Stopped right now, by its state in /proc.
    bool parado() const
    {
        QFile estado(QStringLiteral("/proc/%1/stat").arg(pid()));
        if (!estado.open(QIODevice::ReadOnly))
            return false;
        const QByteArray linea = estado.readAll();
        const qsizetype fin = linea.lastIndexOf(')');
        return fin > 0 && linea.mid(fin + 2, 1) == "T";
    }
    // Gone at once, with no goodbye to its clients.
    void matar()
    {
        seguir();
        senal(SIGKILL);
        servidor_.waitForFinished(10000);
    }

    // This process's sound, from now on, is this server's: the library
    // reads PULSE_SERVER at every new connection, and the shared helpers
    // of PulsePrueba follow ZUVI_PULSE_PRUEBA.
    void usarEnEsteProceso() const
    {
        qputenv("PULSE_SERVER", direccion().toLocal8Bit());
        qputenv("ZUVI_PULSE_PRUEBA", carpeta().toLocal8Bit());
    }

    // New connections of this process go to this server while the guard
    // lives; the server they went to before comes back after it.
    class Desvio {
    public:
        explicit Desvio(const ServidorPulsePropio& s)
            : antes_(qgetenv("PULSE_SERVER")), habia_(qEnvironmentVariableIsSet("PULSE_SERVER"))
        {
            qputenv("PULSE_SERVER", s.direccion().toLocal8Bit());
        }
        ~Desvio()
        {
            if (habia_)
                qputenv("PULSE_SERVER", antes_);
            else
                qunsetenv("PULSE_SERVER");
        }
        Desvio(const Desvio&) = delete;
        Desvio& operator=(const Desvio&) = delete;

    private:
        QByteArray antes_;
        bool habia_;
    };

    pid_t pid() const { return pid_t(servidor_.processId()); }

    bool responde() const
    {
        QProcess pactl;
        QProcessEnvironment entorno = QProcessEnvironment::systemEnvironment();
        entorno.insert(QStringLiteral("PULSE_SERVER"), direccion());
        pactl.setProcessEnvironment(entorno);
        pactl.start(QStringLiteral("pactl"), {QStringLiteral("info")});
        return pactl.waitForFinished(5000) && pactl.exitStatus() == QProcess::NormalExit && pactl.exitCode() == 0;
    }

private:
    void senal(int s)
    {
        if (servidor_.state() != QProcess::NotRunning)
            ::kill(pid_t(servidor_.processId()), s);
    }

    QTemporaryDir carpeta_;
    QProcess servidor_;
};

// Feeds a server's pipe microphone in real time, on a thread of its own,
// across that server's deaths and restarts: a write that fails opens the
// pipe again. `llenar` gives every 10 ms of sound; a quiet tone without it.
class AlimentadorTuberia {
public:
    using Llenar = std::function<void(std::vector<float>&)>;
    explicit AlimentadorTuberia(QString ruta, Llenar llenar = {})
        : ruta_(ruta.toLocal8Bit()), llenar_(std::move(llenar))
    {
        ::signal(SIGPIPE, SIG_IGN);
        hilo_ = std::thread([this] { correr(); });
    }
    ~AlimentadorTuberia()
    {
        parar_ = true;
        hilo_.join();
    }

private:
    void correr()
    {
        std::vector<float> trozo(480, 0.05f); // 10 ms at 48 kHz
        int fd = -1;
        auto siguiente = std::chrono::steady_clock::now();
        while (!parar_) {
            if (llenar_)
                llenar_(trozo);
            if (fd < 0)
                fd = ::open(ruta_.constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0 && ::write(fd, trozo.data(), trozo.size() * sizeof(float)) < 0 && errno != EAGAIN) {
                ::close(fd);
                fd = -1;
            }
            siguiente += std::chrono::milliseconds(10);
            std::this_thread::sleep_until(siguiente);
        }
        if (fd >= 0)
            ::close(fd);
    }

    QByteArray ruta_;
    Llenar llenar_;
    std::atomic<bool> parar_ = false;
    std::thread hilo_;
};
