#pragma once

#include <QByteArrayView>
#include <QString>

#include <optional>

// Replacing a whole file so that a failure at any point leaves the old one
// as it was: the new bytes go to a file of their own in the same folder,
// every write and the flush to the disk are checked, and only then does it
// take the old one's name. A kill at any moment leaves the old file or the
// new one whole.
namespace Escritura {

enum class Enlace {
    seguir,     // a link is written through: its target gets the new bytes
    reemplazar, // the link itself is replaced by a file; its target stays
};

// Why the last write failed, in Spanish ("el disco está lleno"); none when
// it succeeded. The new file is 0600.
std::optional<QString> reemplazar(const QString& archivo, QByteArrayView datos, Enlace enlace = Enlace::seguir);

// A system error number as a short Spanish reason.
QString motivo(int error);

}
