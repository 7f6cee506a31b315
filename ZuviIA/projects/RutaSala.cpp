#include "projects/RutaSala.h"

#include "core/TextoHablado.h"

void RutaSala::aplicar(const RutaFrase::Decision& decision)
{
    if (decision.cierraLlamada)
        llamadaHasta_ = QDateTime::fromMSecsSinceEpoch(0);
    if (decision.cierraContinuar)
        fase_ = FaseDialogo::libre;
}

void RutaSala::olvidarNombre()
{
    if (fase_ == FaseDialogo::esperandoNombre)
        fase_ = FaseDialogo::libre;
}

void RutaSala::dejarPreguntasDeSala()
{
    if (esperaRespuesta(fase_))
        fase_ = FaseDialogo::libre;
}

EstadoSala::Estado RutaSala::enReposo(bool agenteOcupado) const
{
    if (agenteOcupado)
        return EstadoSala::Estado::trabajando;
    return fase_ == FaseDialogo::esperandoNombre ? EstadoSala::Estado::preguntandoNombre
                                                 : EstadoSala::Estado::escuchando;
}

RutaSala::Parada RutaSala::parar(ComandosVoz::Comando comando, bool ejecutando)
{
    const bool todo = comando == ComandosVoz::Comando::pararTodo;
    return {ejecutando, todo, ejecutando || todo ? QStringLiteral("Listo, me detuve.") : QStringLiteral("Listo."),
            todo ? QStringLiteral("Comando: para todo") : QStringLiteral("Comando: para")};
}

QString RutaSala::repetir(const QString& ultimaRespuesta)
{
    return ultimaRespuesta.isEmpty() ? QStringLiteral("Todavía no te he dicho nada.")
                                     : TextoHablado::paraHablar(ultimaRespuesta);
}
