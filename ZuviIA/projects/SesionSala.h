#pragma once

#include "plataforma/Reconocedor.h"

#include <QtGlobal>

#include <functional>

// The room's listening session: its number, the wake listener's pause and
// the count of openings a farewell looks at.
struct SesionSala {
    using AlPermisos = std::function<void(bool microfono, bool voz, FaltaReconocimiento falta)>;

    // The wake-phrase listener: one pause raised (and the listener
    // stopped), one pause given back.
    std::function<void()> pausarEscucha;
    std::function<void()> reanudarEscucha;
    // Answers later, on the GUI thread; empty grants everything.
    std::function<void(AlPermisos)> pedirPermisos;

    // Every session gets a number: work of an ended one is dropped.
    quint64 numero = 0;
    // Bumped by each opening: a farewell acts only when none came after it.
    quint64 aperturas = 0;

    // The listener's pause is taken once and given back once, however many
    // times the room starts and stops.
    void tomarPausa();
    void devolverPausa();
    bool pausaTomada() const { return pausaTomada_; }

private:
    bool pausaTomada_ = false;
};
