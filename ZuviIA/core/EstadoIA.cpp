#include "core/EstadoIA.h"

#include "core/Cambiar.h"
#include "core/DetectorIA.h"
#include "core/Futuros.h"
#include "plataforma/Ajustes.h"
#include "plataforma/Reloj.h"
#include "plataforma/HiloGui.h"

EstadoIA::EstadoIA(Reloj& reloj, Busqueda busqueda, Agente agente, QObject* parent)
    : QObject(parent), reloj_(reloj), busqueda_(std::move(busqueda)), agente_(std::move(agente))
{
}

std::optional<Deteccion> EstadoIA::deteccion(const QString& id) const
{
    for (const auto& d : detecciones_)
        if (d.herramienta.id == id)
            return d;
    return std::nullopt;
}

void EstadoIA::buscar()
{
    if (buscando_)
        return;
    setBuscando(true);
    Futuros::luego(tareas_.lanzar(busqueda_), *receptor_,
                   [this](const QList<Deteccion>& resultados) { publicar(resultados); });
}

void EstadoIA::fijarAgente(Agente agente) { agente_ = std::move(agente); }

void EstadoIA::publicar(const QList<Deteccion>& resultados)
{
    if (resultados != detecciones_) {
        detecciones_ = resultados;
        emit deteccionesCambiadas();
    }
    const QDateTime ahora = reloj_.ahora();
    if (ahora != ultimaBusqueda_) {
        ultimaBusqueda_ = ahora;
        emit ultimaBusquedaCambiada();
    }
    if (agente_.leer && agente_.escribir)
        if (const auto nuevo = reglaAgente(agente_.leer(), detecciones_))
            agente_.escribir(*nuevo);
    setBuscando(false);
    emit busquedaTerminada();
}

void EstadoIA::setBuscando(bool valor)
{
    SOLO_HILO_GUI();
    if (cambiar(buscando_, valor))
        emit buscandoCambiado();
}

std::optional<AgenteCLI> EstadoIA::reglaAgente(AgenteCLI actual, const QList<Deteccion>& detecciones)
{
    if (actual != AgenteCLI::codex)
        return std::nullopt;
    for (const auto& d : detecciones)
        if (d.herramienta.id == QLatin1String("codex-cli") && d.instalada())
            return std::nullopt;
    return AgenteCLI::claude;
}

EstadoIA::Agente EstadoIA::agenteEnAjustes(Ajustes& ajustes)
{
    return {[&ajustes] {
                return ajustes.texto(QStringLiteral("agente")) == QLatin1String("codex") ? AgenteCLI::codex
                                                                                         : AgenteCLI::claude;
            },
            [&ajustes](AgenteCLI a) { ajustes.escribir(QStringLiteral("agente"), valorCrudo(a)); }};
}
