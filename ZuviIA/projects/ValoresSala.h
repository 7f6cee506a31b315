#pragma once

#include "projects/EstadoSala.h"

#include <QString>

#include <optional>

// What the views read of the room. Each value changes only through its
// setter on the controller, which notifies on change.
struct ValoresSala {
    bool activo = false;
    bool inmersivo = false;
    EstadoSala::Estado estado = EstadoSala::Estado::inactivo;
    QString transcripcion;
    QString ultimaFrase;
    float nivel = 0;
    std::optional<QString> aviso;
    bool cancelaEco = false;
    bool musicaDeFondo = false;
    // The microphone stopped delivering audio during the session and has
    // not delivered since: the room is not listening, whatever it holds.
    bool sinMicrofono = false;
};
