#pragma once

#include "audio/TextosVoz.h"
#include "core/HerramientaIA.h"
#include "plataforma/GrupoTareas.h"
#include "plataforma/Receptor.h"
#include "setup/EstadoPaso.h"
#include "setup/InstaladorConexiones.h"
#include "setup/InstaladorSkills.h"
#include "setup/InstaladorVoz.h"
#include "setup/MaquinaVoz.h"
#include "setup/ShellInstalador.h"

#include <QFuture>
#include <QObject>
#include <QPromise>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

class Ajustes;
class Permisos;
class Reloj;
class VozNeural;

// Checks, installs and connects the outside tools the assistant relies on:
// the agents, the skills pack, the connections and the neural voice. The
// setup assistant and the settings window show its state and call its
// operations. Every install script runs in the user's login shell.
class Instalador : public QObject {
    Q_OBJECT
    Q_PROPERTY(EstadosAgentes agentes READ agentes NOTIFY agentesCambiados)
    Q_PROPERTY(
        AgentesElegidos agentesElegidos READ agentesElegidos WRITE setAgentesElegidos NOTIFY agentesElegidosCambiados)
    Q_PROPERTY(EstadosConexiones conexiones READ conexiones NOTIFY conexionesCambiadas)
    Q_PROPERTY(AppsConexiones appsConexion READ appsConexion NOTIFY appsConexionCambiadas)
    Q_PROPERTY(QStringList faltaControlEquipo READ faltaControlEquipo NOTIFY faltaControlEquipoCambiada)
    Q_PROPERTY(QStringList skillsPack READ skillsPack NOTIFY skillsPackCambiado)
    Q_PROPERTY(QStringList skillsFaltantes READ skillsFaltantes NOTIFY skillsFaltantesCambiadas)
    Q_PROPERTY(EstadoPaso estadoSkills READ estadoSkills NOTIFY estadoSkillsCambiado)
    Q_PROPERTY(double progresoSkills READ progresoSkills NOTIFY progresoSkillsCambiado)
    Q_PROPERTY(EstadosAgentes sesion READ sesion NOTIFY sesionCambiada)
    Q_PROPERTY(EstadoPaso estadoVoz READ estadoVoz WRITE setEstadoVoz NOTIFY estadoVozCambiado)
    Q_PROPERTY(bool instalandoVoz READ instalandoVoz NOTIFY instalandoVozCambiado)
    Q_PROPERTY(QString registro READ registro NOTIFY registroCambiado)
    Q_PROPERTY(bool trabajando READ trabajando NOTIFY trabajandoCambiado)
    Q_PROPERTY(QStringList carpetasApoyo READ carpetasApoyo NOTIFY carpetasApoyoCambiadas)
    Q_PROPERTY(bool apoyoFaltante READ apoyoFaltante NOTIFY apoyoFaltanteCambiado)

public:
    using ms = std::chrono::milliseconds;

    using Limites = LimitesInstalador;

    // The edges tests replace.
    struct Bordes {
        // Looks for one tool; blocks, so it runs off the GUI thread.
        std::function<Deteccion(const HerramientaIA&)> detectar;
        // Refreshes the application-wide detection list.
        std::function<void()> refrescarDeteccion;
        Limites limites;
    };

    Instalador(Ajustes& ajustes, Reloj& reloj, VozNeural& voz, Permisos& permisos, QString recursos, QString home,
               Bordes bordes, QObject* parent = nullptr);
    // Stops every script still running, with all it started, and removes
    // their temporary folders.
    ~Instalador() override;

    const EstadosAgentes& agentes() const { return agentes_; }
    const AgentesElegidos& agentesElegidos() const { return agentesElegidos_; }
    void setAgentesElegidos(const AgentesElegidos& valor);
    const EstadosConexiones& conexiones() const { return conexiones_.estados(); }
    const AppsConexiones& appsConexion() const { return conexiones_.apps(); }
    const QStringList& faltaControlEquipo() const { return conexiones_.faltaControlEquipo(); }
    const QStringList& skillsPack() const { return skills_.pack(); }
    const QStringList& skillsFaltantes() const { return skills_.faltantes(); }
    const EstadoPaso& estadoSkills() const { return skills_.estado(); }
    double progresoSkills() const { return skills_.progreso(); }
    const EstadosAgentes& sesion() const { return sesion_; }
    const EstadoPaso& estadoVoz() const { return voz_.estado(); }
    void setEstadoVoz(const EstadoPaso& valor);
    const QString& registro() const { return shell_.registro(); }
    bool trabajando() const { return shell_.trabajando(); }
    // The neural voice installs in the background: it holds neither the
    // setup's navigation nor `trabajando`.
    bool instalandoVoz() const { return voz_.instalando(); }
    const QString& home() const { return home_; }
    const QStringList& carpetasApoyo() const { return skills_.carpetasApoyo(); }
    bool apoyoFaltante() const { return skills_.apoyoFaltante(); }

    // ShellInstalador::correr of the steps' shared runner.
    QFuture<ResultadoShell> shellConSalida(const QString& comando, bool registrar, const QStringList& parametros = {},
                                           ms limite = std::chrono::minutes(5),
                                           std::function<void(qint64 grupo)> alLanzar = {})
    {
        return shell_.correr(comando, registrar, parametros, limite, std::move(alLanzar));
    }

    // Re-checks the voice, the agents, the skills and the connections.
    QFuture<void> comprobarTodo();

    // Agents.
    QFuture<void> comprobarAgentes();
    QFuture<void> instalarAgentes();
    QFuture<void> probar(Agente agente);
    // Opens a terminal that signs the agent in; false (logged) when none
    // starts. The sentence that says so.
    bool iniciarSesion(Agente agente);
    static QString sinTerminal(Agente agente);

    // Skills pack.
    void comprobarSkills();
    QFuture<void> instalarSkills();
    // At launch: refreshes the application's own skills in the agents'
    // skill folders that already exist.
    static void actualizarSkillsPropias();

    // Connections.
    QFuture<void> comprobarConexiones();
    QFuture<void> configurar(Conexion conexion);

    // The local neural voice.
    QFuture<void> instalarVozNeural();
    // Stops a running voice install with everything it started; the voice
    // is then missing again (or stays as an earlier install left it).
    void cancelarVozNeural();
    // The service has announced its port and "vozNeural" is on.
    bool vozNeuralLista() const;
    // The voice's texts for its card, from what the service announced.
    TextosVoz::Vista vistaVoz() const;
    // What this computer can run of the natural voice, once measured.
    const std::optional<MaquinaVoz::Plan>& planVoz() const { return voz_.plan(); }
    // Measures the computer in the background, once.
    void medirMaquinaVoz();
    // Re-reads the voice for its card: installed (ready or loading) or
    // missing. A running install keeps its status.
    void refrescarVozNeural();

    // Opens the desktop's settings closest to a privacy pane
    // ("panel-microfono", "panel-accesibilidad"...).
    static void abrirPrivacidad(const QString& panel);
    // Starts this executable again one second later and quits.
    static void reabrirApp();

signals:
    void agentesCambiados();
    void agentesElegidosCambiados();
    void conexionesCambiadas();
    void appsConexionCambiadas();
    void faltaControlEquipoCambiada();
    void skillsPackCambiado();
    void skillsFaltantesCambiadas();
    void estadoSkillsCambiado();
    void progresoSkillsCambiado();
    void sesionCambiada();
    void estadoVozCambiado();
    void instalandoVozCambiado();
    void planVozCambiado();
    void registroCambiado();
    void trabajandoCambiado();
    void carpetasApoyoCambiadas();
    void apoyoFaltanteCambiado();

public:
    // One line into `registro`.
    void anotar(const QString& linea);

private:
    void fijarAgente(Agente a, const EstadoPaso& e);
    void fijarSesion(Agente a, const EstadoPaso& e);

    QFuture<Deteccion> detectar(Agente a);
    QFuture<void> instalarAgente(Agente a);

    const QString home_;
    Bordes bordes_;
    // The steps' one runner and log; it outlives them, and stops what still runs.
    ShellInstalador shell_;
    InstaladorVoz voz_;
    InstaladorSkills skills_;
    InstaladorConexiones conexiones_;

    EstadosAgentes agentes_;
    AgentesElegidos agentesElegidos_{Agente::claudeCode, Agente::codex};
    EstadosAgentes sesion_;
    // Scripts' output and ends reach the installer only through it: a script
    // may outlive it.
    std::shared_ptr<Receptor<Instalador>> receptor_ = Receptor<Instalador>::para(*this);
    // Detections and copies; they end before the members above go.
    GrupoTareas tareas_;
};
