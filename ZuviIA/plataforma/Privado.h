#pragma once

#include <QString>

#include <optional>

class QFileDevice;

// What the application keeps for its user alone (the stores, the log, the
// settings, voice prints): folders 0700, files 0600, whatever the umask.
// The projects the user works in are not ours: they keep the umask.
namespace Privado {

// Makes `carpeta` (its missing parents with the umask) and leaves it 0700.
// An existing one is tightened, and so are the files directly in it that an
// older version left readable by others. Never follows a link; touches
// only what this user owns.
bool carpeta(const QString& carpeta);

// Tightens one existing file to 0600 (same care as above).
void archivo(const QString& archivo);

// Creates `archivo` empty and 0600 when it does not exist, so a writer
// that keeps an existing file's mode (QSaveFile, QSettings) keeps this one.
void crear(const QString& archivo);

// For a file being written (a QSaveFile before its commit, a new log):
// readable and writable by its owner only.
bool restringir(QFileDevice& archivo);

// A folder that may hold the instance socket: made 0700 when missing; an
// existing one must be a real folder (not a link) of this user, and is
// tightened to 0700. The reason when it cannot be trusted.
std::optional<QString> carpetaConfiable(const QString& carpeta);

}
