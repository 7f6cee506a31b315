#include "projects/SesionSala.h"

void SesionSala::tomarPausa()
{
    if (pausaTomada_)
        return;
    pausaTomada_ = true;
    if (pausarEscucha)
        pausarEscucha();
}

void SesionSala::devolverPausa()
{
    if (!pausaTomada_)
        return;
    pausaTomada_ = false;
    if (reanudarEscucha)
        reanudarEscucha();
}
