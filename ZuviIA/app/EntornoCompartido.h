#pragma once

class AppRouter;
struct Entorno;

// The application's environment over its shared objects, and the window's
// edges that fall back to them.
namespace EntornoCompartido {

Entorno crear();
// The environment's router, or the shared one when none is given.
AppRouter& enrutador(const Entorno& entorno);

}
