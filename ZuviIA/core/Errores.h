#pragma once

#include "plataforma/ErrorZuvi.h"

// How failures travel, everywhere above plataforma:
// - An operation the caller cannot go on from throws a class derived from
//   ErrorZuvi, named Error<What>; its text is the whole Spanish sentence a
//   user may read, and whoever shows it catches that class.
// - A check or a step whose failure the caller handles on the spot returns
//   std::optional<QString>: the Spanish reason, empty when all went well.
// - No bool with a QString& out-parameter.
// - Qt's errorString() is English: it may go to the log as a detail, and a
//   message says the same through Texto::errorEnEspanol.
// - Whoever shows a failure to the user catches ErrorZuvi; anything else it
//   catches goes to the log, and the user reads a sentence of its own.

// The sentence a user may read for a caught exception: its own when it is
// one of ours, `ajeno` otherwise (whatever a library says is for the log).
inline QString mensajeParaUsuario(const std::exception& e, const QString& ajeno)
{
    if (const auto* nuestro = dynamic_cast<const ErrorZuvi*>(&e))
        return nuestro->mensaje();
    return ajeno;
}
