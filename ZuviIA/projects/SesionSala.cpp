#include "projects/SesionSala.h"

FaltaReconocimiento SesionSala::faltaAlEntrar(bool voz, FaltaReconocimiento falta)
{
    if (voz)
        return FaltaReconocimiento::nada;
    return falta == FaltaReconocimiento::nada ? FaltaReconocimiento::modelo : falta;
}

void SesionSala::pedirPermisos(const AlPermisos& listo) const
{
    if (pedirPermisos_)
        pedirPermisos_(listo);
    else
        listo(true, true, FaltaReconocimiento::nada);
}

void SesionSala::tomarPausa()
{
    if (pausaTomada_)
        return;
    pausaTomada_ = true;
    if (pausarEscucha_)
        pausarEscucha_();
}

void SesionSala::devolverPausa()
{
    if (!pausaTomada_)
        return;
    pausaTomada_ = false;
    if (reanudarEscucha_)
        reanudarEscucha_();
}
