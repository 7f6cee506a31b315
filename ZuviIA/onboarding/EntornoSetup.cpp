#include "onboarding/EntornoSetup.h"

#include "setup/Instalador.h"
#include "setup/InstaladorReconocimiento.h"
#include "vistas/Entorno.h"

namespace EntornoSetup {

Instalador& instalador(const Entorno& entorno)
{
    return entorno.instalador ? *entorno.instalador : Instalador::shared();
}

InstaladorReconocimiento& reconocimiento(const Entorno& entorno)
{
    return entorno.reconocimiento ? *entorno.reconocimiento : InstaladorReconocimiento::shared();
}

}
