// The first reading aloud of a process while the sound server hangs: the
// call returns at once and the words are heard once the server answers.
// The server is this test's own, so stopping it disturbs no other test.
#include "audio/AudioDispositivos.h"
#include "audio/Locutor.h"
#include "comun/GrabadorMonitor.h"
#include "comun/HogarTemporal.h"
#include "comun/ServidorPulsePropio.h"
#include "plataforma/Ajustes.h"
#include "plataforma/DispositivosSistema.h"

#include <QCoreApplication>
#include <QStandardPaths>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <thread>

namespace {

// The real devices, noting whether the window's thread asked the sound
// server for them.
class DispositivosVigilados final : public DispositivosSistema {
public:
    std::atomic<bool> listadoEnHiloPrincipal = false;
    std::vector<Registro> listar(bool entrada) override
    {
        if (QThread::currentThread() == QCoreApplication::instance()->thread())
            listadoEnHiloPrincipal = true;
        return real().listar(entrada);
    }
    std::optional<EstadoSalida> estadoSalida(std::optional<uint32_t> indice) override
    {
        return real().estadoSalida(indice);
    }
    std::optional<QString> predeterminado(bool entrada) override { return real().predeterminado(entrada); }
    void observar(std::function<void()> alCambiar) override { real().observar(std::move(alCambiar)); }
    void observarSalidas(std::function<void()> alCambiar) override { real().observarSalidas(std::move(alCambiar)); }

private:
    static DispositivosSistema& real() { return DispositivosSistema::sistema(); }
};

} // namespace

class TestLecturaServidorParado : public QObject {
    Q_OBJECT

    std::unique_ptr<ServidorPulsePropio> servidor;

private slots:
    void initTestCase()
    {
        EXIGIR(ServidorPulsePropio::disponible(), "Sin servidor de sonido propio (pulseaudio o pipewire-pulse)");
        servidor = std::make_unique<ServidorPulsePropio>();
        QVERIFY(servidor->arrancar());
        // Before anything in this process connects.
        qputenv("PULSE_SERVER", servidor->direccion().toUtf8());
    }

    void cleanupTestCase() { servidor.reset(); }

    // With no output named, and with one named, whose name the sound server
    // must give.
    void primeraLecturaNoEsperaAlServidor_data()
    {
        QTest::addColumn<bool>("conSalida");
        QTest::newRow("salida por defecto") << false;
        QTest::newRow("salida elegida") << true;
    }

    void primeraLecturaNoEsperaAlServidor()
    {
        QFETCH(bool, conSalida);
        std::optional<uint32_t> salida;
        if (conSalida) {
            // The list arrives from the sound layer's thread.
            QTRY_VERIFY_WITH_TIMEOUT(
                [&] {
                    for (const DispositivoAudio& d :
                         AudioDispositivos::dispositivos(false, DispositivosSistema::sistema()))
                        if (d.uid == QStringLiteral("zuvi_altavoz"))
                            salida = d.id;
                    return salida.has_value();
                }(),
                20000);
        }
        HogarTemporal hogar;
        Ajustes ajustes(hogar.en(".config/cl.norp.ZuviIA.conf"));
        GrabadorMonitor grabador;
        QVERIFY(servidor->parar());
        // Should the call wait for the server, the server goes on by itself
        // later and the check below says so, instead of the test hanging.
        std::atomic<bool> volvio = false;
        std::thread rescate([&] {
            for (int i = 0; i < 300 && !volvio; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            servidor->seguir();
        });
        DispositivosVigilados dispositivos;
        Locutor locutor({ajustes, dispositivos, Reproductor::crear(), Sintetizador::crear()});
        locutor.decir(QStringLiteral("Hola, esto se lee en voz alta."), std::nullopt, salida);
        const bool seguiaParado = servidor->parado();
        const bool hablaba = locutor.hablando();
        volvio = true;
        rescate.join();
        QVERIFY2(seguiaParado, "la lectura esperó a que el servidor de sonido volviera");
        QVERIFY2(!dispositivos.listadoEnHiloPrincipal,
                 "la lectura preguntó al servidor de sonido en el hilo principal");
        QVERIFY(hablaba);

        QTRY_VERIFY_WITH_TIMEOUT(!locutor.hablando(), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                const auto n = grabador.niveles();
                return std::any_of(n.begin(), n.end(), [](float v) { return v > 0.01f; });
            }(),
            10000);
    }

    // A reading the hung server never plays says so, once; the next one,
    // heard, says nothing.
    void lecturaQueNoSeOyeLoDiceUnaVez()
    {
        HogarTemporal hogar;
        Ajustes ajustes(hogar.en(".config/cl.norp.ZuviIA.conf"));
        Locutor locutor({ajustes, DispositivosSistema::sistema(), Reproductor::crear(), Sintetizador::crear()});
        int fallos = 0;
        connect(&locutor, &Locutor::noSeOyo, this, [&] { ++fallos; });
        QVERIFY(servidor->parar());
        locutor.decir(QStringLiteral("Esto no se oye."));
        QTRY_COMPARE_WITH_TIMEOUT(fallos, 1, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(!locutor.hablando(), 10000);
        servidor->seguir();
        GrabadorMonitor grabador;
        locutor.decir(QStringLiteral("Esto sí."));
        QTRY_VERIFY_WITH_TIMEOUT(!locutor.hablando(), 30000);
        QVERIFY(grabador.segundosSonando() > 0.2);
        QCOMPARE(fallos, 1);
    }
};

QTEST_GUILESS_MAIN(TestLecturaServidorParado)
#include "TestLecturaServidorParado.moc"
