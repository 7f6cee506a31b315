#pragma once

#include "app/TareasInicio.h"
#include "plataforma/GrupoTareas.h"
#include "plataforma/Receptor.h"
#include "settings/EntornoAjustes.h"
#include "vistas/Entorno.h"

#include <functional>
#include <memory>

class Actualizador;
class Ajustes;
class Almacen;
class AppRouter;
class AsistenteVoz;
class ComprobacionPermisos;
class DisenoVoz;
class EscuchaZuvi;
class EstadoIA;
class Instalador;
class InstaladorReconocimiento;
class Locutor;
class ModoProyectos;
class Perfiles;
class Reloj;
class VozNeural;

// Every model object of the application, built in the order of their
// edges once the QApplication exists and destroyed in reverse before it
// goes: no model object outlives this one, and none of their threads.
// The work they hand to other threads runs in tareas(). The system's own
// layers (the clock, the sound server, the microphone, the recognizer,
// the permissions) are plataforma's and come from there.
//
// Threading: every object here lives on the GUI thread. Other threads
// come back only through a Receptor (Receptor::enviar for a callback,
// Futuros::luego for a future), which drops the work once its object is
// gone; setters assert the thread in debug builds.
class Nucleo {
public:
    Nucleo();
    ~Nucleo();
    Nucleo(const Nucleo&) = delete;
    Nucleo& operator=(const Nucleo&) = delete;

    // The process's one way to end, after the event loop, in this order:
    // 1. the room ends and the listener lets go of the microphone and the
    //    speaker;
    // 2. the agents are stopped, the store saved (bounded: a stuck disk
    //    must not keep the process alive) and the settings written;
    // 3. the views built over the model objects go (`cerrarVistas`);
    // 4. the background tasks: those not begun are dropped, the running
    //    ones waited for;
    // 5. the local voice service is asked to end, never waited for;
    // 6. the model objects go in reverse order of their making, each with
    //    its own threads (the store's writer ends its last save, the
    //    settings write what changed since step 2);
    // 7. the process's shared objects (Apagado): the child-process runner
    //    kills what it started, the sound threads and the sound server's
    //    connections end, before libpulse and Qt tear theirs down.
    // The destructor runs steps 4 to 6: another root may follow in the
    // same process.
    void apagar(const std::function<void()>& cerrarVistas = {});

    // Step 2 of apagar(): no agent goes on working unseen, and what they
    // wrote is on disk.
    static void pararYGuardar(AsistenteVoz& asistente, Almacen& almacen);

    // What the main windows are built over.
    Entorno entorno() const;
    // What the settings window is built over.
    EntornoAjustes entornoAjustes() const;
    // What each new main window starts.
    TareasInicio::Servicios servicios() const;

    Reloj& reloj() const { return reloj_; }
    Ajustes& ajustes() const { return *ajustes_; }
    Almacen& almacen() const { return *almacen_; }
    EstadoIA& estadoIA() const { return *estadoIA_; }
    EscuchaZuvi& escucha() const { return *escucha_; }
    AsistenteVoz& asistente() const { return *asistente_; }
    ModoProyectos& modo() const { return *modo_; }
    Actualizador& actualizador() const { return *actualizador_; }
    // Work of the process that must not outlive it.
    GrupoTareas& tareas() { return tareas_; }

private:
    void soltar();

    Reloj& reloj_;
    GrupoTareas tareas_;
    bool suelto_ = false;
    std::unique_ptr<Ajustes> ajustes_;
    std::unique_ptr<Perfiles> perfiles_;
    std::unique_ptr<Almacen> almacen_;
    std::unique_ptr<EstadoIA> estadoIA_;
    std::unique_ptr<VozNeural> vozNeural_;
    std::unique_ptr<Locutor> locutor_;
    std::unique_ptr<ComprobacionPermisos> comprobacion_;
    std::unique_ptr<EscuchaZuvi> escucha_;
    std::unique_ptr<AsistenteVoz> asistente_;
    std::unique_ptr<ModoProyectos> modo_;
    std::unique_ptr<Instalador> instalador_;
    std::unique_ptr<InstaladorReconocimiento> reconocimiento_;
    std::unique_ptr<DisenoVoz> diseno_;
    std::unique_ptr<Actualizador> actualizador_;
    std::unique_ptr<AppRouter> router_;
    ReceptorPropio<Nucleo> receptor_{*this};
};
