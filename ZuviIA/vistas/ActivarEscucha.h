#pragma once

#include "vistas/Entorno.h"
#include "plataforma/ComprobacionPermisos.h"

#include <optional>

class QWidget;

// The one way the main window switches always-on listening on: with the
// microphone and the Spanish speech model present, "escuchaSiempre" is
// stored true and projects mode starts in the window; otherwise projects
// mode's notice says what is missing (the banner offers the fix) and, for
// the microphone, the system's sound settings open. Returns at once;
// `ventana` is brought forward first. Pressed on a voice control,
// `control` gets the reason and the mend beside it instead of a pane.
void activarEscucha(const Entorno& entorno, QWidget* ventana = nullptr, QWidget* control = nullptr);

// "Zuvi inmersiva" pressed on `control`: when the last answer says it
// cannot listen, the reason shows beside the control instead of a room
// that would close at once; otherwise the room opens.
void abrirInmersiva(const Entorno& entorno, QWidget* control);

namespace ActivacionEscucha {

// The system pane to open for an answer: the sound settings when the
// microphone is missing; none otherwise (the model installs from the banner).
std::optional<QString> panelQueFalta(const ComprobacionPermisos::Respuesta& r);

}
