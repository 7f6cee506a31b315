#include "ventana/AppRouter.h"

void AppRouter::setDictadoPendiente(bool valor)
{
    if (valor == dictadoPendiente_)
        return;
    dictadoPendiente_ = valor;
    emit dictadoPendienteCambiado();
}

bool AppRouter::tomarDictado()
{
    if (!dictadoPendiente_)
        return false;
    setDictadoPendiente(false);
    return true;
}
