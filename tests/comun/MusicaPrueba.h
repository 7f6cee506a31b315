#pragma once

#include <cmath>
#include <random>
#include <vector>

// Quiet chords on a kick drum and a hi-hat, at 100 beats a minute, as mono
// float at `frecuencia`: what the classifier must read as music.
inline std::vector<float> acordesConBateria(double segundos, int frecuencia = 48000)
{
    std::mt19937 g(3);
    std::normal_distribution<float> ruido(0, 1);
    const double acordes[][3] = {{220.0, 277.18, 329.63}, {196.0, 246.94, 293.66}, {174.61, 220.0, 261.63}};
    std::vector<float> v(size_t(segundos * frecuencia));
    for (size_t i = 0; i < v.size(); ++i) {
        const double t = double(i) / frecuencia;
        const double pulso = std::fmod(t, 0.6);
        const double medio = std::fmod(t + 0.3, 0.6);
        double s = 0;
        for (double hz : acordes[size_t(t / 2.4) % 3])
            s += std::sin(2 * M_PI * hz * t);
        const double bombo = 0.12 * std::exp(-pulso * 25) * std::sin(2 * M_PI * 55 * pulso);
        const double platillo = medio < 0.05 ? 0.02 * std::exp(-medio * 60) * ruido(g) : 0;
        v[i] = float(0.015 * s + bombo + platillo);
    }
    return v;
}
