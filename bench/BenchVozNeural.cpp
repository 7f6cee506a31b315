// From the "/hablar" request to the first audio buffer at the client, and
// the real-time factor of a whole ten-word sentence, against the real
// voice service started by the real client in a temporary home: with the
// basic voice (espeak-ng), and with the neural paths over the stand-ins of
// their packages (tools/sustitutos_voz): whole sentences (qwen-tts, the
// CPU) and chunks on a GPU (faster-qwen3-tts). The stand-ins take a set
// time per codec step (80 ms of audio), the argument in ms, and 20 ms
// before the first: so the figures show what the service's own work and
// its cutting add to a model of that speed, not the model.
#include "audio/VozNeural.h"
#include "comun/ModelosVozPrueba.h"
#include "plataforma/Ajustes.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>

namespace {

const QString frase = QStringLiteral("Hola, esta es una frase de prueba con diez palabras en total.");

struct Servicio {
    QTemporaryDir hogar;
    std::unique_ptr<Ajustes> ajustes;
    std::unique_ptr<VozNeural> voz;

    explicit Servicio(bool natural, bool gpu, int pasoMs)
    {
        qputenv("SUSTITUTO_CUDA", gpu ? "1" : "0");
        qputenv("SUSTITUTO_PASO_MS", QByteArray::number(pasoMs));
        qputenv("SUSTITUTO_DEMORA_MS", natural ? "20" : "0");
        qputenv("HOME", hogar.path().toUtf8());
        qputenv("XDG_DATA_HOME", (hogar.path() + "/datos").toUtf8());
        qputenv("XDG_CONFIG_HOME", (hogar.path() + "/config").toUtf8());
        ModelosVozPrueba::cacheEn(hogar.path());
        if (natural) {
            ModelosVozPrueba::descargado(VozNeural::modelo);
            ModelosVozPrueba::descargado(VozNeural::modeloDiseno);
        }
        const QString bin = VozNeural::carpeta() + "/.venv/bin";
        QDir().mkpath(bin);
        QFile python(bin + "/python");
        python.open(QIODevice::WriteOnly);
        python.write(QByteArray("#!/bin/sh\n") + (natural ? "export PYTHONPATH=\"" ZUVI_SUSTITUTOS_VOZ "\"\n" : "")
                     + "exec /usr/bin/python3 \"$@\"\n");
        python.close();
        python.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile(VozNeural::carpeta() + '/' + VozNeural::marcaInstalada).open(QIODevice::WriteOnly);
        ajustes = std::make_unique<Ajustes>(hogar.path() + "/config/zuvi.conf");
        voz = std::make_unique<VozNeural>(*ajustes, Reloj::sistema());
        voz->arrancar();
        QElapsedTimer t;
        t.start();
        while (!voz->estado().listaParaHablar() && t.elapsed() < 15000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
};

void primerBuffer(benchmark::State& state, bool natural, bool gpu = false)
{
    Servicio servicio(natural, gpu, int(state.range(0)));
    auto& voz = *servicio.voz;
    if (!voz.estado().listaParaHablar() || (voz.estado().motor == MotorVoz::neural) != natural) {
        state.SkipWithError("el servicio de voz no arrancó con su motor");
        return;
    }
    double totalAudio = 0, totalPared = 0;
    for (auto _ : state) {
        std::atomic<qint64> primero{-1};
        std::atomic<bool> fin{false};
        std::atomic<qint64> muestras{0};
        QElapsedTimer t;
        t.start();
        auto tarea = voz.sintetizar(
            frase,
            [&](const QAudioBuffer& b) {
                qint64 esperado = -1;
                primero.compare_exchange_strong(esperado, t.nsecsElapsed());
                muestras += b.frameCount();
            },
            [&](bool, bool) { fin = true; });
        while (!fin)
            QThread::usleep(200);
        const double pared = double(t.nsecsElapsed()) / 1e9;
        state.SetIterationTime(double(primero.load()) / 1e9);
        totalAudio += double(muestras.load()) / 24000.0;
        totalPared += pared;
    }
    state.counters["factor_tiempo_real"] = totalPared / totalAudio;
    state.counters["audio_s"] = totalAudio / double(state.iterations());
}
void BM_VozPrimerBuffer(benchmark::State& state) { primerBuffer(state, false); }
void BM_VozNaturalPrimerBuffer(benchmark::State& state) { primerBuffer(state, true); }
void BM_VozNaturalTrozosGpu(benchmark::State& state) { primerBuffer(state, true, true); }
BENCHMARK(BM_VozPrimerBuffer)->UseManualTime()->Unit(benchmark::kMillisecond)->Arg(0)->Iterations(50);
// No model time; 267 ms a step is 0.3x real time (a desktop CPU), 97 ms
// qwen-tts on an RTX 4090 (0.82x).
BENCHMARK(BM_VozNaturalPrimerBuffer)->UseManualTime()->Unit(benchmark::kMillisecond)->Arg(0)->Iterations(50);
BENCHMARK(BM_VozNaturalPrimerBuffer)->UseManualTime()->Unit(benchmark::kMillisecond)->Arg(97)->Arg(267)->Iterations(3);
// 17 ms a step is faster-qwen3-tts on an RTX 4090 (4.78x), 35 ms on an
// RTX 4060 (2.26x).
BENCHMARK(BM_VozNaturalTrozosGpu)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Arg(0)
    ->Arg(17)
    ->Arg(35)
    ->Iterations(10);

// The install's check run: the figure it prints for the 3 s rule, the time
// to the first sample of a typical first sentence, with the CUDA graphs'
// capture taking `capturaMs` (measured after the warm-up, so it should
// not count), or failing, so that qwen-tts speaks on the GPU instead.
void comprobar(benchmark::State& state, bool capturaFalla)
{
    const int pasoMs = int(state.range(0));
    Servicio servicio(true, true, pasoMs);
    QProcessEnvironment entorno = QProcessEnvironment::systemEnvironment();
    entorno.insert("ZUVIIA_VOZ_DIR", VozNeural::carpeta());
    entorno.insert("ZUVIIA_DISENO", "0");
    entorno.insert("HF_HUB_OFFLINE", "1");
    entorno.insert("PYTHONPATH", ZUVI_SUSTITUTOS_VOZ);
    entorno.insert("SUSTITUTO_CAPTURA_MS", QString::number(state.range(1)));
    if (capturaFalla)
        entorno.insert("SUSTITUTO_CAPTURA_FALLA", "1");
    static const QRegularExpression medida("la primera muestra tardó (\\d+) ms");
    double total = 0;
    for (auto _ : state) {
        QProcess p;
        p.setProcessEnvironment(entorno);
        QElapsedTimer t;
        t.start();
        p.start("/usr/bin/python3", {servicio.voz->recursos() + "/Voz/servidor_voz.py", "--comprobar"});
        p.waitForFinished(120000);
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
        const auto m = medida.match(QString::fromUtf8(p.readAllStandardOutput()));
        if (!m.hasMatch()) {
            state.SkipWithError("la prueba del instalador no midió la voz");
            return;
        }
        total += m.captured(1).toDouble();
    }
    state.counters["primera_muestra_ms"] = total / double(state.iterations());
}
void BM_ComprobarTrozos(benchmark::State& state) { comprobar(state, false); }
void BM_ComprobarSinCaptura(benchmark::State& state) { comprobar(state, true); }
// 17 and 35 ms a step: faster-qwen3-tts on an RTX 4090 and an RTX 4060,
// with a 3 s capture.
BENCHMARK(BM_ComprobarTrozos)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Args({17, 3000})
    ->Args({35, 3000})
    ->Iterations(2);
// 97 ms a step: qwen-tts on an RTX 4090.
BENCHMARK(BM_ComprobarSinCaptura)->UseManualTime()->Unit(benchmark::kMillisecond)->Args({97, 0})->Iterations(2);

}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
