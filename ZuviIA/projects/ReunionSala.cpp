#include "projects/ReunionSala.h"

FaseDialogo ReunionSala::faseAlAplicar(FaseDialogo fase, const QUuid& aplicada) const
{
    if (fase == FaseDialogo::enPresentaciones && enPresentaciones_ != aplicada)
        return FaseDialogo::libre;
    return fase;
}
