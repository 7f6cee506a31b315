// The conversation engine over the test sound server: audio written into its
// pipe microphone (48 kHz mono), the real device layer and its notices, and
// the scripted recognizer.
#include "audio/MotorConversacion.h"
#include "comun/HablaSintetica.h"
#include "comun/HogarTemporal.h"
#include "comun/DispositivosSistemaFalso.h"
#include "comun/MotorReconocimientoGuionado.h"
#include "comun/DispositivosPrueba.h"
#include "comun/PulsePrueba.h"
#include "comun/ServidorPulsePropio.h"
#include "comun/Vigia.h"

#include <QTest>
#include <QTimer>

#include <atomic>
#include <mutex>
#include <optional>
#include <thread>

namespace {

// The system's microphone, counting how often it is opened.
class MicrofonoContado final : public Microfono {
public:
    std::atomic<int> aperturas = 0;
    std::unique_ptr<CapturaAudio> abrir(const std::optional<QString>& uid) override
    {
        ++aperturas;
        return Microfono::sistema().abrir(uid);
    }
};

struct Banco {
    HogarTemporal hogar;
    std::shared_ptr<MotorReconocimientoGuionado> voz = std::make_shared<MotorReconocimientoGuionado>();
    Reconocedor reconocedor{voz};
    MicrofonoContado microfono;
    Ajustes ajustes{hogar.en(".config/cl.norp.ZuviIA.conf")};
    MotorConversacion motor{{.reloj = Reloj::sistema(),
                             .microfono = microfono,
                             .reconocedor = reconocedor,
                             .ajustes = ajustes,
                             .dispositivos = DispositivosSistema::sistema()}};

    std::optional<uint32_t> microfonoDePrueba()
    {
        for (const auto& r : DispositivosSistema::sistema().listar(true)) {
            if (r.nombre == QStringLiteral("zuvi_microfono"))
                return r.indice;
        }
        return std::nullopt;
    }
};

std::vector<float> unir(std::initializer_list<std::vector<float>> partes)
{
    std::vector<float> r;
    for (const auto& p : partes)
        r.insert(r.end(), p.begin(), p.end());
    return r;
}

bool hayVoz(const MotorConversacion& m) { return m.ultimaVozDetectada().toMSecsSinceEpoch() > 0; }

} // namespace

class TestMotorConversacionPulse : public QObject {
    Q_OBJECT

private slots:
    void init() { EXIGIR_DISPOSITIVOS(); }

    // A spoken sentence is voice, silence is not; the voice print of a
    // 48 kHz capture comes at 16 kHz and holds the sentence.
    void vozFrenteASilencio()
    {
        const std::vector<float> frase = HablaSintetica::decir("Hola, soy la sala de proyectos. ¿Qué hacemos hoy?");
        EXIGIR(!frase.empty(), "sin espeak-ng");
        Banco b;
        const auto id = b.microfonoDePrueba();
        QVERIFY(id);
        HablaSintetica::Escritor escritor(unir({HablaSintetica::silencio(2.0), frase}));
        b.motor.arrancar(id, std::nullopt, false);
        QTest::qWait(1200);
        QVERIFY(!hayVoz(b.motor));
        b.motor.nuevoSegmento();
        const auto inicio = std::chrono::steady_clock::now();
        QTRY_VERIFY_WITH_TIMEOUT(hayVoz(b.motor), 5000);
        QTest::qWait(int(frase.size() / 48));
        const std::vector<float> huella = b.motor.tomarAudioSegmento();
        const double segundos = std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
        // At 16,000 samples a second: capture never runs ahead of the clock
        // (a loaded machine only makes it lag), so a 48 kHz print would be
        // three times over this bound. A block may be in flight.
        QVERIFY2(double(huella.size()) <= 16000 * segundos + 1024,
                 qPrintable(QString("%1 muestras en %2 s").arg(huella.size()).arg(segundos)));
        QVERIFY(*std::max_element(huella.begin(), huella.end()) > 0.1f);
        b.motor.detener();
    }

    // A steady hum raises the floor so slowly that it never counts as
    // voice; after a silence the floor has sunk and the same hum does.
    void pisoQueSeAsienta()
    {
        Banco b;
        const auto id = b.microfonoDePrueba();
        QVERIFY(id);
        // RMS 0.012: above the 0.006 minimum, under 2.5 times the first floor.
        const std::vector<float> zumbido = HablaSintetica::seno(3.0, 0.017f);
        const size_t porSegundo = 16000; // what the recognizer gets
        // The writer goes on with silence after the hum.
        std::optional<HablaSintetica::Escritor> escritor(std::in_place, zumbido);
        b.motor.arrancar(id, std::nullopt, false);
        // The whole hum heard, and a little of the silence behind it.
        QTRY_VERIFY_WITH_TIMEOUT(b.voz->muestras() >= porSegundo * 7 / 2, 15000);
        QVERIFY(!hayVoz(b.motor));
        QTRY_VERIFY_WITH_TIMEOUT(b.voz->muestras() >= porSegundo * 9 / 2, 15000);
        escritor.reset();
        escritor.emplace(zumbido);
        QTRY_VERIFY_WITH_TIMEOUT(hayVoz(b.motor), 5000);
        b.motor.detener();
    }

    // The re-fed segment gets at least the last second again, recorded once
    // for the voice print.
    void segmentoRealimentado()
    {
        Banco b;
        const auto id = b.microfonoDePrueba();
        QVERIFY(id);
        HablaSintetica::Escritor escritor(HablaSintetica::seno(10, 0.3f));
        b.motor.arrancar(id, std::nullopt, false);
        // More than the second asked for has been captured.
        QTRY_VERIFY_WITH_TIMEOUT(b.voz->muestras() >= 16000 * 3 / 2, 15000);
        const size_t antes = b.voz->muestras();
        b.motor.nuevoSegmentoConLoUltimo(1.0);
        const size_t huella = b.motor.tomarAudioSegmento().size();
        QVERIFY2(huella >= 16000 && huella < 20000, qPrintable(QString::number(huella)));
        QTRY_VERIFY(b.voz->muestras() >= antes + 16000);
        b.motor.detener();
    }

    // Devices added and removed with pactl reopen a running capture, and
    // leave a stopped engine stopped.
    void dispositivosConPactl()
    {
        Banco b;
        const auto id = b.microfonoDePrueba();
        QVERIFY(id);
        b.motor.arrancar(id, std::nullopt, false);
        QCOMPARE(b.microfono.aperturas.load(), 1);
        auto cargar = [] {
            return PulsePrueba::pactl({"load-module", "module-null-sink", "sink_name=zuvi_motor_conversacion"});
        };
        QString modulo = cargar();
        QVERIFY(!modulo.isNull());
        QTRY_VERIFY_WITH_TIMEOUT(b.microfono.aperturas.load() >= 2, 5000);
        QVERIFY(!PulsePrueba::pactl({"unload-module", modulo}).isNull());
        QTest::qWait(500);

        b.motor.detener();
        const int aperturas = b.microfono.aperturas.load();
        modulo = cargar();
        QVERIFY(!modulo.isNull());
        QTest::qWait(500);
        QVERIFY(!PulsePrueba::pactl({"unload-module", modulo}).isNull());
        QTest::qWait(1000);
        QCOMPARE(b.microfono.aperturas.load(), aperturas);
    }

    // An unplugged microphone is a notice for the owner, once while it
    // lasts, not only a log line: the room would otherwise sit deaf.
    // Plugged back, the owner hears that audio flows again, and a second
    // unplug is told again.
    void microfonoDesenchufadoAvisa()
    {
        Banco b;
        const auto id = b.microfonoDePrueba();
        QVERIFY(id);
        std::mutex mutex;
        QStringList avisos;
        QList<bool> entregas;
        b.motor.alAviso([&](const QString& a) {
            std::lock_guard g(mutex);
            avisos << a;
        });
        b.motor.alMicrofono([&](bool entrega) {
            std::lock_guard g(mutex);
            entregas << entrega;
        });
        const auto cuantos = [&] {
            std::lock_guard g(mutex);
            return std::pair(avisos.size(), entregas.size());
        };
        std::optional<HablaSintetica::Escritor> escritor(std::in_place, HablaSintetica::silencio(1.0));
        b.motor.arrancar(id, std::nullopt, false);
        QTRY_VERIFY_WITH_TIMEOUT(b.voz->muestras() > 0, 5000);
        for (int vez = 1; vez <= 2; ++vez) {
            {
                PulsePrueba::MicrofonoDesenchufado fuera;
                QVERIFY(fuera.hecho());
                QTRY_VERIFY_WITH_TIMEOUT(cuantos().first == vez, 5000);
                QTest::qWait(1000);
                QCOMPARE(cuantos(), std::pair(qsizetype(vez), qsizetype(2 * vez - 1)));
            }
            // Back, with a new pipe to write to: the engine opens it again
            // on the device notice.
            escritor.emplace(HablaSintetica::silencio(1.0));
            QTRY_VERIFY_WITH_TIMEOUT(cuantos().second == 2 * vez, 10000);
        }
        b.motor.detener();
        std::lock_guard g(mutex);
        QCOMPARE(entregas, (QList<bool>{false, true, false, true}));
        for (const QString& a : avisos)
            QVERIFY2(a.startsWith(QStringLiteral("El micrófono dejó de entregar audio.")), qPrintable(a));
    }

    // A sound server that stops answering holds the audio threads, never
    // the GUI thread: starting and stopping capture, preparing the player
    // and letting the engine go all return while the server is still
    // stopped. The server is this test's own: the shared one keeps playing
    // for the other tests.
    void servidorParadoNoFrenaLaVentana()
    {
        EXIGIR(ServidorPulsePropio::disponible(), "Sin servidor de sonido propio (pulseaudio o pipewire-pulse)");
        ServidorPulsePropio propio;
        QVERIFY(propio.arrancar());
        ServidorPulsePropio::Desvio desvio(propio);
        Banco b;
        const auto id = b.microfonoDePrueba();
        QVERIFY(id);
        // The device list is another layer's; the one in the record is listed.
        DispositivosSistemaFalso dispositivos;
        dispositivos.entradas = {{*id, QString("zuvi_microfono"), QString("Micrófono de prueba"), std::nullopt, 0, 1}};
        auto motor = std::make_unique<MotorConversacion>(MotorConversacion::Capas{.reloj = Reloj::sistema(),
                                                                                  .microfono = Microfono::sistema(),
                                                                                  .reconocedor = b.reconocedor,
                                                                                  .ajustes = b.ajustes,
                                                                                  .dispositivos = dispositivos,
                                                                                  .reproductor = Reproductor::crear()});

        propio.parar();
        {
            // A call that waited for the server would wait until this
            // resumed it.
            Vigia rescate([pid = propio.pid()] { ::kill(pid, SIGCONT); });
            motor->arrancar(id, std::nullopt, false);
            QTest::qWait(300);
            motor->detener();
            motor->arrancar(id, std::nullopt, false);
            QTest::qWait(300);
            motor.reset();
            QVERIFY2(!rescate.soltar(), "una llamada esperó a que el servidor volviera");
        }
        propio.seguir();
    }
};

QTEST_GUILESS_MAIN(TestMotorConversacionPulse)
#include "TestMotorConversacionPulse.moc"
