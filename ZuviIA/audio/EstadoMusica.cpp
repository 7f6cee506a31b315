#include "audio/EstadoMusica.h"

bool EstadoMusica::leer(qint64 ms, double musica)
{
    if (musica > umbral)
        ultimaMusical_ = ms;
    if (musica > umbralTenue)
        ultimaTenue_ = ms;
    const bool reciente = ultimaMusical_ && ms - *ultimaMusical_ < msSostenida;
    const bool sigue = hay_ && ultimaMusical_ && ms - *ultimaMusical_ < msSostenidaTenue && ultimaTenue_
                       && ms - *ultimaTenue_ < msSostenida;
    hay_ = reciente || sigue;
    return hay_;
}
