#pragma once

#include "core/Errores.h"

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <chrono>
#include <csignal>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <sys/types.h>

// A child process that could not be started. what() is a Spanish sentence
// ready to be shown to the user.
class ErrorProceso : public ErrorZuvi {
public:
    using ErrorZuvi::ErrorZuvi;
};

// The handle of a launched child. Safe to use from any thread. Dropping it
// does not stop the child: it runs until it ends or someone stops it.
class ProcesoEnMarcha {
public:
    struct Estado;
    explicit ProcesoEnMarcha(std::shared_ptr<Estado> estado) : estado_(std::move(estado)) {}

    qint64 pid() const;
    // Each child leads a process group of its own (group id = pid): these
    // signal the whole group, so what the child started stops with it.
    void terminar();    // SIGTERM; alFin then reports 15
    void matar();       // SIGKILL
    void interrumpir(); // SIGINT: what Ctrl+C in a terminal sends
    // SIGKILL to the group and to every live process that carries the
    // child's mark (Opciones::marcado), wherever it went: a command an
    // agent started in a session of its own, or left behind after the
    // leader ended. Safe after the child has ended.
    void acabar();
    // Only for children launched with Opciones::conEntrada.
    void escribir(const QByteArray& datos);
    void cerrarEntrada();

    // True once alFin has returned. esperar blocks until then or until the
    // time is up; never call it from a callback of the same child.
    bool terminado() const;
    bool esperar(std::chrono::milliseconds limite) const;
    std::optional<int> estadoFinal() const;

private:
    std::shared_ptr<Estado> estado_;
};

// Starts outside programs as child processes, streams what they write as
// text and reports how they ended. Callbacks come on the runner's own
// thread, never the GUI thread: callers that touch model state hop.
namespace EjecutorProceso {

using AlTexto = std::function<void(const QString&)>;
using AlFin = std::function<void(int estado)>;

// The agents' environment: `base` with PATH = the executable's folder,
// ~/.local/bin, /opt/homebrew/bin, /usr/local/bin, then the old PATH (or
// "/usr/bin:/bin:/usr/sbin:/sbin"), and NO_COLOR=1.
QProcessEnvironment entorno(const QString& rutaEjecutable, const QProcessEnvironment& base);
QProcessEnvironment entorno(const QString& rutaEjecutable);

struct Opciones {
    // Standard input as a pipe fed through ProcesoEnMarcha::escribir
    // instead of the null device.
    bool conEntrada = false;
    // Replaces the agents' environment.
    std::optional<QProcessEnvironment> entorno;
    // What the child gets when the application dies: a reaper that cleans
    // up after its script asks for a signal it can catch.
    int senalHuerfano = SIGKILL;
    // Marks the child's environment (and so that of everything it starts)
    // as this application's agent: acabar() and terminarTodos() find its
    // processes by it, and a later start those left by a crash. A marked
    // child runs under zuvi-supervisor, which ends every process below it,
    // those in a session of their own too, as soon as the application dies;
    // pid() is then the supervisor's, and the agent's tree lies below it.
    bool marcado = false;
    // Started on the runner's thread: lanzar returns at once, before the
    // fork, and pid() reads 0 until it is done. What cannot start is then
    // told as an exec that failed (alError, then alFin sinIniciar); writes
    // and signals asked meanwhile follow the start in order.
    bool aparte = false;
};

// The end status of a child whose exec failed after lanzar returned.
inline constexpr int sinIniciar = -1;

// Runs `ruta` directly (no shell) in `carpeta`, without waiting for the
// exec. Throws ErrorProceso when the folder or the program is missing or the
// file cannot be executed, and then no callback is ever called. Otherwise
// alSalida and alError get the text of each read (whole characters), and
// alFin is called once, after the last output, with the exit code or the
// signal number; an exec that fails later gives alError its Spanish
// sentence and then alFin sinIniciar.
std::shared_ptr<ProcesoEnMarcha> lanzar(const QString& ruta, const QStringList& argumentos, const QString& carpeta,
                                        AlTexto alSalida, AlTexto alError, AlFin alFin, const Opciones& opciones = {});

// Kills the process group of every child launched here that still has a
// live member, including those whose leader has ended. Called when the
// application object goes away, so nothing started here outlives it.
void terminarTodos();

// The supervisor of marked children: beside the application's executable,
// else the build's own; empty when neither is there (the child then runs
// unsupervised).
QString supervisor();

// The environment variable that marks an agent's processes: its value is
// "<application pid>-<child number>".
inline constexpr const char* variableMarca = "ZUVIIA_AGENTE";
// The application pid a mark's value names; 0 when it is not one of ours.
pid_t appDeMarca(const QByteArray& valor);

// At start: kills every marked process whose application is gone (a crash
// or a kill -9 left it working). Returns how many. Reads /proc: off the
// GUI thread.
int rematarAgentes();

}
