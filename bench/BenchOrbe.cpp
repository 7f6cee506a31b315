// One whole frame of the room's orb composed into a picture as the
// window's would be, at 1 and 2 pixels per point: quiet listening, a loud
// voice (halos at their widest), speaking, and working (with its arc).
// The time moves by a frame between frames, so each is drawn in full.
// Back to back, or 16 ms apart as in the room, where the processor's cache
// has gone to other work by the next frame (the time shown is the thread's
// own, the pause left out).
#include "sala/Orbe.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

namespace {

using E = EstadoSala::Estado;

struct Caso {
    E estado;
    float nivel;
};

const Caso casos[] = {{E::escuchando, 0.1f}, {E::escuchando, 0.9f}, {E::hablando, 0}, {E::trabajando, 0}};

void cuadroOrbe(benchmark::State& estado)
{
    const Caso caso = casos[estado.range(0)];
    const int dpr = int(estado.range(1));
    const std::chrono::milliseconds pausa(estado.range(2));
    Orbe orbe;
    QImage imagen(orbe.size() * dpr, QImage::Format_RGB32);
    imagen.setDevicePixelRatio(dpr);
    imagen.fill(Qt::black);
    double t = 10;
    for (auto _ : estado) {
        t += 1.0 / 60;
        orbe.fijar(caso.estado, caso.nivel, t);
        QPainter p(&imagen);
        orbe.render(&p);
        p.end();
        benchmark::DoNotOptimize(imagen.constBits());
        if (pausa.count() > 0) {
            estado.PauseTiming();
            std::this_thread::sleep_for(pausa);
            estado.ResumeTiming();
        }
    }
}

}

BENCHMARK(cuadroOrbe)
    ->ArgNames({"caso", "dpr", "pausa"})
    ->ArgsProduct({{0, 1, 2, 3}, {1, 2}, {0, 16}})
    ->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
