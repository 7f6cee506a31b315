// Holes in the room's voice while the whole application stalls: a child
// stops this process for 120 ms every 2 s (a stand-in for a scheduling
// stall on a loaded machine) while the player speaks a tone given faster
// than it plays, as the voice service gives it. What the speaker played is
// recorded from its monitor on a sound server of the program's own; every
// silent stretch of 20 ms or more between the first and the last sound is a
// hole. Prints holes per minute of speech.
#include "comun/GrabadorMonitor.h"
#include "comun/ServidorPulsePropio.h"
#include "comun/TonoPrueba.h"
#include "plataforma/Reproductor.h"

#include <QCoreApplication>
#include <QTest>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <thread>

namespace {

constexpr double segundosVoz = 30;
constexpr float velocidad = 1.25f;

// Stops `padre` 120 ms every 2 s until killed.
pid_t paradas(pid_t padre)
{
    const pid_t hijo = ::fork();
    if (hijo == 0) {
        for (;;) {
            ::usleep(1880000);
            ::kill(padre, SIGSTOP);
            ::usleep(120000);
            ::kill(padre, SIGCONT);
        }
    }
    return hijo;
}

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
    auto r = Reproductor::crear();
    r->preparar(QString("zuvi_altavoz"));
    GrabadorMonitor grabador;
    r->velocidad(velocidad);
    std::atomic<bool> oido = false;
    const pid_t hijo = paradas(::getpid());
    std::thread productor([&] {
        using namespace std::chrono;
        constexpr size_t total = size_t(Reproductor::frecuencia * segundosVoz * velocidad);
        constexpr size_t trozo = Reproductor::frecuencia / 10;
        const auto inicio = steady_clock::now();
        double dado = 0;
        for (size_t i = 0; i < total; i += trozo) {
            r->programar(TonoPrueba::seno(i, trozo));
            dado += 0.1 / velocidad;
            std::this_thread::sleep_until(inicio + duration<double>(dado / 2));
        }
        r->programarFin([&](bool) { oido = true; });
    });
    while (!oido)
        QTest::qWait(50);
    productor.join();
    ::kill(hijo, SIGKILL);
    ::waitpid(hijo, nullptr, 0);
    QTest::qWait(200);

    const auto& m = grabador.muestras();
    std::vector<bool> sonando;
    for (float nivel : TonoPrueba::niveles(m))
        sonando.push_back(nivel > 0.02f);
    size_t primera = 0;
    while (primera < sonando.size() && !sonando[primera])
        ++primera;
    size_t ultima = sonando.size();
    while (ultima > primera && !sonando[ultima - 1])
        --ultima;
    int huecos = 0;
    int msHueco = 0;
    int racha = 0;
    for (size_t i = primera; i < ultima; ++i) {
        if (!sonando[i]) {
            ++racha;
            continue;
        }
        if (racha >= 2) {
            ++huecos;
            msHueco += racha * 10;
        }
        racha = 0;
    }
    const double minutos = double(ultima - primera) / 100 / 60;
    std::printf("voz oída: %.1f s (se esperaban %.1f)\n", minutos * 60, segundosVoz);
    std::printf("huecos de 20 ms o más: %d (%.1f por minuto), %d ms en total\n", huecos, huecos / minutos, msHueco);
    return 0;
}
