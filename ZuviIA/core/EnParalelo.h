#pragma once

#include <QtGlobal>

#include <algorithm>
#include <exception>
#include <thread>
#include <vector>

namespace EnParalelo {

// Runs hacer(i) for every i below n, spread over a few threads for a big
// store (a load, once per process); the first exception thrown is
// rethrown here.
template <typename F>
void paraCada(qsizetype n, F hacer)
{
    const qsizetype hilos = std::min<qsizetype>({std::max(1u, std::thread::hardware_concurrency()), 8, n / 64});
    if (hilos <= 1) {
        for (qsizetype i = 0; i < n; ++i)
            hacer(i);
        return;
    }
    std::vector<std::exception_ptr> errores(static_cast<size_t>(hilos));
    std::vector<std::thread> trabajadores;
    for (qsizetype h = 0; h < hilos; ++h)
        trabajadores.emplace_back([&, h] {
            try {
                for (qsizetype i = h; i < n; i += hilos)
                    hacer(i);
            } catch (...) {
                errores[static_cast<size_t>(h)] = std::current_exception();
            }
        });
    for (auto& t : trabajadores)
        t.join();
    for (const auto& e : errores)
        if (e)
            std::rethrow_exception(e);
}

}
