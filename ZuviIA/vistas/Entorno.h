#pragma once

#include "plataforma/ComprobacionPermisos.h"

#include <QString>

#include <functional>

class Actualizador;
class Ajustes;
class Almacen;
class AppRouter;
class AsistenteVoz;
class EscuchaZuvi;
class EstadoIA;
class Instalador;
class InstaladorReconocimiento;
class Locutor;
class ModoProyectos;
class Permisos;
class Perfiles;
class QWidget;
class Reloj;

// The objects every main window and its views are built over. Tests fill
// it with objects of their own; the application, its Nucleo.
struct Entorno {
    Ajustes& ajustes;
    Reloj& reloj;
    Almacen& almacen;
    Perfiles& perfiles;
    EstadoIA& estadoIA;
    AsistenteVoz& asistente;
    ModoProyectos& modo;
    // Required: every main window follows the router and asks for the
    // permissions.
    AppRouter* router = nullptr;
    ComprobacionPermisos* permisos = nullptr;
    // Stops every voice the application speaks with, at once.
    std::function<void()> callarVoz = {};
    // Opens the settings pane that grants `panel` ("panel-microfono"…).
    std::function<void(const QString& panel)> abrirPrivacidad = {};
    // The banners' edges; a screen built without them shows neither
    // the update nor the accessibility banner.
    Actualizador* actualizador = nullptr;
    Permisos* accesibilidad = nullptr;
    // What only the setup assistant and the wake listener's banner use;
    // required where those are shown (the system's permissions are
    // `accesibilidad`'s).
    Instalador* instalador = nullptr;
    EscuchaZuvi* escucha = nullptr;
    Locutor* locutor = nullptr;
    // The Spanish speech model's installer (the voice step, the banner).
    InstaladorReconocimiento* reconocimiento = nullptr;
    // Says next to a voice control why it cannot listen and offers the
    // mend; without it only the room's notice says so.
    std::function<void(const Entorno&, QWidget* control, const ComprobacionPermisos::Respuesta&)> explicarSinEscucha =
        {};

    EscuchaZuvi& escuchaEnUso() const;
    Permisos& permisosEnUso() const;
    Locutor& locutorEnUso() const;
    ComprobacionPermisos& comprobacion() const;
    void callar() const;
    void abrirPanel(const QString& panel) const;
    void explicar(QWidget* control, const ComprobacionPermisos::Respuesta& r) const;
    // The setup room's edges are read through onboarding/EntornoSetup.h.
};
