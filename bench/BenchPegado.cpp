// Pasting into the main window's text field, shown offscreen at the
// window's width, up to the field's next paint: a short text, 100,000
// characters on one line (the most an instruction may hold, taken and laid
// out) and a megabyte on one line (refused before the field takes it).
// Each iteration starts from an empty field.
#include "ventana/CampoTexto.h"

#include <QApplication>
#include <QClipboard>

#include <benchmark/benchmark.h>

namespace {

void pegar(benchmark::State& estado, qsizetype largo)
{
    int rechazos = 0;
    CampoTexto campo([] {}, [&](const QString&) { ++rechazos; });
    campo.resize(720, 60);
    campo.show();
    QApplication::clipboard()->setText(QString(largo, u'x'));
    QApplication::processEvents();
    for (auto _ : estado) {
        estado.PauseTiming();
        campo.clear();
        QApplication::processEvents();
        estado.ResumeTiming();
        campo.paste();
        campo.repaint();
        QApplication::processEvents();
    }
    estado.counters["rechazos"] = double(rechazos) / double(estado.iterations());
}

void BM_PegarCorto(benchmark::State& estado) { pegar(estado, 100); }
void BM_PegarLimiteUnaLinea(benchmark::State& estado) { pegar(estado, 100000); }
void BM_PegarMegaUnaLinea(benchmark::State& estado) { pegar(estado, 1 << 20); }

}

BENCHMARK(BM_PegarCorto)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PegarLimiteUnaLinea)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PegarMegaUnaLinea)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
