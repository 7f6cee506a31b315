// The player against a sound server of this test's own: what is heard is
// only this player's, so silence recorded is silence it played, and the
// server can hang without disturbing other tests.
#include "comun/GrabadorMonitor.h"
#include "comun/ServidorPulsePropio.h"
#include "comun/TonoPrueba.h"
#include "plataforma/Reproductor.h"

#include <QTest>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <numbers>
#include <thread>

namespace {

using TonoPrueba::seno;

// The 10 ms windows between the first and the last sound, quieter than a
// tenth of the tone: holes inside the speech.
struct Escucha {
    int huecos = 0;
    double segundos = 0;
};

Escucha escuchar(const std::vector<float>& m)
{
    const std::vector<float> rms = TonoPrueba::niveles(m);
    const auto sonando = [](float r) { return r > 0.02f; };
    const auto primera = std::find_if(rms.begin(), rms.end(), sonando);
    const auto ultima = std::find_if(rms.rbegin(), rms.rend(), sonando).base();
    if (primera >= ultima)
        return {};
    Escucha e;
    e.segundos = double(ultima - primera) / 100;
    e.huecos = int(std::count_if(primera, ultima, [](float r) { return r < 0.02f; }));
    return e;
}

} // namespace

class TestReproductorServidorPropio : public QObject {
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

    // A producer that gives audio faster than it plays but stops now and
    // then, as a loaded machine does: the server's queue covers each stop,
    // so the tone is heard whole, at the speed asked.
    void productorQueSeDetieneNoDejaHuecos_data()
    {
        QTest::addColumn<int>("msParada");
        QTest::addColumn<float>("velocidad");
        for (int ms : {20, 60, 120})
            for (float v : {1.0f, 1.25f, 1.6f})
                QTest::addRow("%d ms a %.2f", ms, double(v)) << ms << v;
    }

    void productorQueSeDetieneNoDejaHuecos()
    {
        QFETCH(int, msParada);
        QFETCH(float, velocidad);
        auto r = Reproductor::crear();
        r->preparar(QString("zuvi_altavoz"));
        GrabadorMonitor grabador;
        r->velocidad(velocidad);
        std::atomic<bool> oido = false;
        constexpr size_t total = Reproductor::frecuencia * 2;
        constexpr size_t trozo = Reproductor::frecuencia / 25; // 40 ms
        std::thread productor([&] {
            using namespace std::chrono;
            const auto inicio = steady_clock::now();
            double adelantado = 0; // seconds of output given
            for (size_t i = 0; i < total; i += trozo) {
                r->programar(seno(i, trozo));
                adelantado += 0.04 / velocidad;
                // Three times faster than it plays...
                std::this_thread::sleep_until(inicio + duration<double>(adelantado / 3));
                // ...and a stop every 400 ms of speech, once ahead.
                if ((i / trozo) % 10 == 9)
                    std::this_thread::sleep_for(milliseconds(msParada));
            }
            r->programarFin([&](bool sonado) { oido = sonado; });
        });
        QTRY_VERIFY_WITH_TIMEOUT(oido.load(), 20000);
        productor.join();
        QTest::qWait(100);
        const Escucha e = escuchar(grabador.muestras());
        QVERIFY2(e.huecos == 0, qPrintable(QStringLiteral("%1 huecos de 10 ms").arg(e.huecos)));
        const double esperado = 2.0 / velocidad;
        QVERIFY2(std::abs(e.segundos - esperado) < 0.06,
                 qPrintable(QStringLiteral("%1 s, se esperaban %2").arg(e.segundos).arg(esperado)));
    }

    // A producer far ahead of the speech (the system voice gives a
    // sentence at once) is heard from its first pieces, well short of the
    // prebuffer a streaming one needs; a slow one still waits for it. The
    // producer gives two pieces at once, then keeps coming back with a
    // frame at a time until the speech is handed to the server: a player
    // that waits for its prebuffer never gets there.
    void productorAdelantadoEmpiezaYa_data()
    {
        QTest::addColumn<int>("msSegundo");
        QTest::addColumn<bool>("empieza");
        QTest::addRow("de una vez") << 0 << true;
        QTest::addRow("más lento que la voz") << 250 << false;
    }

    void productorAdelantadoEmpiezaYa()
    {
        QFETCH(int, msSegundo);
        QFETCH(bool, empieza);
        auto r = Reproductor::crear();
        r->preparar(QString("zuvi_altavoz"));
        std::atomic<bool> sono = false;
        auto obs = r->observarSalida([&](const float* m, size_t n) {
            if (std::any_of(m, m + n, [](float x) { return std::abs(x) > 1e-3f; }))
                sono = true;
        });
        // 20 ms, then 220 ms msSegundo later: short of the 250 ms prebuffer.
        r->programar(seno(0, Reproductor::frecuencia / 50));
        if (msSegundo > 0)
            QTest::qWait(msSegundo);
        r->programar(seno(Reproductor::frecuencia / 50, Reproductor::frecuencia * 22 / 100));
        // Every 100 ms a frame more, so the producer is never taken for
        // gone; within 3 s a player that starts has started.
        for (int i = 0; i < 30 && !sono; ++i) {
            QTest::qWait(100);
            r->programar(std::vector<float>(1, 0.0f));
        }
        QCOMPARE(sono.load(), empieza);
        std::atomic<bool> oido = false;
        r->programarFin([&](bool s) { oido = s; });
        QTRY_VERIFY_WITH_TIMEOUT(oido.load(), 10000);
        QVERIFY(sono.load());
    }

    // A stop while the output is still opening (the server hangs) drops
    // what was queued and still tells its end, once.
    void detenerMientrasAbreAvisaUnaVez()
    {
        auto r = Reproductor::crear();
        QVERIFY(servidor->parar());
        r->preparar(QString("zuvi_altavoz"));
        std::atomic<int> avisos = 0;
        std::atomic<int> sonado = -1;
        r->programar(seno(0, Reproductor::frecuencia / 2));
        r->programarFin([&](bool s) {
            ++avisos;
            sonado = s;
        });
        r->detener();
        servidor->seguir();
        QTRY_COMPARE_WITH_TIMEOUT(avisos.load(), 1, 10000);
        QCOMPARE(sonado.load(), 0);
        // Markers come in order: once a later one has come, the first has
        // nothing more to say.
        std::atomic<bool> despues = false;
        r->programar(seno(0, Reproductor::frecuencia / 5));
        r->programarFin([&](bool s) { despues = s; });
        QTRY_VERIFY_WITH_TIMEOUT(despues.load(), 10000);
        QCOMPARE(avisos.load(), 1);
    }
};

QTEST_GUILESS_MAIN(TestReproductorServidorPropio)
#include "TestReproductorServidorPropio.moc"
