#pragma once

#include <functional>

// What the platform's shared objects own that must end before the
// application object goes: their threads and their connections to the sound
// server. Left to static destructors, these would race libpulse's and Qt's
// own teardown at exit.
namespace Apagado {

// Registered by a shared object when it is made.
void alApagar(std::function<void()> paso);

// Runs every step, newest first, then closes any sound stream still open.
// Once: later calls (the application's own, then Qt's at the application
// object's end) do nothing.
void apagar();

}
