#pragma once

#include "core/Modelos.h"

#include <QUuid>

#include <functional>
#include <optional>
#include <vector>

// The people the room serves: who said the utterance being handled, the
// earlier project offered to the person who just gave their name, and
// their voice prints.
class GenteSala {
public:
    using RegistrarHuella = std::function<void(const QUuid& persona, const std::vector<float>& audio)>;

    // `registrarHuella` enrols a person's voice print; the answer is not
    // used. Empty enrols nothing.
    explicit GenteSala(RegistrarHuella registrarHuella = {}) : registrarHuella_(std::move(registrarHuella)) {}

    const std::optional<Perfil>& hablante() const { return hablante_; }
    // The utterance handled now was said by `persona` (none: unknown).
    void setHablante(const std::optional<Perfil>& persona) { hablante_ = persona; }
    // The minutes' author of what the speaker said.
    std::optional<QString> autor() const;
    // Whom an acknowledgement names: the person who asked, else the active
    // one; nobody in a meeting.
    std::optional<Perfil> aQuienNombrar(bool reunion, const std::optional<Perfil>& activo) const;

    const std::optional<QUuid>& proyectoParaSeguir() const { return proyectoParaSeguir_; }
    void ofrecerProyecto(const QUuid& conversacion) { proyectoParaSeguir_ = conversacion; }

    void huella(const QUuid& persona, const std::vector<float>& audio) const;
    // The voice of a name just taken is enrolled for the active person,
    // when there is one and the audio is long enough for a print.
    bool huellaActiva(const std::optional<Perfil>& activo, const std::vector<float>& audio) const;

private:
    RegistrarHuella registrarHuella_;
    std::optional<Perfil> hablante_;
    std::optional<QUuid> proyectoParaSeguir_;
};
