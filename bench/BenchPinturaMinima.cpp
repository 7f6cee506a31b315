// What the window system alone costs a process that redraws a square of the
// orb's size in a window of the room's, with nothing drawn but a colour:
// the floor under bench_sala_real's figures. This process's CPU over 10 s
// (ZUVI_BENCH_SEGUNDOS), at a frame every 16 ms and every 33 ms, and for
// a square of the window's microphone button's size every 16 ms. Run under
// xvfb-run, as bench_sala_real is.
#include "CpuProceso.h"

#include "sala/Orbe.h"

#include <QApplication>
#include <QEventLoop>
#include <QPainter>
#include <QTimer>
#include <QWidget>

#include <cmath>

#include <benchmark/benchmark.h>

namespace {

class Cuadrado : public QWidget {
public:
    explicit Cuadrado(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent); }
    int cuadros = 0;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(20, 40, 60 + cuadros % 100));
        ++cuadros;
    }
};

void cpuPintando(benchmark::State& estado)
{
    const int segundos = qEnvironmentVariableIntValue("ZUVI_BENCH_SEGUNDOS") > 0
                             ? qEnvironmentVariableIntValue("ZUVI_BENCH_SEGUNDOS")
                             : 10;
    for (auto _ : estado) {
        QWidget ventana;
        ventana.resize(1000, 700);
        auto* cuadrado = new Cuadrado(&ventana);
        // 0 for the orb's side.
        const int lado = estado.range(1) ? int(estado.range(1)) : Orbe().sizeHint().width();
        cuadrado->setGeometry(QRect(280, 60, lado, lado));
        ventana.show();
        QTimer reloj;
        reloj.setTimerType(Qt::PreciseTimer);
        QObject::connect(&reloj, &QTimer::timeout, cuadrado, qOverload<>(&QWidget::update));
        reloj.start(int(estado.range(0)));
        const auto esperar = [](int ms) {
            QEventLoop lazo;
            QTimer::singleShot(ms, &lazo, &QEventLoop::quit);
            lazo.exec();
        };
        esperar(2000);
        const double antes = segundosCpu(QCoreApplication::applicationPid());
        const int cuadrosAntes = cuadrado->cuadros;
        esperar(segundos * 1000);
        const double despues = segundosCpu(QCoreApplication::applicationPid());
        estado.counters["cpu_%"] = 100.0 * (despues - antes) / segundos;
        estado.counters["cuadros/s"] = double(cuadrado->cuadros - cuadrosAntes) / segundos;
    }
}
// The window's microphone button: 104 points and the margin its ring swells into.
const int ladoBoton = int(std::ceil(104 * 1.6));
BENCHMARK(cpuPintando)
    ->ArgNames({"ms", "lado"})
    ->Args({16, 0})
    ->Args({33, 0})
    ->Args({16, ladoBoton})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
