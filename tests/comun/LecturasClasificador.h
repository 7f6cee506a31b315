#pragma once

#include "plataforma/ClasificadorSonido.h"

#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

// The real classifier's readings of a sound, in order: (music, speech) per
// analysis window, one every half window.
namespace LecturasClasificador {

// In batches (`enLotes`), every block but the last may wait.
inline std::vector<std::pair<double, double>> leer(const std::vector<float>& audio, int frecuencia,
                                                   bool enLotes = false)
{
    auto c = ClasificadorSonido::crear();
    std::mutex m;
    std::vector<std::pair<double, double>> r;
    if (!c->preparar(frecuencia, 1, [&](double musica, double habla) {
            std::lock_guard g(m);
            r.emplace_back(musica, habla);
        }))
        return r;
    int64_t posicion = 0;
    for (size_t i = 0; i + 1024 <= audio.size(); i += 1024) {
        auto b = std::make_shared<BloqueAudio>();
        b->frecuencia = frecuencia;
        b->muestras.assign(audio.begin() + std::ptrdiff_t(i), audio.begin() + std::ptrdiff_t(i + 1024));
        c->analizar(b, posicion, enLotes && i + 2048 <= audio.size());
        posicion += 1024;
        // Faster than capture, slow enough for the worker's queue.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const auto esperadas = size_t(double(audio.size()) / frecuencia / (ClasificadorSonido::segundosVentana / 2)) - 2;
    for (int i = 0; i < 1000 &&
                    [&] {
                        std::lock_guard g(m);
                        return r.size() < esperadas;
                    }();
         ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::lock_guard g(m);
    return r;
}

} // namespace LecturasClasificador
