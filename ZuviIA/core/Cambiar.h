#pragma once

#include "plataforma/HiloGui.h"

// A property's setter: assigns and tells whether the value changed, so the
// change signal fires only then. Properties belong to the GUI thread.
template <typename T>
bool cambiar(T& campo, const T& valor)
{
    SOLO_HILO_GUI();
    if (campo == valor)
        return false;
    campo = valor;
    return true;
}

// The same for one entry of a map; an absent key is a change.
template <typename M, typename K, typename T>
bool cambiar(M& mapa, const K& clave, const T& valor)
{
    SOLO_HILO_GUI();
    if (mapa.contains(clave) && mapa.value(clave) == valor)
        return false;
    mapa.insert(clave, valor);
    return true;
}
