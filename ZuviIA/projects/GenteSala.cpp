#include "projects/GenteSala.h"

#include "audio/VozNeural.h"

std::optional<QString> GenteSala::autor() const
{
    return hablante_ ? std::optional<QString>(hablante_->nombre) : std::nullopt;
}

std::optional<Perfil> GenteSala::aQuienNombrar(bool reunion, const std::optional<Perfil>& activo) const
{
    if (reunion)
        return std::nullopt;
    return hablante_ ? hablante_ : activo;
}

void GenteSala::huella(const QUuid& persona, const std::vector<float>& audio) const
{
    if (registrarHuella_)
        registrarHuella_(persona, audio);
}

bool GenteSala::huellaActiva(const std::optional<Perfil>& activo, const std::vector<float>& audio) const
{
    if (!activo || audio.size() < size_t(VozNeural::minimoMuestrasHuella))
        return false;
    huella(activo->id, audio);
    return true;
}
