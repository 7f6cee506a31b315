#pragma once

#include <pulse/pulseaudio.h>

#include <chrono>

namespace EsperaPulse {

// With the threaded loop's lock held: waits for `condicion` at most
// `limite`; false when the limit came first. A timer on the loop itself
// wakes the wait, so a server that never answers cannot hold it.
template <typename F>
bool hasta(pa_threaded_mainloop* lazo, F condicion, std::chrono::microseconds limite)
{
    if (condicion())
        return true;
    struct Alarma {
        pa_threaded_mainloop* lazo;
        bool vencida = false;
    } alarma{lazo};
    pa_mainloop_api* api = pa_threaded_mainloop_get_api(lazo);
    timeval fin{};
    pa_gettimeofday(&fin);
    pa_timeval_add(&fin, pa_usec_t(limite.count()));
    pa_time_event* evento = api->time_new(
        api, &fin,
        [](pa_mainloop_api*, pa_time_event*, const timeval*, void* datos) {
            auto* a = static_cast<Alarma*>(datos);
            a->vencida = true;
            pa_threaded_mainloop_signal(a->lazo, 0);
        },
        &alarma);
    while (!condicion() && !alarma.vencida)
        pa_threaded_mainloop_wait(lazo);
    api->time_free(evento);
    return condicion();
}

}
