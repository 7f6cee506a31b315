#pragma once

#include <QDateTime>
#include <QString>

// Where a file that could not be read is set aside, beside it, so that no
// later save can overwrite what it held.
namespace Apartado {

// "<archivo>.ilegible-yyyyMMdd-HHmmss", with "-2", "-3"... when taken.
QString nombre(const QString& archivo, const QDateTime& ahora);

}
