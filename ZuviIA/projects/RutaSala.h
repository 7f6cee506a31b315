#pragma once

#include "projects/FaseDialogo.h"

#include <QDateTime>

// Routing state: the question the room has open and the window opened by
// its name said alone.
struct RutaSala {
    // Every change of the question open is one assignment of `fase`.
    FaseDialogo fase = FaseDialogo::libre;

    // "Zuvi" said alone opens a window for the request that follows.
    void abrirLlamada(const QDateTime& ahora) { llamadaHasta_ = ahora.addSecs(8); }
    void cerrarLlamada() { llamadaHasta_ = QDateTime::fromMSecsSinceEpoch(0); }
    // The window is for the request that starts in it, however long it
    // takes to say.
    bool enLlamada(const QDateTime& inicio) const { return llamadaHasta_.isValid() && inicio < llamadaHasta_; }

    // A name is asked no longer: the room stops waiting for one.
    void olvidarNombre();

private:
    QDateTime llamadaHasta_ = QDateTime::fromMSecsSinceEpoch(0);
};
