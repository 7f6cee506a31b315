#include "core/EjecutorProceso.h"

#include "core/DecodificadorUtf8.h"
#include "core/Texto.h"
#include "plataforma/Apagado.h"
#include "plataforma/VidaHijo.h"

#include <QDir>
#include <QFileInfo>
#include <QCoreApplication>
#include <QPointer>
#include <QProcess>
#include <QThread>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <vector>

class Hijo;

struct ProcesoEnMarcha::Estado {
    mutable std::mutex mutex;
    mutable std::condition_variable fin;
    Hijo* hijo = nullptr; // cleared by the child object's destructor
    qint64 pid = 0;
    std::optional<int> estado;
    QByteArray marca;       // the value of the child's mark; empty: unmarked
    bool pendiente = false; // started on the runner's thread, not there yet
};

namespace {

// The process groups of the children launched here. A group may outlive
// its leader (a script's background job); it is forgotten once empty.
class Grupos {
public:
    // Never destroyed: the runner's thread may still use it at exit.
    static Grupos& shared()
    {
        static Grupos* grupos = new Grupos;
        return *grupos;
    }

    void agregar(pid_t grupo)
    {
        std::lock_guard cerrojo(mutex_);
        olvidarVacios();
        ids_.push_back(grupo);
    }

    void revisar()
    {
        std::lock_guard cerrojo(mutex_);
        olvidarVacios();
    }

    void matarTodos()
    {
        std::lock_guard cerrojo(mutex_);
        for (pid_t grupo : ids_)
            ::kill(-grupo, SIGKILL);
        ids_.clear();
    }

private:
    void olvidarVacios()
    {
        std::erase_if(ids_, [](pid_t grupo) { return ::kill(-grupo, 0) != 0 && errno == ESRCH; });
    }

    std::mutex mutex_;
    std::vector<pid_t> ids_;
};

// One thread with an event loop owns every QProcess, so children can be
// launched from any thread (pool threads have no event loop) and their
// pipes are read off the GUI thread.
class HiloProcesos {
public:
    HiloProcesos()
    {
        hilo_.setObjectName(QStringLiteral("cl.norp.ZuviIA.procesos"));
        raiz_ = new QObject;
        raiz_->moveToThread(&hilo_);
        unico_ = this;
    }

    // Children still running at exit are left running: their QProcess
    // objects are never destroyed, since that would kill them.
    ~HiloProcesos()
    {
        detener();
        unico_ = nullptr;
    }

    // The thread stops, its children killed, with the other shared
    // objects, before the application object goes: events it still
    // delivered after that (a finished child's deleteLater) crash inside Qt.
    // A later start runs it again.
    static void detener()
    {
        EjecutorProceso::terminarTodos();
        if (unico_) {
            unico_->hilo_.quit();
            unico_->hilo_.wait();
        }
    }

    QObject* raiz() const { return raiz_; }
    QThread* hilo() { return &hilo_; }
    bool esEste() const { return QThread::currentThread() == &hilo_; }

    static HiloProcesos& shared()
    {
        static HiloProcesos hilo;
        static std::mutex arranque;
        std::lock_guard cerrojo(arranque);
        if (!hilo.hilo_.isRunning()) {
            hilo.hilo_.start();
            Apagado::alApagar(&HiloProcesos::detener);
        }
        return hilo;
    }

private:
    static inline HiloProcesos* unico_ = nullptr;
    QThread hilo_;
    QObject* raiz_;
};

std::optional<QString> motivoPrevio(const QString& ruta, const QString& carpeta)
{
    if (!QFileInfo(carpeta).isDir())
        return QStringLiteral("la carpeta «%1» no existe").arg(carpeta);
    const QFileInfo programa(ruta);
    if (!programa.exists())
        return QStringLiteral("el programa no existe");
    if (programa.isDir() || !programa.isExecutable())
        return QStringLiteral("el archivo no se puede ejecutar");
    return std::nullopt;
}

// Kills every live process whose mark satisfies `nuestro`. Twice: a
// process may have forked between the listing and its kill.
template <typename F>
int matarMarcados(F nuestro)
{
    int muertos = 0;
    for (int vuelta = 0; vuelta < 2; ++vuelta)
        for (const auto& [pid, valor] : VidaHijo::conVariable(EjecutorProceso::variableMarca))
            if (pid != ::getpid() && nuestro(valor) && ::kill(pid, SIGKILL) == 0)
                muertos += vuelta == 0;
    return muertos;
}

QByteArray nuevaMarca()
{
    static std::atomic<quint64> siguiente{0};
    return QByteArray::number(qint64(::getpid())) + '-' + QByteArray::number(++siguiente);
}

QString mensajeDeFallo(const QString& ruta, const QString& motivo)
{
    return QStringLiteral("No se pudo iniciar «%1»: %2.").arg(ruta, motivo);
}

}

// Lives on the runner's thread from launch until the child has ended.
class Hijo : public QObject {
public:
    Hijo(std::shared_ptr<ProcesoEnMarcha::Estado> estado, EjecutorProceso::AlTexto alSalida,
         EjecutorProceso::AlTexto alError, EjecutorProceso::AlFin alFin)
        : estado_(std::move(estado)), alSalida_(std::move(alSalida)), alError_(std::move(alError)),
          alFin_(std::move(alFin))
    {
    }

    ~Hijo() override
    {
        std::lock_guard cerrojo(estado_->mutex);
        estado_->hijo = nullptr;
    }

    QProcess& proceso() { return proceso_; }

    void arrancar(const QString& ruta, const QStringList& argumentos, const QString& carpeta,
                  const EjecutorProceso::Opciones& opciones)
    {
        const QString vigilante = opciones.marcado ? EjecutorProceso::supervisor() : QString();
        proceso_.setProgram(vigilante.isEmpty() ? ruta : vigilante);
        proceso_.setArguments(vigilante.isEmpty() ? argumentos : QStringList{ruta} + argumentos);
        proceso_.setWorkingDirectory(carpeta);
        QProcessEnvironment entorno = opciones.entorno ? *opciones.entorno : EjecutorProceso::entorno(ruta);
        if (opciones.marcado) {
            const QByteArray marca = nuevaMarca();
            entorno.insert(QString::fromLatin1(EjecutorProceso::variableMarca), QString::fromLatin1(marca));
            std::lock_guard cerrojo(estado_->mutex);
            estado_->marca = marca;
        }
        proceso_.setProcessEnvironment(entorno);
        if (!opciones.conEntrada)
            proceso_.setStandardInputFile(QProcess::nullDevice());
        proceso_.setProcessChannelMode(QProcess::SeparateChannels);
        // The supervisor hears the application's death and ends the rest.
        const int huerfano = vigilante.isEmpty() ? opciones.senalHuerfano : SIGHUP;
        proceso_.setChildProcessModifier([padre = ::getpid(), senal = huerfano] {
            ::setpgid(0, 0);
            VidaHijo::atarAlPadre(padre, senal);
        });
        connect(&proceso_, &QProcess::readyReadStandardOutput, this, [this] { leer(QProcess::StandardOutput); });
        connect(&proceso_, &QProcess::readyReadStandardError, this, [this] { leer(QProcess::StandardError); });
        connect(&proceso_, &QProcess::finished, this, [this](int codigo, QProcess::ExitStatus) { alTerminar(codigo); });

        // What can be told before starting is thrown at once; the exec itself
        // is not waited for: its failure comes later through fallo().
        if (const auto motivo = motivoPrevio(ruta, carpeta))
            throw ErrorProceso(mensajeDeFallo(ruta, *motivo));
        proceso_.start();
        if (proceso_.state() == QProcess::NotRunning)
            throw ErrorProceso(mensajeDeFallo(ruta, Texto::errorEnEspanol(proceso_.error())));
        connect(&proceso_, &QProcess::errorOccurred, this, [this, ruta](QProcess::ProcessError error) {
            if (error == QProcess::FailedToStart)
                fallo(mensajeDeFallo(ruta, Texto::errorEnEspanol(proceso_.error())));
        });
        const qint64 pid = proceso_.processId();
        if (pid > 0) {
            // Also from here, so the group exists before any signal to it,
            // whichever side runs first (fails harmlessly after the exec).
            ::setpgid(pid_t(pid), pid_t(pid));
            Grupos::shared().agregar(pid_t(pid));
        }
        std::lock_guard cerrojo(estado_->mutex);
        estado_->hijo = this;
        estado_->pid = pid;
    }

    // While the leader runs its pid is the group's id and cannot be reused.
    void senalAlGrupo(int senal)
    {
        const qint64 pid = proceso_.processId();
        if (proceso_.state() != QProcess::NotRunning && pid > 0)
            ::kill(-pid_t(pid), senal);
    }

private:
    void leer(QProcess::ProcessChannel canal)
    {
        proceso_.setReadChannel(canal);
        const QByteArray bytes = proceso_.readAll();
        if (bytes.isEmpty())
            return;
        entregar(canal, decodificador(canal).decodificar(bytes));
    }

    // On Linux QProcess's exit code of a child killed by a signal is the
    // signal number, which is what alFin reports.
    void alTerminar(int codigo)
    {
        disconnect(&proceso_, &QProcess::readyReadStandardOutput, this, nullptr);
        disconnect(&proceso_, &QProcess::readyReadStandardError, this, nullptr);
        for (auto canal : {QProcess::StandardOutput, QProcess::StandardError}) {
            proceso_.setReadChannel(canal);
            auto& d = decodificador(canal);
            entregar(canal, d.decodificar(proceso_.readAll()) + d.terminar());
        }
        cerrar(codigo);
    }

    // The exec failed after lanzar returned: the caller hears it as an
    // error text and an end with EjecutorProceso::sinIniciar.
    void fallo(const QString& mensaje)
    {
        if (alError_)
            alError_(mensaje);
        cerrar(EjecutorProceso::sinIniciar);
    }

    void cerrar(int codigo)
    {
        Grupos::shared().revisar();
        if (alFin_)
            alFin_(codigo);
        {
            std::lock_guard cerrojo(estado_->mutex);
            estado_->estado = codigo;
        }
        estado_->fin.notify_all();
        deleteLater();
    }

    void entregar(QProcess::ProcessChannel canal, const QString& texto)
    {
        const auto& destino = canal == QProcess::StandardOutput ? alSalida_ : alError_;
        if (!texto.isEmpty() && destino)
            destino(texto);
    }

    DecodificadorUtf8& decodificador(QProcess::ProcessChannel canal)
    {
        return canal == QProcess::StandardOutput ? salida_ : error_;
    }

    QProcess proceso_{this};
    std::shared_ptr<ProcesoEnMarcha::Estado> estado_;
    EjecutorProceso::AlTexto alSalida_, alError_;
    EjecutorProceso::AlFin alFin_;
    DecodificadorUtf8 salida_, error_;
};

namespace {

// Runs `accion` on the runner's thread, where the child object lives and
// goes, in the order asked: after a start still on its way there.
template <typename F>
void enElHijo(const std::shared_ptr<ProcesoEnMarcha::Estado>& estado, F accion)
{
    std::lock_guard cerrojo(estado->mutex);
    if (!estado->hijo && !estado->pendiente)
        return;
    QMetaObject::invokeMethod(
        HiloProcesos::shared().raiz(),
        [estado, accion] {
            Hijo* hijo = nullptr;
            {
                std::lock_guard dentro(estado->mutex);
                hijo = estado->hijo;
            }
            if (hijo)
                accion(*hijo);
        },
        Qt::QueuedConnection);
}

// The start of a child on the runner's thread: the fork of a large
// process takes tens of milliseconds the caller's thread does not wait.
void arrancarAparte(const std::shared_ptr<ProcesoEnMarcha::Estado>& estado, const QString& ruta,
                    const QStringList& argumentos, const QString& carpeta, const EjecutorProceso::AlTexto& alSalida,
                    const EjecutorProceso::AlTexto& alError, const EjecutorProceso::AlFin& alFin,
                    const EjecutorProceso::Opciones& opciones)
{
    auto hijo = std::make_unique<Hijo>(estado, alSalida, alError, alFin);
    std::optional<QString> fallo;
    try {
        hijo->arrancar(ruta, argumentos, carpeta, opciones);
    } catch (const ErrorProceso& e) {
        fallo = e.mensaje();
    }
    if (!fallo) {
        hijo.release()->setParent(HiloProcesos::shared().raiz());
        std::lock_guard cerrojo(estado->mutex);
        estado->pendiente = false;
        return;
    }
    hijo.reset();
    // Told as an exec that failed after lanzar returned.
    if (alError)
        alError(*fallo);
    if (alFin)
        alFin(EjecutorProceso::sinIniciar);
    {
        std::lock_guard cerrojo(estado->mutex);
        estado->pendiente = false;
        estado->estado = EjecutorProceso::sinIniciar;
    }
    estado->fin.notify_all();
}

}

qint64 ProcesoEnMarcha::pid() const
{
    std::lock_guard cerrojo(estado_->mutex);
    return estado_->pid;
}

void ProcesoEnMarcha::terminar()
{
    enElHijo(estado_, [](Hijo& h) { h.senalAlGrupo(SIGTERM); });
}
void ProcesoEnMarcha::matar()
{
    enElHijo(estado_, [](Hijo& h) { h.senalAlGrupo(SIGKILL); });
}

void ProcesoEnMarcha::interrumpir()
{
    enElHijo(estado_, [](Hijo& h) { h.senalAlGrupo(SIGINT); });
}

void ProcesoEnMarcha::acabar()
{
    QByteArray marca;
    {
        std::lock_guard cerrojo(estado_->mutex);
        marca = estado_->marca;
        // The group id may be anyone's once its leader is gone and reaped.
        if (!estado_->estado && estado_->pid > 0)
            ::kill(-pid_t(estado_->pid), SIGKILL);
    }
    if (!marca.isEmpty())
        matarMarcados([&](const QByteArray& valor) { return valor == marca; });
}

void ProcesoEnMarcha::escribir(const QByteArray& datos)
{
    enElHijo(estado_, [datos](Hijo& h) { h.proceso().write(datos); });
}

void ProcesoEnMarcha::cerrarEntrada()
{
    enElHijo(estado_, [](Hijo& h) { h.proceso().closeWriteChannel(); });
}

bool ProcesoEnMarcha::terminado() const
{
    std::lock_guard cerrojo(estado_->mutex);
    return estado_->estado.has_value();
}

bool ProcesoEnMarcha::esperar(std::chrono::milliseconds limite) const
{
    std::unique_lock cerrojo(estado_->mutex);
    return estado_->fin.wait_for(cerrojo, limite, [this] { return estado_->estado.has_value(); });
}

std::optional<int> ProcesoEnMarcha::estadoFinal() const
{
    std::lock_guard cerrojo(estado_->mutex);
    return estado_->estado;
}

namespace EjecutorProceso {

QProcessEnvironment entorno(const QString& rutaEjecutable, const QProcessEnvironment& base)
{
    QString inicio = base.value(QStringLiteral("HOME"));
    if (inicio.isEmpty())
        inicio = QDir::homePath();
    const QString antes = base.contains(QStringLiteral("PATH")) ? base.value(QStringLiteral("PATH"))
                                                                : QStringLiteral("/usr/bin:/bin:/usr/sbin:/sbin");
    const QStringList partes{QFileInfo(rutaEjecutable).path(), inicio + QStringLiteral("/.local/bin"),
                             QStringLiteral("/opt/homebrew/bin"), QStringLiteral("/usr/local/bin"), antes};
    QProcessEnvironment resultado = base;
    resultado.insert(QStringLiteral("PATH"), partes.join(QLatin1Char(':')));
    resultado.insert(QStringLiteral("NO_COLOR"), QStringLiteral("1"));
    return resultado;
}

QProcessEnvironment entorno(const QString& rutaEjecutable)
{
    return entorno(rutaEjecutable, QProcessEnvironment::systemEnvironment());
}

void terminarTodos()
{
    Grupos::shared().matarTodos();
    const pid_t yo = ::getpid();
    matarMarcados([yo](const QByteArray& valor) { return appDeMarca(valor) == yo; });
}

QString supervisor()
{
    static const QString ruta = [] {
        const QString junto = QCoreApplication::applicationDirPath() + QStringLiteral("/zuvi-supervisor");
        if (QFileInfo(junto).isExecutable())
            return junto;
        const QString construccion = QStringLiteral(ZUVI_SUPERVISOR_CONSTRUCCION);
        return QFileInfo(construccion).isExecutable() ? construccion : QString();
    }();
    return ruta;
}

pid_t appDeMarca(const QByteArray& valor)
{
    const qsizetype guion = valor.indexOf('-');
    bool bien = false;
    const pid_t app = guion > 0 ? pid_t(valor.left(guion).toInt(&bien)) : 0;
    return bien && app > 1 ? app : 0;
}

int rematarAgentes()
{
    const pid_t yo = ::getpid();
    return matarMarcados([yo](const QByteArray& valor) {
        const pid_t app = appDeMarca(valor);
        return app != 0 && app != yo && !VidaHijo::vive(app);
    });
}

std::shared_ptr<ProcesoEnMarcha> lanzar(const QString& ruta, const QStringList& argumentos, const QString& carpeta,
                                        AlTexto alSalida, AlTexto alError, AlFin alFin, const Opciones& opciones)
{
    auto estado = std::make_shared<ProcesoEnMarcha::Estado>();
    auto& hilo = HiloProcesos::shared();
    if (opciones.aparte && !hilo.esEste()) {
        if (const auto motivo = motivoPrevio(ruta, carpeta))
            throw ErrorProceso(mensajeDeFallo(ruta, *motivo));
        {
            std::lock_guard cerrojo(estado->mutex);
            estado->pendiente = true;
        }
        QMetaObject::invokeMethod(
            hilo.raiz(), [=] { arrancarAparte(estado, ruta, argumentos, carpeta, alSalida, alError, alFin, opciones); },
            Qt::QueuedConnection);
        return std::make_shared<ProcesoEnMarcha>(estado);
    }
    std::exception_ptr fallo;
    auto arrancar = [&] {
        auto hijo = std::make_unique<Hijo>(estado, std::move(alSalida), std::move(alError), std::move(alFin));
        try {
            hijo->arrancar(ruta, argumentos, carpeta, opciones);
        } catch (...) {
            fallo = std::current_exception();
            return;
        }
        Hijo* suelto = hijo.release();
        // Once moved, a child whose exec fails at once can be gone before
        // the next line here: only the guard, taken before the move, may
        // be used after it.
        QPointer<Hijo> vigia(suelto);
        if (!hilo.esEste())
            suelto->moveToThread(hilo.hilo());
        QMetaObject::invokeMethod(
            hilo.raiz(),
            [vigia, raiz = hilo.raiz()] {
                if (vigia)
                    vigia->setParent(raiz);
            },
            Qt::QueuedConnection);
    };
    // A thread with an event loop (the GUI thread) starts the child itself,
    // forks without waiting for the exec, and hands the pipes to the
    // runner's thread; a pool thread without a loop asks the runner.
    if (hilo.esEste() || QThread::currentThread()->eventDispatcher())
        arrancar();
    else
        QMetaObject::invokeMethod(hilo.raiz(), arrancar, Qt::BlockingQueuedConnection);
    if (fallo)
        std::rethrow_exception(fallo);
    return std::make_shared<ProcesoEnMarcha>(estado);
}

}
