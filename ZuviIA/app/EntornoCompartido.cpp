#include "app/EntornoCompartido.h"

#include "app/ActualizadorCompartido.h"
#include "app/AppRouter.h"
#include "assistant/AsistenteVoz.h"
#include "audio/EscuchaZuvi.h"
#include "audio/Locutor.h"
#include "core/Almacen.h"
#include "core/EstadoIA.h"
#include "core/Perfiles.h"
#include "plataforma/Ajustes.h"
#include "plataforma/ComprobacionPermisos.h"
#include "plataforma/Permisos.h"
#include "plataforma/Reloj.h"
#include "projects/ModoProyectos.h"
#include "setup/Actualizador.h"
#include "setup/Instalador.h"
#include "vistas/Entorno.h"

namespace EntornoCompartido {

Entorno crear()
{
    Entorno e{Ajustes::shared(),
                   Reloj::sistema(),
                   Almacen::shared(),
                   Perfiles::shared(),
                   EstadoIA::shared(),
                   AsistenteVoz::shared(),
                   ModoProyectos::shared(),
                   &AppRouter::shared(),
                   &ComprobacionPermisos::shared(),
                   // The assistant's own voice speaks through the same speaker.
                   [] { Locutor::shared().callar(); },
                   &Instalador::abrirPrivacidad,
                   &ActualizadorCompartido::instancia(),
                   &Permisos::sistema()};
    // The banner shows the wake listener's notices too.
    e.escucha = &EscuchaZuvi::shared();
    return e;
}

AppRouter& enrutador(const Entorno& entorno)
{
    return entorno.router ? *entorno.router : AppRouter::shared();
}

}
