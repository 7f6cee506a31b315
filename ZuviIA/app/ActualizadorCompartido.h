#pragma once

#include <memory>

class Actualizador;
class Ajustes;
class Almacen;
class AsistenteVoz;
class ModoProyectos;
class Reloj;

// The application's updater: its idle rule reads the assistant, the room and
// the store, and its quit goes through the shell, so the shell builds it.
namespace ActualizadorCompartido {

std::unique_ptr<Actualizador> crear(Reloj& reloj, Ajustes& ajustes, const AsistenteVoz& asistente, ModoProyectos& modo,
                                    const Almacen& almacen);

}
