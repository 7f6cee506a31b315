#pragma once

class Instalador;
class InstaladorReconocimiento;
struct Entorno;

// The setup room's edges of an environment; whoever shows the setup
// assistant or the model banner gives them.
namespace EntornoSetup {

Instalador& instalador(const Entorno& entorno);
InstaladorReconocimiento& reconocimiento(const Entorno& entorno);

}
