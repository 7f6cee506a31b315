// Preloaded into a running zuviia (LD_PRELOAD) by bench_respuesta_real: the
// main thread's event-loop turns, the time between the main loop's poll()
// returning and the next poll() it makes. Each turn over 50 ms (or
// ZUVI_VUELTAS_MS) is appended
// to the file named in ZUVI_VUELTAS as "<end, monotonic s> <ms>". Only polls
// made from GLib count: a wait inside a turn (an X reply) is part of it.
#include <dlfcn.h>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

using Poll = int (*)(pollfd*, nfds_t, int);

double ahora()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// The main thread's few call sites are looked up once each: dladdr on
// every poll would be most of what this measures.
bool desdeGlib(void* retorno)
{
    static void* base = [] {
        Dl_info info{};
        void* simbolo = dlsym(RTLD_DEFAULT, "g_main_context_iteration");
        return simbolo && dladdr(simbolo, &info) ? info.dli_fbase : nullptr;
    }();
    static void* vistos[16];
    static bool deGlib[16];
    static int cuantos = 0;
    for (int i = 0; i < cuantos; ++i)
        if (vistos[i] == retorno)
            return deGlib[i];
    Dl_info info{};
    const bool es = base && dladdr(retorno, &info) && info.dli_fbase == base;
    if (cuantos < 16) {
        vistos[cuantos] = retorno;
        deGlib[cuantos++] = es;
    }
    return es;
}

double salida = 0; // when the last poll returned; 0 before the first

}

extern "C" int poll(pollfd* fds, nfds_t n, int espera)
{
    static const Poll real = reinterpret_cast<Poll>(dlsym(RTLD_NEXT, "poll"));
    const bool principal = syscall(SYS_gettid) == getpid();
    if (!principal || !desdeGlib(__builtin_return_address(0)))
        return real(fds, n, espera);
    const double entrada = ahora();
    static const double umbral = std::getenv("ZUVI_VUELTAS_MS") ? std::atof(std::getenv("ZUVI_VUELTAS_MS")) / 1000
                                                                : 0.050;
    if (salida > 0 && entrada - salida > umbral) {
        if (const char* ruta = std::getenv("ZUVI_VUELTAS")) {
            if (FILE* f = std::fopen(ruta, "a")) {
                std::fprintf(f, "%.6f %.3f\n", entrada, (entrada - salida) * 1000);
                std::fclose(f);
            }
        }
    }
    const int r = real(fds, n, espera);
    salida = ahora();
    return r;
}
