#pragma once

#include "audio/TextosVoz.h"
#include "plataforma/Receptor.h"
#include "setup/EstadoPaso.h"
#include "setup/MaquinaVoz.h"
#include "setup/ShellInstalador.h"

#include <QFuture>
#include <QObject>
#include <QPromise>

#include <memory>
#include <optional>

class Ajustes;
class VozNeural;

// The local neural voice's step: measures the computer, runs the install
// script, switches the voice on where it speaks soon enough and waits for
// it to load. GUI thread only.
class InstaladorVoz : public QObject {
    Q_OBJECT

public:
    InstaladorVoz(ShellInstalador& shell, Ajustes& ajustes, VozNeural& voz, LimitesInstalador limites,
                  QObject* parent = nullptr);

    const EstadoPaso& estado() const { return estado_; }
    void setEstado(const EstadoPaso& valor);
    // The install runs in the background: it holds neither the setup's
    // navigation nor the other steps.
    bool instalando() const { return instalando_; }
    // What this computer can run of the natural voice, once measured.
    const std::optional<MaquinaVoz::Plan>& plan() const { return plan_; }

    QFuture<void> instalar();
    // Stops a running install with everything it started; the voice is
    // then missing again (or stays as an earlier install left it).
    void cancelar();
    // The service has announced its port and "vozNeural" is on.
    bool lista() const;
    // The voice's texts for its card, from what the service announced.
    TextosVoz::Vista vista() const;
    // Measures the computer in the background, once.
    void medirMaquina();
    // Re-reads the voice for its card: installed (ready or loading) or
    // missing. A running install keeps its status.
    void refrescar();
    // A re-check of every step: a failure stays shown while the voice is
    // only found missing.
    void comprobar();

signals:
    void estadoCambiado();
    void instalandoCambiado();
    void planCambiado();

private:
    using Promesa = std::shared_ptr<QPromise<void>>;
    // Installed (ready or loading) or missing, worded by the voice speaking.
    EstadoPaso estadoVisto() const;
    void setInstalando(bool valor);
    QFuture<MaquinaVoz::Plan> planear();
    void correrScript(Promesa promesa, const MaquinaVoz::Plan& plan);
    void terminarScript(Promesa promesa, const ResultadoShell& r);
    void esperar(Promesa promesa, int vueltas);
    void terminar(Promesa promesa, const EstadoPaso& estado);

    ShellInstalador& shell_;
    Ajustes& ajustes_;
    VozNeural& voz_;
    const LimitesInstalador limites_;

    EstadoPaso estado_ = EstadoPaso::comprobando();
    bool instalando_ = false;
    qint64 grupo_ = 0; // the running script's process group
    bool cancelada_ = false;
    std::optional<MaquinaVoz::Plan> plan_;
    bool midiendo_ = false;
    ReceptorPropio<InstaladorVoz> receptor_{*this};
};
