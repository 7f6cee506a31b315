#pragma once

#include "projects/FaseDialogo.h"

#include <QUuid>

#include <optional>

// A meeting's introductions: the conversation whose people introduce
// themselves.
struct ReunionSala {
    std::optional<QUuid> enPresentaciones;

    // The question left open when `aplicada` becomes the conversation: the
    // meeting applied again keeps its introductions, another ends them.
    FaseDialogo faseAlAplicar(FaseDialogo fase, const QUuid& aplicada) const;
};
