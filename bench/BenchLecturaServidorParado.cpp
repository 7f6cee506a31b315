// The first reading aloud of a fresh process while the sound server hangs,
// end to end: how long the call keeps the caller (the window's thread), and
// how long after the server answers again the words have been heard. One
// measurement per process, since only the first reading starts the engine:
// run it a few times. The server is the program's own. With --salida the
// reading names its output, as the window does once the user chose one.
// With --arranque the server hangs before the process first asks for its
// devices, as at a start while the server is frozen: it times what the
// window's thread does first (list, watch, test the output's volume).
#include "audio/AudioDispositivos.h"
#include "audio/Locutor.h"
#include "comun/HogarTemporal.h"
#include "comun/ServidorPulsePropio.h"
#include "plataforma/Ajustes.h"
#include "plataforma/DispositivosSistema.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ServidorPulsePropio servidor;
    if (!servidor.arrancar()) {
        std::fprintf(stderr, "no arrancó el servidor de sonido propio\n");
        return 1;
    }
    qputenv("PULSE_SERVER", servidor.direccion().toUtf8());
    HogarTemporal hogar;
    Ajustes ajustes(hogar.en(".config/cl.norp.ZuviIA.conf"));
    if (app.arguments().contains(QStringLiteral("--arranque"))) {
        if (!servidor.parar()) {
            std::fprintf(stderr, "el servidor de sonido no se detuvo\n");
            return 1;
        }
        QElapsedTimer reloj;
        reloj.start();
        DispositivosSistema& sistema = DispositivosSistema::sistema();
        AudioDispositivos::observarCambios([] {}, sistema);
        const auto entradas = AudioDispositivos::dispositivos(true, sistema);
        const auto salidas = AudioDispositivos::dispositivos(false, sistema);
        const bool silenciada = AudioDispositivos::salidaSilenciada(std::nullopt, sistema);
        const qint64 primeras = reloj.nsecsElapsed();
        std::printf("arranque con el servidor parado: observar, listar y probar la salida cuestan %.3f ms "
                    "(%lld entradas, %lld salidas, silenciada: %s)\n",
                    double(primeras) / 1e6, static_cast<long long>(entradas.size()),
                    static_cast<long long>(salidas.size()), silenciada ? "sí" : "no");
        servidor.seguir();
        return 0;
    }
    std::optional<uint32_t> salida;
    if (app.arguments().contains(QStringLiteral("--salida"))) {
        // The list arrives from the sound layer's thread.
        const bool listada = QTest::qWaitFor(
            [&] {
                for (const DispositivoAudio& d : AudioDispositivos::dispositivos(false, DispositivosSistema::sistema()))
                    if (d.uid == QStringLiteral("zuvi_altavoz"))
                        salida = d.id;
                return salida.has_value();
            },
            10000);
        if (!listada) {
            std::fprintf(stderr, "el servidor de sonido propio no listó su altavoz\n");
            return 1;
        }
    }
    if (!servidor.parar()) {
        std::fprintf(stderr, "el servidor de sonido no se detuvo\n");
        return 1;
    }
    Locutor locutor({ajustes, DispositivosSistema::sistema(), Reproductor::crear(), Sintetizador::crear()});
    QElapsedTimer reloj;
    reloj.start();
    locutor.decir(QStringLiteral("Hola, esto se lee en voz alta."), std::nullopt, salida);
    const qint64 llamada = reloj.nsecsElapsed();
    const bool parado = servidor.parado();
    QTest::qWait(1000);
    servidor.seguir();
    reloj.restart();
    const bool oido = QTest::qWaitFor([&] { return !locutor.hablando(); }, 60000);
    const qint64 hastaOir = reloj.elapsed();
    std::printf("primera lectura con el servidor parado: la llamada vuelve en %.3f ms (servidor aún parado: %s)\n",
                double(llamada) / 1e6, parado ? "sí" : "no");
    std::printf("desde que el servidor responde hasta oírla entera: %lld ms (%s)\n", static_cast<long long>(hastaOir),
                oido ? "oída" : "no terminó");
    return 0;
}
