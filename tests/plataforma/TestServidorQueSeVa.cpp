// The sound layer over a server of this test's own that hangs, dies and
// comes back again and again while devices are listed, speech plays and
// the microphone captures: the process lives through every round and each
// time the server is back, so is its sound.
#include "comun/ServidorPulsePropio.h"
#include "plataforma/DispositivosSistema.h"
#include "plataforma/Microfono.h"
#include "plataforma/Reproductor.h"

#include <QTest>

#include <atomic>
#include <memory>

namespace {

std::vector<float> tono(double segundos)
{
    std::vector<float> v(size_t(segundos * Reproductor::frecuencia));
    for (size_t i = 0; i < v.size(); ++i)
        v[i] = 0.2f * float(std::sin(2 * M_PI * 440 * double(i) / Reproductor::frecuencia));
    return v;
}

bool listaMicrofono(DispositivosSistema& d)
{
    for (const auto& r : d.listar(true)) {
        if (r.nombre == QStringLiteral("zuvi_microfono"))
            return true;
    }
    return false;
}

// A capture that, like the engines, opens the microphone again after it
// failed; what it counts is shared with the capture thread.
struct Escucha {
    struct Cuenta {
        std::atomic<int> bloques = 0;
        std::atomic<bool> fallo = false;
    };
    std::shared_ptr<Cuenta> cuenta = std::make_shared<Cuenta>();
    std::unique_ptr<CapturaAudio> captura;

    // False when the microphone is not there to open.
    bool abrir()
    {
        captura.reset();
        cuenta = std::make_shared<Cuenta>();
        try {
            captura = Microfono::sistema().abrir(std::nullopt);
        } catch (const ErrorCaptura&) {
            return false;
        }
        captura->iniciar([c = cuenta](const BloqueAudio&) { ++c->bloques; },
                         [c = cuenta](const QString&) { c->fallo = true; });
        return true;
    }
};

// A mark after a short tone; 1 heard, 0 not heard, -1 not yet.
std::shared_ptr<std::atomic<int>> decir(Reproductor& r)
{
    auto oido = std::make_shared<std::atomic<int>>(-1);
    r.programar(tono(0.15));
    r.programarFin([oido](bool sonado) { *oido = sonado ? 1 : 0; });
    return oido;
}

} // namespace

class TestServidorQueSeVa : public QObject {
    Q_OBJECT

    std::unique_ptr<ServidorPulsePropio> servidor;

private slots:
    void initTestCase()
    {
        EXIGIR(ServidorPulsePropio::disponible(), "Sin servidor de sonido propio (pulseaudio o pipewire-pulse)");
        servidor = std::make_unique<ServidorPulsePropio>();
        QVERIFY(servidor->arrancar());
        servidor->usarEnEsteProceso();
    }

    void cleanupTestCase() { servidor.reset(); }

    void sobreviveYSeRecuperaCadaVez()
    {
        AlimentadorTuberia alimentador(servidor->tuberia());
        DispositivosSistema& dispositivos = DispositivosSistema::sistema();
        auto reproductor = Reproductor::crear();
        Escucha escucha;
        QTRY_VERIFY_WITH_TIMEOUT(listaMicrofono(dispositivos), 10000);
        QVERIFY(escucha.abrir());

        for (int vuelta = 0; vuelta < 50; ++vuelta) {
            const QByteArray donde = "vuelta " + QByteArray::number(vuelta);
            // Hung: speech waits, the list answers from what it knew.
            servidor->parar();
            auto enPausa = decir(*reproductor);
            {
                auto propia = DispositivosSistema::conServidor(servidor->direccion());
                propia->listar(false);
            }
            QTest::qWait(100);
            // Gone: the speech is told (the output may have taken it before
            // the server hung), the capture fails, the list empties; nothing
            // of it takes the process down.
            servidor->matar();
            QTRY_VERIFY2_WITH_TIMEOUT(*enPausa != -1, donde, 10000);
            QTRY_VERIFY2_WITH_TIMEOUT(escucha.cuenta->fallo, donde, 10000);
            dispositivos.listar(true);
            auto sinServidor = decir(*reproductor);
            QTRY_VERIFY2_WITH_TIMEOUT(*sinServidor == 0, donde, 10000);
            if (escucha.abrir())
                QTRY_VERIFY2_WITH_TIMEOUT(escucha.cuenta->fallo, donde, 10000);

            // Back: the list, the speaker and the microphone all follow.
            QVERIFY2(servidor->arrancar(), donde);
            QTRY_VERIFY2_WITH_TIMEOUT(listaMicrofono(dispositivos), donde, 10000);
            auto oido = decir(*reproductor);
            QTRY_VERIFY2_WITH_TIMEOUT(*oido == 1, donde, 10000);
            QTRY_VERIFY2_WITH_TIMEOUT(escucha.abrir(), donde, 10000);
            QTRY_VERIFY2_WITH_TIMEOUT(escucha.cuenta->bloques > 2, donde, 10000);
            QVERIFY2(!escucha.cuenta->fallo, donde);
        }
    }
};

QTEST_GUILESS_MAIN(TestServidorQueSeVa)
#include "TestServidorQueSeVa.moc"
