#pragma once

#include <QString>

#include <stdexcept>

// How failures travel, everywhere above plataforma:
// - An operation the caller cannot go on from throws a class derived from
//   ErrorZuvi, named Error<What>; its text is the whole Spanish sentence a
//   user may read, and whoever shows it catches that class.
// - A check or a step whose failure the caller handles on the spot returns
//   std::optional<QString>: the Spanish reason, empty when all went well.
// - No bool with a QString& out-parameter.
// - Qt's errorString() is English: it may go to the log as a detail, and a
//   message says the same through Texto::errorEnEspanol.
class ErrorZuvi : public std::runtime_error {
public:
    explicit ErrorZuvi(const QString& mensaje) : std::runtime_error(mensaje.toStdString()) {}
    QString mensaje() const { return QString::fromUtf8(what()); }
};
