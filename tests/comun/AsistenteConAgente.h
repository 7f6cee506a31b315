#pragma once

#include "assistant/AsistenteVoz.h"
#include "comun/DispositivosSistemaFalso.h"
#include "comun/SonidosFalsos.h"
#include "core/Almacen.h"
#include "core/EstadoIA.h"
#include "core/Perfiles.h"
#include "plataforma/Ajustes.h"
#include "plataforma/Carpetas.h"

#include <functional>
#include <memory>

// The assistant over the real settings, people, store and detection, with
// fake devices and sounds: what a test of turns through an agent (the fake
// one or the real programs) builds in the temporary home it has set.
struct AsistenteConAgente {
    DispositivosSistemaFalso sistema;
    SonidosFalsos sonidos;
    std::unique_ptr<Ajustes> ajustes;
    std::unique_ptr<Perfiles> perfiles;
    std::unique_ptr<Almacen> almacen;
    std::unique_ptr<EstadoIA> deteccion;
    std::unique_ptr<AsistenteVoz> asistente;

    // Over `propios` settings when given, else over the home's settings
    // file; detection finds the agents through `busqueda`.
    void abrir(Reloj& reloj, EstadoIA::Busqueda busqueda, std::function<bool()> comoRoot, Ajustes* propios = nullptr)
    {
        if (!propios)
            ajustes = std::make_unique<Ajustes>(Ajustes::archivoPorDefecto());
        Ajustes& a = propios ? *propios : *ajustes;
        perfiles = std::make_unique<Perfiles>(a, reloj, Carpetas::datosApp());
        almacen = std::make_unique<Almacen>(reloj, *perfiles, Carpetas::datosApp());
        deteccion = std::make_unique<EstadoIA>(reloj, std::move(busqueda), EstadoIA::Agente{});
        asistente = std::make_unique<AsistenteVoz>(a, reloj, *almacen, sistema, *deteccion, sonidos,
                                                   std::move(comoRoot));
    }

    // In the reverse order, each before what it was built over.
    void cerrar()
    {
        asistente.reset();
        deteccion.reset();
        almacen.reset();
        perfiles.reset();
        ajustes.reset();
    }
};
