#include "audio/EstadoMusica.h"

bool EstadoMusica::leer(qint64 ms, double musica)
{
    if (musica > umbral)
        ultimaMusical_ = ms;
    hay_ = ultimaMusical_ && ms - *ultimaMusical_ < msSostenida;
    return hay_;
}
