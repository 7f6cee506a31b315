#pragma once

#include <QObject>

// What the room is doing, as the views draw it. A header of its own so a
// view needs no controller to paint a state.
namespace EstadoSala {
Q_NAMESPACE

enum class Estado { inactivo, iniciando, preguntandoNombre, escuchando, trabajando, hablando };
Q_ENUM_NS(Estado)

}
