#pragma once

class Actualizador;

// The application's updater: its idle rule reads the assistant, the room and
// the store, and its quit goes through the shell, so the shell builds it.
namespace ActualizadorCompartido {

Actualizador& instancia();

}
