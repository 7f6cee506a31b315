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
#include <memory>
#include <thread>
#include <vector>

// A sound server of one test's own, in a temporary folder, laid out like
// the shared one of tools/servicios-prueba.sh (two null outputs, a pipe
// microphone): PulseAudio, or PipeWire with pipewire-pulse, as that script
// chose (ZUVI_SERVIDOR_SONIDO), else whichever is installed. A test that
// stops, kills or restarts a sound server uses this one, never the server
// other tests share. Over PipeWire what stops, dies and restarts is
// pipewire-pulse, the process the application talks to.
class ServidorPulsePropio {
public:
    ServidorPulsePropio()
    {
        QFile conf(carpeta_.filePath(QStringLiteral("zuvi.pa")));
        if (!conf.open(QIODevice::WriteOnly))
            return;
        conf.write(QStringLiteral("load-module module-native-protocol-unix auth-anonymous=1 socket=%1\n")
                       .arg(socket())
                       .toUtf8());
        for (const QStringList& m : modulos())
            conf.write(QStringLiteral("load-module %1\n").arg(m.join(QLatin1Char(' '))).toUtf8());
        conf.write("set-default-sink zuvi_altavoz\nset-default-source zuvi_microfono\n");
    }

    ~ServidorPulsePropio()
    {
        if (servidor_.state() != QProcess::NotRunning) {
            seguir();
            servidor_.kill();
            servidor_.waitForFinished(10000);
        }
        for (auto it = base_.rbegin(); it != base_.rend(); ++it) {
            (*it)->kill();
            (*it)->waitForFinished(10000);
        }
    }

    static bool pipewire()
    {
        const QString pedido = qEnvironmentVariable("ZUVI_SERVIDOR_SONIDO");
        if (!pedido.isEmpty())
            return pedido == QLatin1String("pipewire");
        return QStandardPaths::findExecutable(QStringLiteral("pulseaudio")).isEmpty();
    }

    static bool disponible()
    {
        if (!pipewire())
            return !QStandardPaths::findExecutable(QStringLiteral("pulseaudio")).isEmpty();
        for (const char* p : {"pipewire", "pipewire-pulse", "wireplumber", "dbus-daemon", "pactl"}) {
            if (QStandardPaths::findExecutable(QString::fromLatin1(p)).isEmpty())
                return false;
        }
        return true;
    }

    QString carpeta() const { return carpeta_.path(); }
    // pipewire-pulse serves where PulseAudio would for a session.
    QString socket() const
    {
        return carpeta_.filePath(pipewire() ? QStringLiteral("pulse/native") : QStringLiteral("native"));
    }
    QString tuberia() const { return carpeta_.filePath(QStringLiteral("microfono.pipe")); }
    QString direccion() const { return QStringLiteral("unix:") + socket(); }

    // Starts the server and waits until it answers with its devices; false
    // when it did not.
    bool arrancar()
    {
        // A killed server leaves its pipe behind, and the module refuses
        // to load over it.
        QFile::remove(tuberia());
        if (pipewire())
            return arrancarPipewire();
        servidor_.setProcessEnvironment(entorno());
        servidor_.setStandardOutputFile(QProcess::nullDevice());
        servidor_.setStandardErrorFile(carpeta_.filePath(QStringLiteral("registro.log")), QIODevice::Append);
        servidor_.start(QStringLiteral("pulseaudio"),
                        {QStringLiteral("--daemonize=no"), QStringLiteral("-n"),
                         QStringLiteral("--file=") + carpeta_.filePath(QStringLiteral("zuvi.pa")),
                         QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--disallow-exit"),
                         QStringLiteral("--use-pid-file=no"), QStringLiteral("--log-target=stderr")});
        return servidor_.waitForStarted(5000) && esperarRespuesta();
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

    // Something records from this server: the room of an application
    // over it listens.
    bool capturando() const
    {
        const QByteArray lista = salidaPactl(
            {QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("source-outputs")});
        return !lista.isEmpty() && lista != QByteArray("\0", 1);
    }

private:
    void senal(int s)
    {
        if (servidor_.state() != QProcess::NotRunning)
            ::kill(pid_t(servidor_.processId()), s);
    }

    QList<QStringList> modulos() const
    {
        return {{QStringLiteral("module-null-sink"), QStringLiteral("sink_name=zuvi_altavoz"),
                 QStringLiteral("sink_properties='device.description=\"Altavoz de prueba\"'")},
                {QStringLiteral("module-null-sink"), QStringLiteral("sink_name=zuvi_auriculares"),
                 QStringLiteral("sink_properties='device.description=\"Auriculares de prueba\"'")},
                {QStringLiteral("module-pipe-source"), QStringLiteral("source_name=zuvi_microfono"),
                 QStringLiteral("file=") + tuberia(), QStringLiteral("format=float32le"), QStringLiteral("rate=48000"),
                 QStringLiteral("channels=1"),
                 QStringLiteral("source_properties='device.description=\"Micrófono de prueba\"'")}};
    }

    // Off the shared session bus, where the shared server holds the names
    // every sound server takes: a bus of its own for PipeWire, an address
    // nobody serves for PulseAudio, so none is launched either.
    QProcessEnvironment entorno() const
    {
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert(QStringLiteral("HOME"), carpeta());
        e.insert(QStringLiteral("XDG_RUNTIME_DIR"), carpeta());
        e.insert(QStringLiteral("PIPEWIRE_RUNTIME_DIR"), carpeta());
        e.insert(QStringLiteral("XDG_CONFIG_HOME"), carpeta_.filePath(QStringLiteral("config")));
        e.insert(QStringLiteral("XDG_STATE_HOME"), carpeta_.filePath(QStringLiteral("estado")));
        e.remove(QStringLiteral("PULSE_SERVER"));
        e.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                 QStringLiteral("unix:path=") + carpeta_.filePath(QStringLiteral("bus")));
        return e;
    }

    bool esperarRespuesta()
    {
        for (int i = 0; i < 200; ++i) {
            if (responde())
                return true;
            if (servidor_.state() == QProcess::NotRunning)
                return false;
            QThread::msleep(50);
        }
        return false;
    }

    // PipeWire and its session manager stay for the whole test; only
    // pipewire-pulse comes and goes, and the devices it made go with it.
    bool arrancarPipewire()
    {
        if (base_.empty()) {
            const auto lanzar = [&](const QString& programa, const QStringList& argumentos) {
                auto p = std::make_unique<QProcess>();
                p->setProcessEnvironment(entorno());
                p->setStandardOutputFile(QProcess::nullDevice());
                p->setStandardErrorFile(carpeta_.filePath(programa + QStringLiteral(".log")), QIODevice::Append);
                p->start(programa, argumentos);
                const bool ok = p->waitForStarted(5000);
                base_.push_back(std::move(p));
                return ok;
            };
            if (!lanzar(QStringLiteral("dbus-daemon"),
                        {QStringLiteral("--session"), QStringLiteral("--nofork"),
                         QStringLiteral("--address=unix:path=") + carpeta_.filePath(QStringLiteral("bus"))}))
                return false;
            for (int i = 0; i < 100 && !QFile::exists(carpeta_.filePath(QStringLiteral("bus"))); ++i)
                QThread::msleep(50);
            if (!lanzar(QStringLiteral("pipewire"), {}))
                return false;
            for (int i = 0; i < 100 && !QFile::exists(carpeta_.filePath(QStringLiteral("pipewire-0"))); ++i)
                QThread::msleep(50);
            if (!lanzar(QStringLiteral("wireplumber"), {}))
                return false;
        }
        servidor_.setProcessEnvironment(entorno());
        servidor_.setStandardOutputFile(QProcess::nullDevice());
        servidor_.setStandardErrorFile(carpeta_.filePath(QStringLiteral("pipewire-pulse.log")), QIODevice::Append);
        servidor_.start(QStringLiteral("pipewire-pulse"), {});
        if (!servidor_.waitForStarted(5000) || !esperarRespuesta())
            return false;
        for (const QStringList& m : modulos()) {
            if (!pactl(QStringList{QStringLiteral("load-module")} + m))
                return false;
        }
        // The session manager follows the defaults asked for once it has
        // seen the devices.
        for (int i = 0; i < 200; ++i) {
            pactl({QStringLiteral("set-default-sink"), QStringLiteral("zuvi_altavoz")});
            pactl({QStringLiteral("set-default-source"), QStringLiteral("zuvi_microfono")});
            if (salidaPactl({QStringLiteral("get-default-sink")}) == "zuvi_altavoz"
                && salidaPactl({QStringLiteral("get-default-source")}) == "zuvi_microfono")
                return true;
            QThread::msleep(50);
        }
        return false;
    }

    QByteArray salidaPactl(const QStringList& argumentos) const
    {
        QProcess p;
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert(QStringLiteral("PULSE_SERVER"), direccion());
        p.setProcessEnvironment(e);
        p.start(QStringLiteral("pactl"), argumentos);
        if (!p.waitForFinished(10000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
            return QByteArray("\0", 1);
        return p.readAllStandardOutput().trimmed();
    }

    bool pactl(const QStringList& argumentos) const { return salidaPactl(argumentos) != QByteArray("\0", 1); }

    QTemporaryDir carpeta_;
    QProcess servidor_;
    std::vector<std::unique_ptr<QProcess>> base_; // PipeWire's bus, daemon and session manager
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
