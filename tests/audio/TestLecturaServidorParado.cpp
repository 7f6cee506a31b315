// The first reading aloud of a process while the sound server hangs: the
// call returns at once and the words are heard once the server answers.
// The server is this test's own, so stopping it disturbs no other test.
#include "audio/Locutor.h"
#include "comun/GrabadorMonitor.h"
#include "comun/HogarTemporal.h"
#include "comun/ServidorPulsePropio.h"
#include "plataforma/Ajustes.h"
#include "plataforma/DispositivosSistema.h"

#include <QStandardPaths>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <thread>

class TestLecturaServidorParado : public QObject {
    Q_OBJECT

    std::unique_ptr<ServidorPulsePropio> servidor;

private slots:
    void initTestCase()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("pulseaudio")).isEmpty())
            QSKIP("sin pulseaudio");
        servidor = std::make_unique<ServidorPulsePropio>();
        QVERIFY(servidor->arrancar());
        // Before anything in this process connects.
        qputenv("PULSE_SERVER", servidor->direccion().toUtf8());
    }

    void cleanupTestCase() { servidor.reset(); }

    void primeraLecturaNoEsperaAlServidor()
    {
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
        Locutor locutor({ajustes, DispositivosSistema::sistema(), Reproductor::crear(), Sintetizador::crear()});
        locutor.decir(QStringLiteral("Hola, esto se lee en voz alta."));
        const bool seguiaParado = servidor->parado();
        const bool hablaba = locutor.hablando();
        volvio = true;
        rescate.join();
        QVERIFY2(seguiaParado, "la lectura esperó a que el servidor de sonido volviera");
        QVERIFY(hablaba);

        QTRY_VERIFY_WITH_TIMEOUT(!locutor.hablando(), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                const auto n = grabador.niveles();
                return std::any_of(n.begin(), n.end(), [](float v) { return v > 0.01f; });
            }(),
            10000);
    }
};

QTEST_GUILESS_MAIN(TestLecturaServidorParado)
#include "TestLecturaServidorParado.moc"
