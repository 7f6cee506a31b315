#pragma once

#include "ventana/AppRouter.h"
#include "plataforma/ComprobacionPermisos.h"
#include "plataforma/Permisos.h"
#include "plataforma/Reloj.h"
#include "setup/InstaladorReconocimiento.h"
#include "vistas/Entorno.h"

// The edges a main window needs that a test of its looks leaves to the
// system: a router, the system's permissions and the speech model's
// installer over the test's home (built once that home is set).
struct BordesVentana {
    AppRouter router;
    GrupoTareas tareas;
    ComprobacionPermisos comprobacion{Permisos::sistema(), tareas};
    InstaladorReconocimiento reconocimiento{{.reloj = Reloj::sistema(),
                                             .destino = {},
                                             .modelo = InstaladorReconocimiento::espanol(),
                                             .espacioLibre = {},
                                             .alInstalar = {}}};

    Entorno sobre(Entorno e)
    {
        e.router = &router;
        e.permisos = &comprobacion;
        e.reconocimiento = &reconocimiento;
        return e;
    }
};
