// The whole zuviia process listening, as a user has it: its CPU time and
// its threads' wakeups over 10 s (ZUVI_BENCH_SEGUNDOS) from /proc, in the full-screen room once it
// has greeted and been told who is there, with a voice going on in the
// room or with the room quiet, and in its window with the room quiet or
// with a voice going on.
// Its own sound server, bus and home with the scripted recognizer; on the
// X display when DISPLAY is set (run under xvfb-run and
// tools/servicios-prueba.sh). ZUVI_BENCH_EJECUTABLE measures another build.
// Also the threads' wakeups a second, in all and those of Qt's thread
// pool, and on stderr with their CPU by thread name.
#include "CpuProceso.h"
#include "SalaReal.h"

#include <QThread>

#include <cstdio>

#include <benchmark/benchmark.h>

namespace {

enum Caso { salaConVoz, salaCallada, ventanaCallada, ventanaConVoz };

const QString vozDeFondo = QStringLiteral("y luego el botón de la portada debería ser un poco más grande");

bool enVentana(Caso caso) { return caso == ventanaCallada || caso == ventanaConVoz; }

// Up to the moment the measure starts; false with the reason in `fallo`.
bool preparar(SalaReal& sala, Caso caso)
{
    if (!sala.arrancar())
        return false;
    if (enVentana(caso)) {
        if (!sala.esperarRegistro(QStringLiteral("Modo proyectos: motor en marcha")))
            return false;
        if (caso == ventanaConVoz)
            sala.hablarSinFin(vozDeFondo);
        return true;
    }
    // The greeting, then who is there, each answered once the room is quiet.
    for (const QString& dicho : {QStringLiteral("individual"), QStringLiteral("me llamo Ana")}) {
        if (!sala.esperarQueHableYCalle())
            return false;
        sala.decir(dicho);
    }
    if (!sala.esperarQueHableYCalle())
        return false;
    if (caso == salaConVoz)
        sala.hablarSinFin(vozDeFondo);
    return true;
}

void cpuEscuchando(benchmark::State& estado)
{
    const auto caso = Caso(estado.range(0));
    const int segundos = qEnvironmentVariableIntValue("ZUVI_BENCH_SEGUNDOS") > 0
                             ? qEnvironmentVariableIntValue("ZUVI_BENCH_SEGUNDOS")
                             : 10;
    for (auto _ : estado) {
        SalaReal sala({QStringLiteral("individual"), QStringLiteral("me llamo ana")});
        if (enVentana(caso))
            sala.opciones.clear();
        if (qEnvironmentVariableIsSet("DISPLAY"))
            sala.plataforma = QStringLiteral("xcb");
        if (qEnvironmentVariableIsSet("ZUVI_BENCH_EJECUTABLE"))
            sala.ejecutable = qEnvironmentVariable("ZUVI_BENCH_EJECUTABLE");
        if (!preparar(sala, caso)) {
            estado.SkipWithError(sala.fallo.isEmpty() ? "la sala no llegó a escuchar" : sala.fallo.constData());
            return;
        }
        // What follows the last answer (its sounds, its save) settles
        // first; in the window, the launch's work too, up to the first
        // check for updates 15 s after the start.
        QThread::sleep(enVentana(caso) ? 16 : 2);
        const double antes = segundosCpu(sala.pid());
        const QMap<QString, UsoHilo> hilosAntes = usoPorHilo(sala.pid());
        QThread::sleep(static_cast<unsigned long>(segundos));
        const double despues = segundosCpu(sala.pid());
        const QMap<QString, UsoHilo> hilosDespues = usoPorHilo(sala.pid());
        if (!sala.vivo()) {
            estado.SkipWithError("zuviia terminó");
            return;
        }
        estado.counters["cpu_%"] = 100.0 * (despues - antes) / segundos;
        qint64 total = 0;
        qint64 pool = 0;
        for (auto h = hilosDespues.cbegin(); h != hilosDespues.cend(); ++h) {
            const qint64 n = h->cambios - hilosAntes.value(h.key()).cambios;
            total += n;
            if (h.key().startsWith(QStringLiteral("Thread (pooled)")))
                pool += n;
            std::fprintf(stderr, "  %-16s %7.1f despertares/s %5.2f %% de un núcleo\n", qPrintable(h.key()),
                         double(n) / segundos, 100.0 * (h->cpu - hilosAntes.value(h.key()).cpu) / segundos);
        }
        estado.counters["despertares/s"] = double(total) / segundos;
        estado.counters["despertares_pool/s"] = double(pool) / segundos;
    }
}
BENCHMARK(cpuEscuchando)
    ->ArgName("caso")
    ->Arg(salaConVoz)
    ->Arg(salaCallada)
    ->Arg(ventanaCallada)
    ->Arg(ventanaConVoz)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}
