#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>

#include <csignal>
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

}
