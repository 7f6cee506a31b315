#pragma once

// A property's setter: assigns and tells whether the value changed, so the
// change signal fires only then.
template <typename T>
bool cambiar(T& campo, const T& valor)
{
    if (campo == valor)
        return false;
    campo = valor;
    return true;
}
