// The watchdog's look at an agent's process tree, made on the GUI thread
// every ten seconds: every process's stat read, the tree's io, and the
// kernel's list of TCP sockets. It must stay well under a frame (16 ms)
// on a machine with hundreds of processes.
#include "plataforma/VidaHijo.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

static void BM_ArbolPropio(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(VidaHijo::arbol(::getpid()));
}
BENCHMARK(BM_ArbolPropio)->Unit(benchmark::kMillisecond);

// From init: the whole machine is one tree, the worst case.
static void BM_ArbolEntero(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(VidaHijo::arbol(1));
    state.counters["procesos"] = double(VidaHijo::arbol(1).size());
}
BENCHMARK(BM_ArbolEntero)->Unit(benchmark::kMillisecond);

// With one loopback connection of its own, so the kernel's list is read.
static void BM_DatosDeSockets(benchmark::State& state)
{
    const int servidor = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in direccion{};
    direccion.sin_family = AF_INET;
    direccion.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t largo = sizeof direccion;
    ::bind(servidor, reinterpret_cast<sockaddr*>(&direccion), sizeof direccion);
    ::listen(servidor, 1);
    ::getsockname(servidor, reinterpret_cast<sockaddr*>(&direccion), &largo);
    const int cliente = ::socket(AF_INET, SOCK_STREAM, 0);
    ::connect(cliente, reinterpret_cast<sockaddr*>(&direccion), sizeof direccion);
    const QList<pid_t> propios{::getpid()};
    for (auto _ : state)
        benchmark::DoNotOptimize(VidaHijo::msDesdeDatos(propios));
    state.counters["visto"] = VidaHijo::msDesdeDatos(propios).has_value() ? 1 : 0;
    ::close(cliente);
    ::close(servidor);
}
BENCHMARK(BM_DatosDeSockets)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
