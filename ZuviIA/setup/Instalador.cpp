#include "setup/Instalador.h"

#include "core/Futuros.h"
#include "core/Registro.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>

Instalador::Instalador(Ajustes& ajustes, Reloj& reloj, VozNeural& voz, Permisos& permisos, QString recursos,
                       QString home, Bordes bordes, QObject* parent)
    : QObject(parent), shell_(reloj, std::move(home)),
      agentes_(shell_, {std::move(bordes.detectar), std::move(bordes.refrescarDeteccion)}, bordes.limites,
               // The skill folders depend on whether Codex is now installed.
               [this] { skills_.comprobar(); }),
      skills_(
          shell_, std::move(recursos),
          [this] { return agentes_.estados().value(Agente::codex).es(EstadoPaso::Tipo::listo); },
          // Connection states depend on the skills.
          [this] { return conexiones_.comprobar(); }),
      conexiones_(shell_, permisos, skills_, bordes.limites), voz_(shell_, ajustes, voz, bordes.limites)
{
    connect(&shell_, &ShellInstalador::registroCambiado, this, &Instalador::registroCambiado);
    connect(&shell_, &ShellInstalador::trabajandoCambiado, this, &Instalador::trabajandoCambiado);
    connect(&agentes_, &InstaladorAgentes::estadosCambiados, this, &Instalador::agentesCambiados);
    connect(&agentes_, &InstaladorAgentes::elegidosCambiados, this, &Instalador::agentesElegidosCambiados);
    connect(&agentes_, &InstaladorAgentes::sesionCambiada, this, &Instalador::sesionCambiada);
    connect(&skills_, &InstaladorSkills::packCambiado, this, &Instalador::skillsPackCambiado);
    connect(&skills_, &InstaladorSkills::faltantesCambiadas, this, &Instalador::skillsFaltantesCambiadas);
    connect(&skills_, &InstaladorSkills::estadoCambiado, this, &Instalador::estadoSkillsCambiado);
    connect(&skills_, &InstaladorSkills::progresoCambiado, this, &Instalador::progresoSkillsCambiado);
    connect(&skills_, &InstaladorSkills::carpetasApoyoCambiadas, this, &Instalador::carpetasApoyoCambiadas);
    connect(&skills_, &InstaladorSkills::apoyoFaltanteCambiado, this, &Instalador::apoyoFaltanteCambiado);
    connect(&conexiones_, &InstaladorConexiones::estadosCambiados, this, &Instalador::conexionesCambiadas);
    connect(&conexiones_, &InstaladorConexiones::appsCambiadas, this, &Instalador::appsConexionCambiadas);
    connect(&conexiones_, &InstaladorConexiones::faltaControlEquipoCambiada, this,
            &Instalador::faltaControlEquipoCambiada);
    connect(&voz_, &InstaladorVoz::estadoCambiado, this, &Instalador::estadoVozCambiado);
    connect(&voz_, &InstaladorVoz::instalandoCambiado, this, &Instalador::instalandoVozCambiado);
    connect(&voz_, &InstaladorVoz::planCambiado, this, &Instalador::planVozCambiado);
}

Instalador::~Instalador() = default;

QFuture<void> Instalador::comprobarTodo()
{
    voz_.comprobar();
    return Futuros::luego(agentes_.comprobar(), *receptor_,
                          [this] {
                              skills_.comprobar();
                              return conexiones_.comprobar();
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
