#pragma once

#include "comun/PulsePrueba.h"
#include "plataforma/DispositivosSistema.h"

#include <algorithm>

// The sound layer learns the devices on its own thread and the test's
// thread never waits for it: a test that reads them right away first waits
// until the test server's devices are known.
namespace DispositivosPrueba {

inline bool listos()
{
    const auto entradas = DispositivosSistema::sistema().listar(true);
    const auto salidas = DispositivosSistema::sistema().listar(false);
    return std::any_of(entradas.begin(), entradas.end(),
                       [](const auto& r) { return r.nombre == QStringLiteral("zuvi_microfono"); })
           && std::any_of(salidas.begin(), salidas.end(),
                          [](const auto& r) { return r.nombre == QStringLiteral("zuvi_altavoz"); });
}

} // namespace DispositivosPrueba

#define EXIGIR_DISPOSITIVOS()                                                                                          \
    do {                                                                                                               \
        EXIGIR_PULSE();                                                                                                \
        QTRY_VERIFY2_WITH_TIMEOUT(DispositivosPrueba::listos(), "la capa de sonido no listó el servidor de prueba",    \
                                  20000);                                                                              \
    } while (false)
