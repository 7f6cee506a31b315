// The setup assistant's step change as the user sees it: "Comenzar" and
// "Atrás" in turn between the welcome and the agents steps, in a visible
// window (offscreen), each change followed by its fade to rest. Reports
// the longest change (the click, the new step built and laid out, the
// first frame) and the longest frame of the fades that follow (the
// longest single turn of the event loop), in the GUI thread's CPU time.
#include "comun/ConfiguracionPrueba.h"
#include "onboarding/OnboardingView.h"
#include "onboarding/Stepper.h"
#include "vistas/Fundido.h"
#include "vistas/Iconos.h"

#include <QApplication>
#include <QPushButton>
#include <QScrollArea>

#include <benchmark/benchmark.h>

#include <ctime>

namespace {

// The GUI thread's own time, which a busy machine's other work does not
// add to.
double msHilo()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

void cambioDePaso(benchmark::State& estado)
{
    ConfiguracionPrueba c;
    c.abrirConfiguracion();
    OnboardingView v(c.entorno());
    v.resize(760, 600);
    v.show();
    if (!QTest::qWaitForWindowExposed(&v)) {
        estado.SkipWithError("la ventana no apareció");
        return;
    }
    auto* contenido = v.findChild<QScrollArea*>(QStringLiteral("contenidoPaso"));
    double peor = 0;
    double peorCambio = 0;
    qint64 lentos = 0;
    for (auto _ : estado) {
        QPushButton* boton = v.paso() == PasoConfig::bienvenida ? v.primario() : v.atras();
        double antes = msHilo();
        boton->click();
        QCoreApplication::processEvents();
        peorCambio = std::max(peorCambio, msHilo() - antes);
        // The fade, frame by frame, to rest.
        while (Fundido::encima(contenido) || v.stepper()->avance() < 1) {
            antes = msHilo();
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            const double ms = msHilo() - antes;
            // A turn that painted nothing is waiting, not a frame.
            if (ms > 0.05) {
                peor = std::max(peor, ms);
                lentos += ms > 16 ? 1 : 0;
            }
        }
    }
    estado.counters["cambio_ms"] = peorCambio;
    estado.counters["peor_cuadro_ms"] = peor;
    estado.counters["cuadros_de_mas_de_16ms"] = double(lentos);
}
BENCHMARK(cambioDePaso)->Iterations(20)->Unit(benchmark::kMillisecond)->UseRealTime();

}

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Iconos::prepararTema();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
