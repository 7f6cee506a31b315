#include "projects/RutaSala.h"

void RutaSala::olvidarNombre()
{
    if (fase == FaseDialogo::esperandoNombre)
        fase = FaseDialogo::libre;
}
