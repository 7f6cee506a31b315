// How soon a reading aloud is heard: from the request to the first sample
// of speech handed to the sound server, for the first reading on a new
// player and for a later one, 200 ms or 1 s after the one before it was
// heard (by then the output has gone quiet),
// with a producer that gives the whole text at once (the system voice)
// and one that streams a little slower than it plays (the natural voice).
// Each reading is 3 s of speech; the player runs on a sound server of the
// program's own, so nothing else shares it.
#include "comun/ServidorPulsePropio.h"
#include "comun/TonoPrueba.h"
#include "plataforma/Reproductor.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>

#include <benchmark/benchmark.h>

namespace {

enum Lectura { primera, siguiente, trasUnSegundo };
enum Productor { deUnaVez, enTrozos };

constexpr size_t trozo = Reproductor::frecuencia / 10; // 100 ms
constexpr size_t total = Reproductor::frecuencia * 3;

struct Medida {
    std::atomic<bool> esperando = false;
    std::atomic<qint64> primera = -1;
    QElapsedTimer reloj;
};

// One reading: stops what was playing, hands the speech over as the
// producer does, and waits until it has been heard.
bool leer(Reproductor& r, Medida& m, Productor productor)
{
    r.detener();
    m.primera = -1;
    m.reloj.start();
    m.esperando = true;
    std::atomic<bool> oido = false;
    std::thread hilo([&] {
        using namespace std::chrono;
        const auto inicio = steady_clock::now();
        for (size_t i = 0; i < total; i += trozo) {
            // The natural voice: its first piece after 50 ms, then pieces
            // at 0.9 times the speed they play at.
            if (productor == enTrozos)
                std::this_thread::sleep_until(inicio + milliseconds(50)
                                              + duration<double>(0.1 / 0.9 * double(i / trozo)));
            r.programar(TonoPrueba::seno(i, trozo));
        }
        r.programarFin([&](bool) { oido = true; });
    });
    QElapsedTimer espera;
    espera.start();
    while (!oido && espera.elapsed() < 15000)
        QTest::qWait(5);
    hilo.join();
    return oido && m.primera >= 0;
}

void primeraMuestra(benchmark::State& estado)
{
    const auto lectura = Lectura(estado.range(0));
    const auto productor = Productor(estado.range(1));
    Medida m;
    std::vector<double> tiempos;
    for (auto _ : estado) {
        auto r = Reproductor::crear();
        r->preparar(QString("zuvi_altavoz"));
        auto obs = r->observarSalida([&](const float* s, size_t n) {
            if (m.esperando && std::any_of(s, s + n, [](float x) { return std::abs(x) > 1e-4f; })) {
                m.primera = m.reloj.nsecsElapsed();
                m.esperando = false;
            }
        });
        if (lectura != primera) {
            if (!leer(*r, m, productor)) {
                estado.SkipWithError("la primera lectura no se oyó");
                return;
            }
            QTest::qWait(lectura == siguiente ? 200 : 1000);
        }
        if (!leer(*r, m, productor)) {
            estado.SkipWithError("la lectura no se oyó");
            return;
        }
        estado.SetIterationTime(double(m.primera.load()) / 1e9);
        tiempos.push_back(double(m.primera.load()) / 1e6);
    }
    std::sort(tiempos.begin(), tiempos.end());
    if (!tiempos.empty()) {
        estado.counters["mediana_ms"] = tiempos[tiempos.size() / 2];
        estado.counters["max_ms"] = tiempos.back();
    }
}
BENCHMARK(primeraMuestra)
    ->ArgNames({"lectura", "productor"})
    ->ArgsProduct({{primera, siguiente, trasUnSegundo}, {deUnaVez, enTrozos}})
    ->Iterations(10)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ServidorPulsePropio servidor;
    if (!servidor.arrancar()) {
        std::fprintf(stderr, "no arrancó el servidor de sonido propio\n");
        return 1;
    }
    servidor.usarEnEsteProceso();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
