#pragma once

#include "projects/FaseDialogo.h"

#include <QUuid>

#include <optional>

// A meeting's introductions: the conversation whose people introduce
// themselves.
class ReunionSala {
public:
    // The introductions of `reunion` begin (none: of no conversation).
    void empezarPresentaciones(const std::optional<QUuid>& reunion) { enPresentaciones_ = reunion; }

    // The question left open when `aplicada` becomes the conversation: the
    // meeting applied again keeps its introductions, another ends them.
    FaseDialogo faseAlAplicar(FaseDialogo fase, const QUuid& aplicada) const;

private:
    std::optional<QUuid> enPresentaciones_;
};
