#pragma once

#include "audio/TextosVoz.h"
#include "core/HerramientaIA.h"
#include "plataforma/Receptor.h"
#include "setup/EstadoPaso.h"
#include "setup/InstaladorAgentes.h"
#include "setup/InstaladorConexiones.h"
#include "setup/InstaladorSkills.h"
#include "setup/InstaladorVoz.h"
#include "setup/MaquinaVoz.h"
#include "setup/ShellInstalador.h"

#include <QFuture>
#include <QObject>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>

class Ajustes;
class Permisos;
class Reloj;
class VozNeural;

// Checks, installs and connects the outside tools the assistant relies on:
// the agents, the skills pack, the connections and the neural voice. The
// setup assistant and the settings window show its state and call its
// operations. Each step is a class of its own over one shell runner, where
// every install script runs in the user's login shell; this is what ties
// them together.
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

    const EstadosAgentes& agentes() const { return agentes_.estados(); }
    const AgentesElegidos& agentesElegidos() const { return agentes_.elegidos(); }
    void setAgentesElegidos(const AgentesElegidos& valor) { agentes_.setElegidos(valor); }
    const EstadosConexiones& conexiones() const { return conexiones_.estados(); }
    const AppsConexiones& appsConexion() const { return conexiones_.apps(); }
    const QStringList& faltaControlEquipo() const { return conexiones_.faltaControlEquipo(); }
    const QStringList& skillsPack() const { return skills_.pack(); }
    const QStringList& skillsFaltantes() const { return skills_.faltantes(); }
    const EstadoPaso& estadoSkills() const { return skills_.estado(); }
    double progresoSkills() const { return skills_.progreso(); }
    const EstadosAgentes& sesion() const { return agentes_.sesion(); }
    const EstadoPaso& estadoVoz() const { return voz_.estado(); }
    void setEstadoVoz(const EstadoPaso& valor) { voz_.setEstado(valor); }
    const QString& registro() const { return shell_.registro(); }
    bool trabajando() const { return shell_.trabajando(); }
    // The neural voice installs in the background: it holds neither the
    // setup's navigation nor `trabajando`.
    bool instalandoVoz() const { return voz_.instalando(); }
    const QString& home() const { return shell_.home(); }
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

    // Agents (InstaladorAgentes).
    QFuture<void> comprobarAgentes() { return agentes_.comprobar(); }
    QFuture<void> instalarAgentes() { return agentes_.instalar(); }
    QFuture<void> probar(Agente agente) { return agentes_.probar(agente); }
    bool iniciarSesion(Agente agente) { return agentes_.iniciarSesion(agente); }
    static QString sinTerminal(Agente agente) { return InstaladorAgentes::sinTerminal(agente); }

    // Skills pack (InstaladorSkills).
    void comprobarSkills() { skills_.comprobar(); }
    QFuture<void> instalarSkills() { return skills_.instalar(); }
    static void actualizarSkillsPropias() { InstaladorSkills::actualizarPropias(); }

    // Connections (InstaladorConexiones).
    QFuture<void> comprobarConexiones() { return conexiones_.comprobar(); }
    QFuture<void> configurar(Conexion conexion) { return conexiones_.configurar(conexion); }

    // The local neural voice (InstaladorVoz).
    QFuture<void> instalarVozNeural() { return voz_.instalar(); }
    void cancelarVozNeural() { voz_.cancelar(); }
    bool vozNeuralLista() const { return voz_.lista(); }
    TextosVoz::Vista vistaVoz() const { return voz_.vista(); }
    const std::optional<MaquinaVoz::Plan>& planVoz() const { return voz_.plan(); }
    void medirMaquinaVoz() { voz_.medirMaquina(); }
    void refrescarVozNeural() { voz_.refrescar(); }

    // Opens the desktop's settings closest to a privacy pane
    // ("panel-microfono", "panel-accesibilidad"...).
    static void abrirPrivacidad(const QString& panel);
    // Starts this executable again one second later and quits.
    static void reabrirApp();

    // One line into `registro`.
    void anotar(const QString& linea) { shell_.anotar(linea); }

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

private:
    // The steps' one runner and log: it goes after them, and stops what
    // still runs.
    ShellInstalador shell_;
    InstaladorAgentes agentes_;
    InstaladorSkills skills_;
    InstaladorConexiones conexiones_;
    InstaladorVoz voz_;
    ReceptorPropio<Instalador> receptor_{*this};
};
