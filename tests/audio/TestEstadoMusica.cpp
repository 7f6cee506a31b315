// The room's music state over the real classifier's readings of music made
// here: quiet music reads as music throughout, speech alone never does.
#include "comun/Requisitos.h"
#include "audio/EstadoMusica.h"
#include "comun/HablaSintetica.h"
#include "comun/LecturasClasificador.h"
#include "comun/MusicaPrueba.h"

#include <QTest>

#include <cmath>
#include <random>

namespace {

constexpr int frecuencia = 48000;
constexpr qint64 msLectura = qint64(ClasificadorSonido::segundosVentana * 1000 / 2);

// A soft pad: a held chord swelling slowly, changing every two seconds,
// with no beat.
std::vector<float> colchon(double segundos)
{
    const double acordes[][3] = {{261.63, 329.63, 392.0}, {220.0, 261.63, 329.63}, {174.61, 220.0, 261.63}};
    std::vector<float> v(size_t(segundos * frecuencia));
    for (size_t i = 0; i < v.size(); ++i) {
        const double t = double(i) / frecuencia;
        const double vaiven = 0.7 + 0.3 * std::sin(2 * M_PI * 0.25 * t);
        double s = 0;
        for (double hz : acordes[size_t(t / 2) % 3])
            s += std::sin(2 * M_PI * hz * t) + 0.3 * std::sin(2 * M_PI * 2 * hz * t);
        v[i] = float(0.02 * vaiven * s);
    }
    return v;
}

// `opciones`: espeak-ng's pitch and speed, its defaults without.
std::vector<float> habla(const QStringList& opciones = {})
{
    std::vector<float> v;
    for (const char* frase : {"Hoy vamos a revisar el presupuesto del proyecto y las fechas de entrega.",
                              "Después vemos quién se encarga de las pruebas con los clientes."}) {
        const auto f = HablaSintetica::decir(QString::fromUtf8(frase), opciones);
        v.insert(v.end(), f.begin(), f.end());
        v.insert(v.end(), size_t(frecuencia / 2), 0.0f);
    }
    return v;
}

// The music alone for a while, then a voice a little away from the
// microphone over it.
std::vector<float> encima(const std::vector<float>& voz)
{
    const size_t antes = size_t(3 * frecuencia);
    std::vector<float> v = acordesConBateria(double(antes + voz.size()) / frecuencia);
    for (size_t i = 0; i < voz.size(); ++i)
        v[antes + i] += 0.4f * voz[i];
    return v;
}

} // namespace

class TestEstadoMusica : public QObject {
    Q_OBJECT

private slots:
    // Readings as (second, music confidence); the state after each.
    void sostiene_data()
    {
        QTest::addColumn<QList<QPointF>>("lecturas");
        QTest::addColumn<QList<bool>>("estados");
        QTest::newRow("sin música") << QList<QPointF>{{0, 0.1}, {1, 0.4}} << QList<bool>{false, false};
        QTest::newRow("se sostiene y termina") << QList<QPointF>{{0, 0.1}, {1, 0.5}, {2, 0.2}, {5.99, 0.1}, {6, 0.1}}
                                               << QList<bool>{false, true, true, true, false};
        QTest::newRow("cada lectura musical renueva")
            << QList<QPointF>{{0, 0.6}, {4, 0.45}, {8.9, 0.0}, {9, 0.0}} << QList<bool>{true, true, true, false};
    }

    void sostiene()
    {
        QFETCH(QList<QPointF>, lecturas);
        QFETCH(QList<bool>, estados);
        EstadoMusica e;
        QList<bool> vistos;
        for (const QPointF& l : lecturas)
            vistos << e.leer(qRound64(l.x() * 1000), l.y());
        QCOMPARE(vistos, estados);
        QCOMPARE(e.hay(), estados.last());
    }

    // Readings every second: music (0.6) until `musicaHasta`, some music
    // (0.25) until `tenueHasta`, then a voice alone (0.1) until 40 s; the
    // last second the state holds.
    void tenue_data()
    {
        QTest::addColumn<int>("musicaHasta");
        QTest::addColumn<int>("tenueHasta");
        QTest::addColumn<int>("ultimoConMusica");
        // The test music reads so between its chords: 20 s at most.
        QTest::newRow("la misma música, suave entre acordes") << 2 << 40 << 21;
        QTest::newRow("alguien habla cuando termina") << 12 << 12 << 16;
        QTest::newRow("baja y calla") << 2 << 5 << 9;
    }

    void tenue()
    {
        QFETCH(int, musicaHasta);
        QFETCH(int, tenueHasta);
        QFETCH(int, ultimoConMusica);
        EstadoMusica e;
        int ultimo = -1;
        for (int s = 0; s <= 40; ++s) {
            if (e.leer(qint64(s) * 1000, s <= musicaHasta ? 0.6 : s <= tenueHasta ? 0.25 : 0.1))
                ultimo = s;
        }
        QCOMPARE(ultimo, ultimoConMusica);
    }

    // The real classifier's readings, one every 0.75 s: once music is
    // heard the state never drops while it plays, however quiet.
    void musicaReal_data()
    {
        QTest::addColumn<QString>("sonido");
        QTest::addColumn<bool>("musica");
        QTest::newRow("acordes con batería") << "bateria" << true;
        QTest::newRow("colchón") << "colchon" << true;
        QTest::newRow("habla sobre música") << "encima" << true;
        QTest::newRow("habla sola") << "habla" << false;
        // espeak-ng holds its pitch through a word as a tune does; higher
        // and slower it read as music.
        for (const char* tono : {"20", "50", "80", "99"})
            for (const char* velocidad : {"120", "175", "230"})
                QTest::newRow(
                    qPrintable(QStringLiteral("habla monótona, tono %1, %2 palabras por minuto").arg(tono, velocidad)))
                    << QStringLiteral("habla -p %1 -s %2").arg(tono, velocidad) << false;
        QTest::newRow("habla aguda y lenta sobre música") << "encima -p 80 -s 120" << true;
    }

    void musicaReal()
    {
        QFETCH(QString, sonido);
        QFETCH(bool, musica);
        std::vector<float> audio;
        if (sonido == "bateria") {
            audio = acordesConBateria(14);
        } else if (sonido == "colchon") {
            audio = colchon(14);
        } else {
            audio = habla(sonido.split(QLatin1Char(' ')).mid(1));
            EXIGIR(!audio.empty(), "sin espeak-ng");
            if (sonido.startsWith(QLatin1String("encima")))
                audio = encima(audio);
        }
        const auto lecturas = LecturasClasificador::leer(audio, frecuencia);
        // Fast speech is short: a few seconds of readings.
        QVERIFY(lecturas.size() > (musica ? 8 : 5));
        EstadoMusica e;
        int musicales = 0;
        int sostenidas = 0;
        std::optional<size_t> primera;
        int caidas = 0;
        for (size_t i = 0; i < lecturas.size(); ++i) {
            const bool antes = e.hay();
            const bool ahora = e.leer(qint64(i) * msLectura, lecturas[i].first);
            musicales += lecturas[i].first > EstadoMusica::umbral ? 1 : 0;
            sostenidas += ahora ? 1 : 0;
            if (ahora && !primera)
                primera = i;
            caidas += antes && !ahora ? 1 : 0;
        }
        qInfo("%s: %zu lecturas, %d sobre el umbral, %d con música sostenida", qPrintable(sonido), lecturas.size(),
              musicales, sostenidas);
        if (!musica) {
            QCOMPARE(sostenidas, 0);
            return;
        }
        // Heard within the first few seconds, then held to the end.
        QVERIFY(primera && *primera <= 4);
        QCOMPARE(caidas, 0);
        QVERIFY(2 * sostenidas >= int(lecturas.size()));
    }
};

QTEST_GUILESS_MAIN(TestEstadoMusica)
#include "TestEstadoMusica.moc"
