#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <sys/types.h>

// Install scripts run under a small reaper: a POSIX shell that leads the
// script's process group, is told of the application's death (parent-death
// signal, SIGTERM) and then ends the whole group and removes the script's
// temporary folder. It keeps a record of its group in the runtime folder
// while it runs, so that the next start can end what a reaper that never
// got to clean up left behind.
namespace Segador {

// Environment variable every process of the group inherits: the record's
// file name, which tells our groups apart from any other with the same id.
inline constexpr const char* variable = "ZUVIIA_GRUPO";

// The reaper: `sh -c script() zuviia-segador <record> <temporary folder>
// <program> <arguments...>`. It exits with the program's status.
QString script();

// The folder of the records.
QString carpeta();

// What a record holds: the group, the script's temporary folder and the
// application that started it.
struct Registro {
    pid_t grupo = 0;
    QString temporal;
    pid_t app = 0;
    bool operator==(const Registro&) const = default;
};
std::optional<Registro> leer(const QByteArray& contenido);

// A temporary folder the installer makes ("zuviia-instalador-*"), and
// nothing else, may be removed by a record.
bool temporalNuestro(const QString& ruta);

// At start: for every record whose application is gone, ends the group
// when a marked process of it is still alive, removes the temporary folder
// and the record. Returns how many groups it ended. Blocks on the file
// system and /proc: off the GUI thread.
int rematar(const QString& carpeta);

}
