#include "projects/ReunionSala.h"

FaseDialogo ReunionSala::faseAlAplicar(FaseDialogo fase, const QUuid& aplicada) const
{
    if (fase == FaseDialogo::enPresentaciones && enPresentaciones != aplicada)
        return FaseDialogo::libre;
    return fase;
}
