#include "setup/Instalador.h"

#include "audio/VozNeural.h"
#include "core/Cambiar.h"
#include "core/DetectorIA.h"
#include "core/EjecutorProceso.h"
#include "core/EstadoIA.h"
#include "core/Registro.h"
#include "plataforma/Ajustes.h"
#include "plataforma/Carpetas.h"
#include "plataforma/Permisos.h"
#include "plataforma/Reloj.h"
#include "core/Futuros.h"
#include "setup/ScriptsInstalador.h"
#include "setup/Segador.h"
#include "plataforma/HiloGui.h"

#include <QCoreApplication>
#include <QDir>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUuid>

#include <signal.h>

namespace {

// Queued chunks of a finished script land before its result.
constexpr std::chrono::milliseconds asentar{80};

}

Instalador::Instalador(Ajustes& ajustes, Reloj& reloj, VozNeural& voz, Permisos& permisos, QString recursos,
                       QString home, Bordes bordes, QObject* parent)
    : QObject(parent), ajustes_(ajustes), reloj_(reloj), voz_(voz), permisos_(permisos), recursos_(std::move(recursos)),
      home_(std::move(home)), bordes_(std::move(bordes))
{
    if (!bordes_.detectar)
        bordes_.detectar = DetectorIA::buscar;
    if (!bordes_.refrescarDeteccion)
        bordes_.refrescarDeteccion = [] {};
}

struct Instalador::Ejecucion {
    QPromise<ResultadoShell> promesa;
    QString texto;
    QString soloSalida;
    bool agotado = false;
    Temporizador limite;
    std::shared_ptr<ProcesoEnMarcha> proceso;
    pid_t grupo = 0;
    std::unique_ptr<QTemporaryDir> temporal;
    // The reaper's record of its group, in case it never gets to remove it.
    QString registro;
};

Instalador::~Instalador()
{
    for (const auto& ej : ejecuciones_) {
        ej->limite.cancelar();
        if (ej->grupo > 0)
            ::kill(-ej->grupo, SIGKILL);
        ej->temporal.reset();
        if (!ej->registro.isEmpty())
            QFile::remove(ej->registro);
    }
}

// A script's end: what it left in its group goes, and so does its folder.
void Instalador::cerrarEjecucion(const std::shared_ptr<Ejecucion>& ej)
{
    ej->limite.cancelar();
    ej->proceso.reset();
    if (ej->grupo > 0)
        ::kill(-ej->grupo, SIGKILL);
    ej->grupo = 0;
    ej->temporal.reset();
    if (!ej->registro.isEmpty())
        QFile::remove(ej->registro);
    std::erase(ejecuciones_, ej);
}

void Instalador::setAgentesElegidos(const AgentesElegidos& valor)
{
    SOLO_HILO_GUI();
    if (cambiar(agentesElegidos_, valor))
        emit agentesElegidosCambiados();
}

void Instalador::setEstadoVoz(const EstadoPaso& valor)
{
    SOLO_HILO_GUI();
    if (cambiar(estadoVoz_, valor))
        emit estadoVozCambiado();
}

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

void Instalador::fijarConexion(Conexion c, const EstadoPaso& e)
{
    if (cambiar(conexiones_, c, e))
        emit conexionesCambiadas();
}

void Instalador::fijarEstadoSkills(const EstadoPaso& e)
{
    if (cambiar(estadoSkills_, e))
        emit estadoSkillsCambiado();
}

void Instalador::fijarProgreso(double p)
{
    if (cambiar(progresoSkills_, p))
        emit progresoSkillsCambiado();
}

void Instalador::anotar(const QString& linea) { agregarRegistro(linea + QLatin1Char('\n')); }

void Instalador::agregarRegistro(const QString& texto)
{
    if (texto.isEmpty())
        return;
    registro_ += texto;
    emit registroCambiado();
}

void Instalador::empezarTrabajo()
{
    if (++trabajos_ == 1)
        emit trabajandoCambiado();
}

void Instalador::terminarTrabajo()
{
    if (trabajos_ > 0 && --trabajos_ == 0)
        emit trabajandoCambiado();
}

QFuture<ResultadoShell> Instalador::shellConSalida(const QString& comando, bool registrar,
                                                   const QStringList& parametros, ms limite,
                                                   std::function<void(qint64)> alLanzar)
{
    auto ej = std::make_shared<Ejecucion>();
    ej->promesa.start();
    QFuture<ResultadoShell> futuro = ej->promesa.future();
    const auto entregar = [ej](bool ok) {
        ej->promesa.addResult(ResultadoShell{ok, ej->texto, ej->soloSalida, ej->agotado});
        ej->promesa.finish();
    };

    // The script's handle is dropped either way.
    const auto receptor = *receptor_;
    const auto alTexto = [receptor, ej, registrar](const QString& trozo) {
        Receptor<Instalador>::enviar(receptor, [ej, registrar, trozo](Instalador& yo) {
            ej->texto += trozo;
            if (registrar)
                yo.agregarRegistro(trozo);
        });
    };
    const auto alSalida = [receptor, ej, alTexto](const QString& trozo) {
        alTexto(trozo);
        Receptor<Instalador>::enviar(receptor, [ej, trozo](Instalador&) { ej->soloSalida += trozo; });
    };
    const auto alFin = [receptor, ej, entregar, registrar, limite, alLanzar](int estado) {
        Receptor<Instalador>::enviar(receptor, [ej, entregar, estado, registrar, limite, alLanzar](Instalador& yo) {
            yo.cerrarEjecucion(ej);
            if (alLanzar)
                alLanzar(0);
            if (ej->agotado && registrar)
                yo.anotar(QStringLiteral("  ✗ ") + ScriptsInstalador::agotado(limite));
            yo.reloj_.despues(asentar, &yo, [ej, entregar, estado] { entregar(estado == 0 && !ej->agotado); }).soltar();
        });
    };

    // mktemp and the tools' own temporary files land here, so they go on
    // every path, a killed script's too.
    ej->temporal = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/zuviia-instalador-XXXXXX"));
    EjecutorProceso::Opciones opciones;
    opciones.entorno = EjecutorProceso::entorno(DetectorIA::shellDelUsuario());
    if (ej->temporal->isValid())
        opciones.entorno->insert(QStringLiteral("TMPDIR"), ej->temporal->path());
    // The script runs under the reaper, which the application's death
    // reaches as SIGTERM, so that nothing it started outlives a crash.
    const QString grupos = Segador::carpeta();
    QDir().mkpath(grupos);
    const QString nombre = QStringLiteral("grupo-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    ej->registro = grupos + QLatin1Char('/') + nombre;
    opciones.entorno->insert(QString::fromLatin1(Segador::variable), nombre);
    opciones.senalHuerfano = SIGTERM;
    const QStringList argumentos = QStringList{QStringLiteral("-c"),
                                               Segador::script(),
                                               QStringLiteral("zuviia-segador"),
                                               ej->registro,
                                               ej->temporal->isValid() ? ej->temporal->path() : QString(),
                                               DetectorIA::shellDelUsuario(),
                                               QStringLiteral("-l"),
                                               QStringLiteral("-c"),
                                               ScriptsInstalador::completo(comando),
                                               QStringLiteral("zuviia")}
                                   + parametros;
    try {
        ej->proceso = EjecutorProceso::lanzar(QStringLiteral("/bin/sh"), argumentos, home_, alSalida, alTexto, alFin,
                                              opciones);
    } catch (const ErrorProceso& e) {
        Registro::anotar(QStringLiteral("Instalador: ") + e.mensaje());
        entregar(false);
        return futuro;
    }
    // The group id is the reaper's pid: the script, and curl, npm or an
    // agent it started, go too.
    const qint64 grupo = ej->proceso->pid();
    ej->grupo = pid_t(grupo);
    ejecuciones_.push_back(ej);
    if (alLanzar)
        alLanzar(grupo);
    ej->limite = reloj_.despues(limite, this, [debil = std::weak_ptr<Ejecucion>(ej), grupo] {
        const auto viva = debil.lock();
        if (!viva)
            return;
        viva->agotado = true;
        if (grupo > 0)
            ::kill(-pid_t(grupo), SIGKILL);
    });
    return futuro;
}

void Instalador::comprobarVoz()
{
    const EstadoPaso visto = estadoVozVisto();
    setEstadoVoz(EstadoPaso::refrescado(estadoVoz_, visto));
}

QFuture<void> Instalador::comprobarTodo()
{
    comprobarVoz();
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
