#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>

#include <csignal>
#include <optional>
#include <sys/types.h>

// Children of the application end with it: an agent working at level
// "total" must never go on unseen after a crash or a kill.
namespace VidaHijo {

// Call in the forked child before its exec (async-signal-safe): the child
// gets `senal` when the thread that forked it ends, and at once when
// `padre` is already gone. Children are forked on the GUI thread or the
// process runner's thread, which both live as long as the process.
void atarAlPadre(pid_t padre, int senal = SIGKILL) noexcept;

// The live processes of process group `grupo` whose environment holds
// `marca` ("NAME=value") exactly: a group id seen again after its group
// ended may belong to anyone, the mark tells ours apart.
QList<pid_t> marcados(pid_t grupo, const QByteArray& marca);

// Every live process of this user whose environment holds variable
// `nombre`, with its value. Other users' environments cannot be read.
QList<QPair<pid_t, QByteArray>> conVariable(const QByteArray& nombre);

// Whether a process with this id exists.
bool vive(pid_t pid);

// One process as /proc shows it now.
struct Proceso {
    pid_t pid = 0;
    pid_t padre = 0;
    quint64 inicio = 0;  // start time, in clock ticks after boot: tells a reused pid apart
    quint64 cpu = 0;     // user and system time, its waited children's too, in clock ticks
    quint64 bytes = 0;   // characters read and written (/proc/<pid>/io); 0 when not readable
    QByteArray programa; // its command name (/proc/<pid>/comm)
};

// `raiz` and every live process below it (zombies left out), parents
// before their children. Empty when `raiz` is gone.
QList<Proceso> arbol(pid_t raiz);

// Milliseconds since data last arrived on any connected TCP socket these
// processes hold (the kernel's own count, through sock_diag): a model that
// works far away streams its progress there. None without such a socket.
std::optional<quint32> msDesdeDatos(const QList<pid_t>& procesos);

}
