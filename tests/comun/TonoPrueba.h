#pragma once

#include "plataforma/Reproductor.h"

#include <cmath>
#include <numbers>
#include <vector>

// A steady 300 Hz tone cut into pieces, as a producer hands speech over,
// and how loud each stretch of a recording of it is.
namespace TonoPrueba {

inline std::vector<float> seno(size_t desde, size_t n)
{
    std::vector<float> m(n);
    for (size_t i = 0; i < n; ++i)
        m[i] = 0.3f * float(std::sin(2 * std::numbers::pi * 300 * double(desde + i) / Reproductor::frecuencia));
    return m;
}

// RMS of each 10 ms window, oldest first.
inline std::vector<float> niveles(const std::vector<float>& m)
{
    constexpr size_t ventana = Reproductor::frecuencia / 100;
    std::vector<float> rms;
    for (size_t i = 0; i + ventana <= m.size(); i += ventana) {
        double s = 0;
        for (size_t j = i; j < i + ventana; ++j)
            s += double(m[j]) * m[j];
        rms.push_back(float(std::sqrt(s / ventana)));
    }
    return rms;
}

}
