#include "setup/Instalador.h"

#include "audio/VozNeural.h"
#include "core/Cambiar.h"
#include "core/DetectorIA.h"
#include "core/EstadoIA.h"
#include "core/Registro.h"
#include "plataforma/Ajustes.h"
#include "plataforma/Carpetas.h"
#include "plataforma/Permisos.h"
#include "plataforma/Reloj.h"
#include "core/Futuros.h"
#include "setup/ScriptsInstalador.h"
#include "plataforma/HiloGui.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>

Instalador::Instalador(Ajustes& ajustes, Reloj& reloj, VozNeural& voz, Permisos& permisos, QString recursos,
                       QString home, Bordes bordes, QObject* parent)
    : QObject(parent), home_(std::move(home)), bordes_(std::move(bordes)), shell_(reloj, home_),
      voz_(shell_, ajustes, voz, bordes_.limites),
      skills_(
          shell_, std::move(recursos), [this] { return agentes_.value(Agente::codex).es(EstadoPaso::Tipo::listo); },
          // Connection states depend on the skills.
          [this] { return comprobarConexiones(); }),
      conexiones_(shell_, permisos, skills_, bordes_.limites)
{
    connect(&conexiones_, &InstaladorConexiones::estadosCambiados, this, &Instalador::conexionesCambiadas);
    connect(&conexiones_, &InstaladorConexiones::appsCambiadas, this, &Instalador::appsConexionCambiadas);
    connect(&conexiones_, &InstaladorConexiones::faltaControlEquipoCambiada, this,
            &Instalador::faltaControlEquipoCambiada);
    connect(&skills_, &InstaladorSkills::packCambiado, this, &Instalador::skillsPackCambiado);
    connect(&skills_, &InstaladorSkills::faltantesCambiadas, this, &Instalador::skillsFaltantesCambiadas);
    connect(&skills_, &InstaladorSkills::estadoCambiado, this, &Instalador::estadoSkillsCambiado);
    connect(&skills_, &InstaladorSkills::progresoCambiado, this, &Instalador::progresoSkillsCambiado);
    connect(&skills_, &InstaladorSkills::carpetasApoyoCambiadas, this, &Instalador::carpetasApoyoCambiadas);
    connect(&skills_, &InstaladorSkills::apoyoFaltanteCambiado, this, &Instalador::apoyoFaltanteCambiado);
    connect(&voz_, &InstaladorVoz::estadoCambiado, this, &Instalador::estadoVozCambiado);
    connect(&voz_, &InstaladorVoz::instalandoCambiado, this, &Instalador::instalandoVozCambiado);
    connect(&voz_, &InstaladorVoz::planCambiado, this, &Instalador::planVozCambiado);
    connect(&shell_, &ShellInstalador::registroCambiado, this, &Instalador::registroCambiado);
    connect(&shell_, &ShellInstalador::trabajandoCambiado, this, &Instalador::trabajandoCambiado);
    if (!bordes_.detectar)
        bordes_.detectar = DetectorIA::buscar;
    if (!bordes_.refrescarDeteccion)
        bordes_.refrescarDeteccion = [] {};
}

Instalador::~Instalador() { receptor_->cerrar(); }

void Instalador::setAgentesElegidos(const AgentesElegidos& valor)
{
    SOLO_HILO_GUI();
    if (cambiar(agentesElegidos_, valor))
        emit agentesElegidosCambiados();
}

void Instalador::setEstadoVoz(const EstadoPaso& valor) { voz_.setEstado(valor); }

QFuture<void> Instalador::instalarVozNeural() { return voz_.instalar(); }

void Instalador::cancelarVozNeural() { voz_.cancelar(); }

bool Instalador::vozNeuralLista() const { return voz_.lista(); }

TextosVoz::Vista Instalador::vistaVoz() const { return voz_.vista(); }

void Instalador::medirMaquinaVoz() { voz_.medirMaquina(); }

void Instalador::refrescarVozNeural() { voz_.refrescar(); }

void Instalador::fijarAgente(Agente a, const EstadoPaso& e)
{
    if (cambiar(agentes_, a, e))
        emit agentesCambiados();
}

void Instalador::fijarSesion(Agente a, const EstadoPaso& e)
{
    if (cambiar(sesion_, a, e))
        emit sesionCambiada();
}

QFuture<void> Instalador::comprobarConexiones() { return conexiones_.comprobar(); }

QFuture<void> Instalador::configurar(Conexion conexion) { return conexiones_.configurar(conexion); }

void Instalador::comprobarSkills() { skills_.comprobar(); }

QFuture<void> Instalador::instalarSkills() { return skills_.instalar(); }

void Instalador::actualizarSkillsPropias() { InstaladorSkills::actualizarPropias(); }

void Instalador::anotar(const QString& linea) { shell_.anotar(linea); }

QFuture<void> Instalador::comprobarTodo()
{
    voz_.comprobar();
    return Futuros::luego(comprobarAgentes(), receptor_,
                          [this] {
                              comprobarSkills();
                              return comprobarConexiones();
                          })
        .unwrap();
}

namespace {

// The settings tool of the desktop, with the panel nearest to each pane.
struct PanelAjustes {
    const char* panel;
    const char* gnome;
};
constexpr PanelAjustes paneles[] = {
    {"panel-microfono", "sound"},
    {"panel-reconocimiento", "sound"},
    {"panel-accesibilidad", "universal-access"},
    {"panel-pantalla", "privacy"},
};

}

void Instalador::abrirPrivacidad(const QString& panel)
{
    for (const auto& p : paneles) {
        if (panel != QLatin1String(p.panel))
            continue;
        const QString programa = QStandardPaths::findExecutable(QStringLiteral("gnome-control-center"));
        if (!programa.isEmpty() && QProcess::startDetached(programa, {QString::fromLatin1(p.gnome)}))
            return;
        break;
    }
    Registro::anotar(QStringLiteral("Instalador: no hay una configuración del sistema que abrir para ") + panel);
}

void Instalador::reabrirApp()
{
    const QString exe = QCoreApplication::applicationFilePath();
    QProcess::startDetached(QStringLiteral("/bin/sh"),
                            {QStringLiteral("-c"), QStringLiteral("sleep 1; exec \"$0\""), exe});
    QCoreApplication::quit();
}
