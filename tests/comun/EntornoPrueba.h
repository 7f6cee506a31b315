#pragma once

#include "ventana/AppRouter.h"
#include "ventana/GloboEscucha.h"
#include "audio/EscuchaZuvi.h"
#include "audio/Locutor.h"
#include "audio/VozNeural.h"
#include "vistas/Entorno.h"
#include "comun/MicrofonoFalso.h"
#include "comun/ModelosPrueba.h"
#include "comun/MotorReconocimientoGuionado.h"
#include "comun/PermisosVozFalsos.h"
#include "comun/ReproductorFalso.h"
#include "comun/SintetizadorFalso.h"
#include "comun/SonidosFalsos.h"
#include "plataforma/ComprobacionPermisos.h"
#include "setup/Instalador.h"
#include "setup/InstaladorReconocimiento.h"

#include <QStringList>

#include <memory>

// The setup assistant's edges for a window test that does not drive the
// assistant itself: the real installer in the temporary home, and a
// listener and a speaker over fakes.
struct SetupPrueba {
    std::shared_ptr<MotorReconocimientoGuionado> motorVoz = std::make_shared<MotorReconocimientoGuionado>();
    Reconocedor reconocedor{motorVoz};
    MicrofonoFalso microfono;
    SonidosFalsos sonidos;
    VozNeural vozNeural;
    Instalador instalador;
    EscuchaZuvi escucha;
    Locutor locutor;

    SetupPrueba(ModelosPrueba& m, Permisos& permisos)
        : vozNeural(*m.ajustes, Reloj::sistema(), m.hogar.en("recursos")),
          instalador(*m.ajustes, Reloj::sistema(), vozNeural, permisos, m.hogar.en("recursos"), m.hogar.ruta(), {}),
          escucha({.motor = {.reloj = m.reloj,
                             .microfono = microfono,
                             .reconocedor = reconocedor,
                             .ajustes = *m.ajustes,
                             .dispositivos = m.sistema},
                   .permisos = permisos,
                   .sonidos = sonidos}),
          locutor({*m.ajustes, m.sistema, std::make_shared<ReproductorFalso>(), std::make_shared<SintetizadorFalso>(),
                   nullptr})
    {
    }
};

// What a main window is built over, in a temporary home; the microphone
// and speech answers are the test's, and the settings panes and the
// silencing of voices are recorded.
struct EntornoPrueba : ModelosPrueba {
    PermisosVozFalsos permisosFalsos;
    GrupoTareas tareas;
    ComprobacionPermisos comprobacion{permisosFalsos, tareas};
    AppRouter router;
    QStringList paneles;
    int callados = 0;
    // Built with the models by entorno(), unless the test gives its own
    // setup objects.
    bool setupPropio = false;
    std::unique_ptr<SetupPrueba> setup;

    // The model's installer downloads from a loopback port nobody serves.
    InstaladorReconocimiento modelo{
        {.reloj = Reloj::sistema(),
         .destino = hogar.en(".local/share/ZuviIA/reconocimiento"),
         .modelo = {QUrl("http://127.0.0.1:9/modelo.zip"), "vosk-model-small-es-0.42", 39LL * 1024 * 1024},
         .espacioLibre = {},
         .alInstalar = {}}};

    // The setup objects stand on the models: they go first.
    void abrir(const QList<Conversacion>& conversaciones = {}, bool configuracionCompleta = true)
    {
        setup.reset();
        ModelosPrueba::abrir(conversaciones, configuracionCompleta);
    }

    void cerrar()
    {
        setup.reset();
        ModelosPrueba::cerrar();
    }

    Entorno entorno()
    {
        Entorno e{*ajustes,
                  reloj,
                  *almacen,
                  *perfiles,
                  *estadoIA,
                  *asistente,
                  *modo,
                  &router,
                  &comprobacion,
                  [this] { ++callados; },
                  [this](const QString& panel) { paneles << panel; }};
        e.reconocimiento = &modelo;
        e.explicarSinEscucha = &GloboEscucha::mostrar;
        if (!setupPropio) {
            if (!setup)
                setup = std::make_unique<SetupPrueba>(*this, permisosFalsos);
            e.instalador = &setup->instalador;
            e.escucha = &setup->escucha;
            e.accesibilidad = &permisosFalsos;
            e.locutor = &setup->locutor;
        }
        return e;
    }
};
