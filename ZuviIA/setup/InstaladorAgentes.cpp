// The agent tools: detection, install, the answer test and the sign-in.
#include "setup/Instalador.h"

#include "core/DetectorIA.h"
#include "core/Registro.h"
#include "core/Futuros.h"
#include "setup/ScriptsInstalador.h"

#include <QProcess>
#include <QStandardPaths>

QFuture<Deteccion> Instalador::detectar(Agente a)
{
    const auto herramienta = HerramientaIA::porId(Agentes::herramienta(a));
    if (!herramienta)
        return QtFuture::makeReadyFuture(Deteccion{});
    return tareas_.lanzar([detectar = bordes_.detectar, h = *herramienta] { return detectar(h); });
}

QFuture<void> Instalador::comprobarAgentes()
{
    const EstadosAgentes previos = agentes_;
    for (Agente a : Agentes::todos())
        if (!agentes_.value(a).es(EstadoPaso::Tipo::trabajando))
            fijarAgente(a, EstadoPaso::comprobando());
    const auto comprobar = [this, previos](Agente a) {
        return Futuros::luego(detectar(a), receptor_, [this, a, previos](const Deteccion& d) {
            const EstadoPaso visto = d.instalada() ? EstadoPaso::listo(d.version) : EstadoPaso::falta();
            const EstadoPaso ahora = agentes_.value(a);
            const EstadoPaso base = ahora.es(EstadoPaso::Tipo::comprobando) ? previos.value(a, ahora) : ahora;
            fijarAgente(a, EstadoPaso::refrescado(base, visto));
        });
    };
    const auto vistos = Futuros::enSerie(receptor_, Agentes::todos(), comprobar);
    return Futuros::luego(vistos, receptor_, [this] { bordes_.refrescarDeteccion(); });
}

QFuture<void> Instalador::instalarAgente(Agente a)
{
    fijarAgente(a, EstadoPaso::trabajando());
    anotar(QStringLiteral("▸ Instalando %1…").arg(Agentes::nombre(a)));
    const ms limite = bordes_.limites.agente;
    const auto instalado = shellConSalida(ScriptsInstalador::instalarAgente(a), true, {}, limite);
    return Futuros::luego(instalado, receptor_,
                          [this, a, limite](const ResultadoShell& r) {
                              return Futuros::luego(detectar(a), receptor_, [this, a, r, limite](const Deteccion& d) {
                                  fijarAgente(a, ScriptsInstalador::trasInstalar(d.instalada(), d.version, r.ok,
                                                                                 r.agotado, limite));
                              });
                          })
        .unwrap();
}

QFuture<void> Instalador::instalarAgentes()
{
    shell_.empezarTrabajo();
    QList<Agente> porInstalar;
    for (Agente a : Agentes::todos())
        if (agentesElegidos_.contains(a) && ScriptsInstalador::instalable(a)
            && !agentes_.value(a).es(EstadoPaso::Tipo::listo))
            porInstalar << a;
    const auto instalados = Futuros::enSerie(receptor_, porInstalar, [this](Agente a) { return instalarAgente(a); });
    return Futuros::luego(instalados, receptor_, [this] {
        bordes_.refrescarDeteccion();
        // The skill folders depend on whether Codex is now installed.
        comprobarSkills();
        shell_.terminarTrabajo();
    });
}

QFuture<void> Instalador::probar(Agente agente)
{
    fijarSesion(agente, EstadoPaso::trabajando());
    const ms limite = bordes_.limites.prueba;
    const auto prueba = shellConSalida(ScriptsInstalador::prueba(agente), false, {}, limite);
    return Futuros::luego(prueba, receptor_, [this, agente, limite](const ResultadoShell& r) {
        // The answer alone: Codex echoes the prompt, "OK" and all, on
        // its standard error.
        if (r.ok && ScriptsInstalador::respondioOk(r.soloSalida))
            fijarSesion(agente, EstadoPaso::listo());
        else {
            if (const QString aviso = ScriptsInstalador::avisoPrueba(r.salida); !aviso.isEmpty())
                anotar(QStringLiteral("▸ La prueba falló: ") + aviso);
            fijarSesion(agente, EstadoPaso::error(ScriptsInstalador::falloPrueba(r.salida, r.agotado, limite)));
        }
    });
}

bool Instalador::iniciarSesion(Agente agente)
{
    const QStringList programa{DetectorIA::shellDelUsuario(), QStringLiteral("-l"), QStringLiteral("-c"),
                               ScriptsInstalador::inicioSesion(agente)};
    for (const QString& terminal : ScriptsInstalador::terminales()) {
        const QString ruta = QStandardPaths::findExecutable(terminal);
        if (!ruta.isEmpty()
            && QProcess::startDetached(ruta, ScriptsInstalador::argumentosTerminal(terminal, programa), home_))
            return true;
    }
    anotar(QStringLiteral("▸ ") + sinTerminal(agente));
    return false;
}

QString Instalador::sinTerminal(Agente agente)
{
    return QStringLiteral("No encontré una terminal para iniciar sesión. Instala una (por ejemplo xterm) "
                          "o ejecuta «%1» en la tuya.")
        .arg(agente == Agente::codex ? QStringLiteral("codex login") : QStringLiteral("claude"));
}
