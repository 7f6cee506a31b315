#pragma once

#include "plataforma/VidaHijo.h"

#include <QList>
#include <QSet>

#include <chrono>
#include <optional>
#include <utility>

// Whether an agent works, from what its process tree does: a build, a test
// run or a command that waits are work as much as a line of output.
namespace SenalesVida {

// What the tree did up to one look.
struct Huella {
    quint64 cpu = 0;   // clock ticks of every process now in the tree
    quint64 bytes = 0; // characters read and written by them
    // The commands it runs (pid and start time): any process that is not
    // the agent's own program, nor was there when the turn began.
    QSet<std::pair<pid_t, quint64>> comandos;
    // Since data last came on a connection of the tree (a model that
    // works far away streams its progress).
    std::optional<quint32> msDatos;
    bool operator==(const Huella&) const = default;
};

// The agents' own programs (the node launcher, the native codex and its
// helpers, claude, our supervisor): what they run is a command.
bool esDelAgente(const QByteArray& programa);

// The processes that were there when the turn began are left out of the
// commands (a connected server the session keeps between turns).
Huella huella(const QList<VidaHijo::Proceso>& arbol, const QSet<std::pair<pid_t, quint64>>& previos = {});

// The processes of `arbol` as pid and start time.
QSet<std::pair<pid_t, quint64>> procesos(const QList<VidaHijo::Proceso>& arbol);

// Ticks a tree may spend in `intervalo` on timers and housekeeping
// without counting as work: 2% of a core (an idle Codex spends half that).
quint64 cpuMinima(std::chrono::milliseconds intervalo);
// Bytes an idle agent reads and writes between two looks on its logs and
// state (Codex: some 20 KiB in ten seconds).
inline constexpr quint64 bytesMinimos = 256 * 1024;

// The tree worked between two looks `intervalo` apart: a command runs,
// data came on one of its connections, its CPU time grew by more than
// housekeeping, or it read or wrote more than housekeeping does.
bool trabaja(const Huella& antes, const Huella& ahora, std::chrono::milliseconds intervalo);

}
