#pragma once

#include <functional>

// What the process's shared objects own that must end before the
// application object goes: their threads, their children and their
// connections to the sound server. Left to static destructors, these would
// race libpulse's and Qt's own teardown at exit. The root's apagar() runs
// them in its order; where no root exists (a test of one layer), the
// application object's end does.
namespace Apagado {

// Registered by a shared object when it starts.
void alApagar(std::function<void()> paso);

// Runs every step registered so far, newest first, then closes any sound
// stream still open. A step runs once; one registered later (a shared
// object started again under a later application object) runs at the next
// call.
void apagar();

}
