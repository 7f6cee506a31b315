#include "projects/GenteSala.h"

void GenteSala::huella(const QUuid& persona, const std::vector<float>& audio) const
{
    if (registrarHuella)
        registrarHuella(persona, audio);
}

std::optional<Perfil> GenteSala::aQuienNombrar(bool reunion, const std::optional<Perfil>& activo) const
{
    if (reunion)
        return std::nullopt;
    return hablante ? hablante : activo;
}
