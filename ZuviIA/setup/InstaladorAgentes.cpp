#include "setup/InstaladorAgentes.h"

#include "core/Cambiar.h"
#include "core/DetectorIA.h"
#include "core/Futuros.h"
#include "plataforma/HiloGui.h"
#include "setup/ScriptsInstalador.h"

#include <QProcess>
#include <QStandardPaths>

InstaladorAgentes::InstaladorAgentes(ShellInstalador& shell, Bordes bordes, LimitesInstalador limites,
                                     std::function<void()> trasInstalar, QObject* parent)
    : QObject(parent), shell_(shell), bordes_(std::move(bordes)), limites_(limites),
      trasInstalar_(std::move(trasInstalar))
{
    if (!bordes_.detectar)
        bordes_.detectar = DetectorIA::buscar;
    if (!bordes_.refrescarDeteccion)
        bordes_.refrescarDeteccion = [] {};
}

void InstaladorAgentes::setElegidos(const AgentesElegidos& valor)
{
    SOLO_HILO_GUI();
    if (cambiar(elegidos_, valor))
        emit elegidosCambiados();
}

void InstaladorAgentes::fijar(Agente a, const EstadoPaso& e)
{
    if (cambiar(estados_, a, e))
        emit estadosCambiados();
}

void InstaladorAgentes::fijarSesion(Agente a, const EstadoPaso& e)
{
    if (cambiar(sesion_, a, e))
        emit sesionCambiada();
}

QFuture<Deteccion> InstaladorAgentes::detectar(Agente a)
{
    const auto herramienta = HerramientaIA::porId(Agentes::herramienta(a));
    if (!herramienta)
        return QtFuture::makeReadyFuture(Deteccion{});
    return tareas_.lanzar([detectar = bordes_.detectar, h = *herramienta] { return detectar(h); });
}

QFuture<void> InstaladorAgentes::comprobar()
{
    const EstadosAgentes previos = estados_;
    for (Agente a : Agentes::todos())
        if (!estados_.value(a).es(EstadoPaso::Tipo::trabajando))
            fijar(a, EstadoPaso::comprobando());
    const auto comprobarUno = [this, previos](Agente a) {
        return Futuros::luego(detectar(a), *receptor_, [this, a, previos](const Deteccion& d) {
            const EstadoPaso visto = d.instalada() ? EstadoPaso::listo(d.version) : EstadoPaso::falta();
            const EstadoPaso ahora = estados_.value(a);
            const EstadoPaso base = ahora.es(EstadoPaso::Tipo::comprobando) ? previos.value(a, ahora) : ahora;
            fijar(a, EstadoPaso::refrescado(base, visto));
        });
    };
    const auto vistos = Futuros::enSerie(*receptor_, Agentes::todos(), comprobarUno);
    return Futuros::luego(vistos, *receptor_, [this] { bordes_.refrescarDeteccion(); });
}

QFuture<void> InstaladorAgentes::instalarUno(Agente a)
{
    fijar(a, EstadoPaso::trabajando());
    shell_.anotar(QStringLiteral("▸ Instalando %1…").arg(Agentes::nombre(a)));
    const auto limite = limites_.agente;
    const auto instalado = shell_.correr(ScriptsInstalador::instalarAgente(a), true, {}, limite);
    return Futuros::luego(
               instalado, *receptor_,
               [this, a, limite](const ResultadoShell& r) {
                   return Futuros::luego(detectar(a), *receptor_, [this, a, r, limite](const Deteccion& d) {
                       fijar(a, ScriptsInstalador::trasInstalar(d.instalada(), d.version, r.ok, r.agotado, limite));
                   });
               })
        .unwrap();
}

QFuture<void> InstaladorAgentes::instalar()
{
    shell_.empezarTrabajo();
    QList<Agente> porInstalar;
    for (Agente a : Agentes::todos())
        if (elegidos_.contains(a) && ScriptsInstalador::instalable(a) && !estados_.value(a).es(EstadoPaso::Tipo::listo))
            porInstalar << a;
    const auto instalados = Futuros::enSerie(*receptor_, porInstalar, [this](Agente a) { return instalarUno(a); });
    return Futuros::luego(instalados, *receptor_, [this] {
        bordes_.refrescarDeteccion();
        trasInstalar_();
        shell_.terminarTrabajo();
    });
}

QFuture<void> InstaladorAgentes::probar(Agente agente)
{
    fijarSesion(agente, EstadoPaso::trabajando());
    const auto limite = limites_.prueba;
    const auto prueba = shell_.correr(ScriptsInstalador::prueba(agente), false, {}, limite);
    return Futuros::luego(prueba, *receptor_, [this, agente, limite](const ResultadoShell& r) {
        // The answer alone: Codex echoes the prompt, "OK" and all, on
        // its standard error.
        if (r.ok && ScriptsInstalador::respondioOk(r.soloSalida))
            fijarSesion(agente, EstadoPaso::listo());
        else {
            if (const QString aviso = ScriptsInstalador::avisoPrueba(r.salida); !aviso.isEmpty())
                shell_.anotar(QStringLiteral("▸ La prueba falló: ") + aviso);
            fijarSesion(agente, EstadoPaso::error(ScriptsInstalador::falloPrueba(r.salida, r.agotado, limite)));
        }
    });
}

bool InstaladorAgentes::iniciarSesion(Agente agente)
{
    const QStringList programa{DetectorIA::shellDelUsuario(), QStringLiteral("-l"), QStringLiteral("-c"),
                               ScriptsInstalador::inicioSesion(agente)};
    for (const QString& terminal : ScriptsInstalador::terminales()) {
        const QString ruta = QStandardPaths::findExecutable(terminal);
        if (!ruta.isEmpty()
            && QProcess::startDetached(ruta, ScriptsInstalador::argumentosTerminal(terminal, programa), shell_.home()))
            return true;
    }
    shell_.anotar(QStringLiteral("▸ ") + sinTerminal(agente));
    return false;
}

QString InstaladorAgentes::sinTerminal(Agente agente)
{
    return QStringLiteral("No encontré una terminal para iniciar sesión. Instala una (por ejemplo xterm) "
                          "o ejecuta «%1» en la tuya.")
        .arg(agente == Agente::codex ? QStringLiteral("codex login") : QStringLiteral("claude"));
}
