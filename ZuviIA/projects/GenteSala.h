#pragma once

#include "core/Modelos.h"

#include <QUuid>

#include <functional>
#include <optional>
#include <vector>

// The people the room serves: who said the utterance being handled, and
// the earlier project offered to the person who just gave their name.
struct GenteSala {
    // Enrols a person's voice print; the answer is not used.
    std::function<void(const QUuid& persona, const std::vector<float>& audio)> registrarHuella;

    std::optional<Perfil> hablante;
    std::optional<QUuid> proyectoParaSeguir;

    void huella(const QUuid& persona, const std::vector<float>& audio) const;
    // Whom an acknowledgement names: the person who asked, else the active
    // one; nobody in a meeting.
    std::optional<Perfil> aQuienNombrar(bool reunion, const std::optional<Perfil>& activo) const;
};
