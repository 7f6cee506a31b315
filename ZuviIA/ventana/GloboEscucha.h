#pragma once

#include "vistas/Entorno.h"
#include "plataforma/ComprobacionPermisos.h"

class QFrame;
class QWidget;

// Said next to a voice control that cannot listen: what is missing and
// the one button that mends it, in a small popup under the control. One
// at a time; a click anywhere else closes it.
namespace GloboEscucha {

// None when `r` lacks nothing.
QFrame* mostrar(const Entorno& entorno, QWidget* control, const ComprobacionPermisos::Respuesta& r);

}
