#pragma once

#include "core/HerramientaIA.h"
#include "plataforma/GrupoTareas.h"
#include "plataforma/Receptor.h"
#include "setup/EstadoPaso.h"
#include "setup/ShellInstalador.h"

#include <QFuture>
#include <QObject>

#include <functional>

// The agents' step: detection, install, the answer test and the sign-in of
// the agent tools. GUI thread only; detection runs on a worker.
class InstaladorAgentes : public QObject {
    Q_OBJECT

public:
    // The edges tests replace.
    struct Bordes {
        // Looks for one tool; blocks, so it runs off the GUI thread.
        std::function<Deteccion(const HerramientaIA&)> detectar;
        // Refreshes the application-wide detection list.
        std::function<void()> refrescarDeteccion;
    };

    // `trasInstalar` runs when an install ended, before its future does
    // (the skill folders depend on which agents are there).
    InstaladorAgentes(ShellInstalador& shell, Bordes bordes, LimitesInstalador limites,
                      std::function<void()> trasInstalar, QObject* parent = nullptr);

    const EstadosAgentes& estados() const { return estados_; }
    const AgentesElegidos& elegidos() const { return elegidos_; }
    void setElegidos(const AgentesElegidos& valor);
    // The answer test of each agent.
    const EstadosAgentes& sesion() const { return sesion_; }

    QFuture<void> comprobar();
    // The chosen agents that can be installed and are not there yet.
    QFuture<void> instalar();
    QFuture<void> probar(Agente agente);
    // Opens a terminal that signs the agent in; false (logged) when none
    // starts.
    bool iniciarSesion(Agente agente);
    // The sentence that says no terminal started.
    static QString sinTerminal(Agente agente);

signals:
    void estadosCambiados();
    void elegidosCambiados();
    void sesionCambiada();

private:
    void fijar(Agente a, const EstadoPaso& e);
    void fijarSesion(Agente a, const EstadoPaso& e);
    QFuture<Deteccion> detectar(Agente a);
    QFuture<void> instalarUno(Agente a);

    ShellInstalador& shell_;
    Bordes bordes_;
    const LimitesInstalador limites_;
    std::function<void()> trasInstalar_;

    EstadosAgentes estados_;
    AgentesElegidos elegidos_{Agente::claudeCode, Agente::codex};
    EstadosAgentes sesion_;
    ReceptorPropio<InstaladorAgentes> receptor_{*this};
    // The detections; they end before the members above go.
    GrupoTareas tareas_;
};
