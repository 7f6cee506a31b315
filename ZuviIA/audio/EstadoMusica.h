#pragma once

#include <QtGlobal>

#include <optional>

// The room's background-music state judged over time, not reading by
// reading: quiet music reads as music only now and then, so one musical
// reading turns the state on and it holds until none has been musical for
// a few seconds.
class EstadoMusica {
public:
    // A reading above this hears music.
    static constexpr double umbral = 0.4;
    static constexpr qint64 msSostenida = 5000;

    // One reading at `ms` on the monotonic clock; the state after it.
    bool leer(qint64 ms, double musica);
    bool hay() const { return hay_; }

private:
    std::optional<qint64> ultimaMusical_;
    bool hay_ = false;
};
