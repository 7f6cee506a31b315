// Dictation while nobody speaks: the process CPU time over a long silent
// capture from the test server's pipe microphone with the scripted
// recognizer attached, and the delay from a block being cut by capture to
// the recognizer receiving it. Run under tools/servicios-prueba.sh;
// ZUVI_BENCH_SEGUNDOS shortens the 60 s capture.
#include "audio/MotorDictado.h"
#include "comun/EscritorTuberia.h"
#include "comun/HogarTemporal.h"
#include "comun/DispositivosSistemaFalso.h"
#include "comun/MicrofonoFalso.h"
#include "comun/MotorReconocimientoGuionado.h"
#include "comun/Senales.h"
#include "SilencioPrueba.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <thread>

namespace {

double percentil(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size())))];
}

void BM_DictadoEnSilencio(benchmark::State& state)
{
    const auto id = SilencioPrueba::microfono(state);
    if (!id)
        return;
    const int segundos = SilencioPrueba::segundos();
    HogarTemporal hogar;
    auto voz = std::make_shared<MotorReconocimientoGuionado>();
    Reconocedor reconocedor(voz);
    MotorDictado motor(reconocedor, Microfono::sistema(), DispositivosSistema::sistema());
    for (auto _ : state) {
        // Silence written in real time; the writer's own CPU is left out.
        EscritorTuberia escritor(0.0f);
        motor.iniciar(
            id, [](const QString&, bool) {}, [](float) {}, [](const QString&) {});
        std::this_thread::sleep_for(std::chrono::seconds(1)); // settle
        const double cpu0 = SilencioPrueba::segundosCpuProceso() - escritor.segundosCpu();
        const auto t0 = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(segundos));
        const double cpu = SilencioPrueba::segundosCpuProceso() - escritor.segundosCpu() - cpu0;
        const double pared = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        motor.cancelar();
        state.counters["cpu_%_nucleo"] = 100.0 * cpu / pared;
    }
    std::vector<double> ms;
    {
        std::lock_guard g(voz->estado->mutex);
        for (auto d : voz->estado->demoras)
            ms.push_back(std::chrono::duration<double, std::milli>(d).count());
    }
    state.counters["entregas"] = double(ms.size());
    state.counters["demora_p50_ms"] = percentil(ms, 0.50);
    state.counters["demora_p99_ms"] = percentil(ms, 0.99);
    state.counters["demora_max_ms"] = ms.empty() ? 0 : *std::max_element(ms.begin(), ms.end());
}
BENCHMARK(BM_DictadoEnSilencio)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// What cancelling a dictation costs the caller while the recognizer is
// still busy with the audio it was given (a slow model): the longest call.
void BM_CancelarConReconocedorOcupado(benchmark::State& state)
{
    HogarTemporal hogar;
    DispositivosSistemaFalso dispositivos;
    dispositivos.entradas = {{3, QString("usb_mic"), QString("Micrófono USB"), std::nullopt, 0, 1}};
    double peor = 0;
    const auto hasta = [](const std::function<bool()>& listo) {
        const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!listo() && std::chrono::steady_clock::now() < limite) {
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    };
    for (auto _ : state) {
        auto voz = std::make_shared<MotorReconocimientoGuionado>();
        voz->estado->guion = {{"hola", false, "", false}};
        voz->cerrar();
        Reconocedor reconocedor(voz);
        MicrofonoFalso microfono;
        MotorDictado motor(reconocedor, microfono, dispositivos);
        motor.iniciar(
            3, [](const QString&, bool) {}, [](float) {}, [](const QString&) {});
        microfono.empujar(Senales::seno(1024, 16000, 0.5f));
        hasta([&] {
            std::lock_guard g(voz->estado->mutex);
            return !voz->estado->demoras.empty();
        });
        const auto t0 = std::chrono::steady_clock::now();
        motor.cancelar();
        peor = std::max(peor, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        voz->abrirCompuerta();
        hasta([&] { return voz->vivos() == 0; });
    }
    state.counters["cancelar_max_ms"] = peor;
}
BENCHMARK(BM_CancelarConReconocedorOcupado)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
