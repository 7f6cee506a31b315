#pragma once

class Instalador;
class InstaladorReconocimiento;
struct Entorno;

// The setup room's edges of an environment: the one given, or the shared
// one when none is.
namespace EntornoSetup {

Instalador& instalador(const Entorno& entorno);
InstaladorReconocimiento& reconocimiento(const Entorno& entorno);

}
