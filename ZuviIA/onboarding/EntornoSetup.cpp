#include "onboarding/EntornoSetup.h"

#include "setup/Instalador.h"
#include "setup/InstaladorReconocimiento.h"
#include "vistas/Entorno.h"

namespace EntornoSetup {

Instalador& instalador(const Entorno& entorno)
{
    Q_ASSERT(entorno.instalador);
    return *entorno.instalador;
}

InstaladorReconocimiento& reconocimiento(const Entorno& entorno)
{
    Q_ASSERT(entorno.reconocimiento);
    return *entorno.reconocimiento;
}

}
