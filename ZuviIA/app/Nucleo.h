#pragma once

#include "app/TareasInicio.h"
#include "settings/EntornoAjustes.h"
#include "vistas/Entorno.h"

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
// The system's own layers (the clock, the sound server, the microphone,
// the recognizer, the permissions) are plataforma's and come from there.
class Nucleo {
public:
    Nucleo();
    ~Nucleo();
    Nucleo(const Nucleo&) = delete;
    Nucleo& operator=(const Nucleo&) = delete;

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

private:
    Reloj& reloj_;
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
};
