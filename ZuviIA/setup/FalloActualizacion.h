#pragma once

#include "core/Errores.h"

// The updater's own failure. what() is the Spanish sentence the user sees,
// unchanged.
class FalloActualizacion : public ErrorZuvi {
public:
    using ErrorZuvi::ErrorZuvi;
};
