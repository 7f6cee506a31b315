#pragma once

#include <QtGlobal>

#include <optional>

// The room's background-music state judged over time, not reading by
// reading: quiet music reads as music only now and then, so one musical
// reading turns the state on and it holds until none has been musical for
// a few seconds. Between its loud moments music that plays on still reads
// as some music (a voice alone reads as none), and such soft readings hold
// the state on longer, so the same music playing never flips it.
class EstadoMusica {
public:
    // A reading above this hears music.
    static constexpr double umbral = 0.4;
    static constexpr qint64 msSostenida = 5000;
    // A reading above this, below `umbral`, still hears some music: while
    // they keep coming, the state holds up to msSostenidaTenue after the
    // last musical one.
    static constexpr double umbralTenue = 0.2;
    static constexpr qint64 msSostenidaTenue = 20000;

    // One reading at `ms` on the monotonic clock; the state after it.
    bool leer(qint64 ms, double musica);
    bool hay() const { return hay_; }

private:
    std::optional<qint64> ultimaMusical_;
    std::optional<qint64> ultimaTenue_;
    bool hay_ = false;
};
