// What keeping a streaming answer safe costs while it comes in, against a
// store of 10 or 2,000 conversations of 50 messages: one fragment that
// triggers the once-a-second write of the answer's own file, timed to the
// moment that file is on disk. The whole store is never written here.
#include "AlmacenPrueba.h"
#include "comun/RelojFalso.h"

#include <QElapsedTimer>

#include <benchmark/benchmark.h>

namespace {

void escribirRespuestaEnCurso(benchmark::State& estado)
{
    const int cuantas = int(estado.range(0));
    const Hogar hogar(cuantas);
    RelojFalso reloj;
    Almacen almacen(reloj, *hogar.perfiles, hogar.datos);
    almacen.esperarGuardado();
    const Conversacion c = almacen.conversaciones().at(almacen.conversaciones().size() / 2);
    const QUuid mensaje = c.mensajes.last().id;
    const qint64 tamanoAntes = hogar.tamano();
    for (auto _ : estado) {
        // A second later, as the throttle wants it: every fragment writes.
        reloj.avanzar(std::chrono::seconds(1));
        QElapsedTimer medida;
        medida.start();
        almacen.anexarTexto(c.id, mensaje, QStringLiteral("una palabra más de la respuesta "), false);
        almacen.esperarGuardado();
        estado.SetIterationTime(double(medida.nsecsElapsed()) / 1e9);
    }
    estado.counters["bytesAlmacen"] = static_cast<double>(tamanoAntes);
    if (hogar.tamano() != tamanoAntes)
        estado.SkipWithError("el almacén se reescribió");
}
BENCHMARK(escribirRespuestaEnCurso)
    ->Arg(10)
    ->Arg(2000)
    ->Unit(benchmark::kMicrosecond)
    ->UseManualTime()
    ->Iterations(200);

}
