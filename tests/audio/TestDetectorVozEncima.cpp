#include "audio/DetectorVozEncima.h"
#include "audio/MotorConversacion.h"

#include <QPoint>
#include <QTest>

#include <algorithm>
#include <cmath>

class TestDetectorVozEncima : public QObject {
    Q_OBJECT

private slots:
    void umbral_data()
    {
        QTest::addColumn<std::vector<float>>("historial");
        QTest::addColumn<float>("acople");
        QTest::addColumn<float>("umbral");
        QTest::newRow("menos de ocho razones") << std::vector<float>(7, 0.2f) << 1.0f << 1.7f;
        QTest::newRow("acople 0.2: gana la suma") << std::vector<float>(8, 0.2f) << 0.2f << 0.65f;
        QTest::newRow("acople 2.0: gana el producto") << std::vector<float>(10, 2.0f) << 2.0f << 3.4f;
        // Sorted 0.1…1.0: index int(9·0.9) = 8.
        QTest::newRow("percentil 90") << std::vector<float>{1.0f, 0.5f, 0.2f, 0.9f, 0.3f, 0.8f, 0.1f, 0.4f, 0.7f, 0.6f}
                                      << 0.9f << 1.53f;
    }

    void umbral()
    {
        QFETCH(std::vector<float>, historial);
        QFETCH(float, acople);
        QFETCH(float, umbral);
        const float a = DetectorVozEncima::acopleDe(historial);
        QCOMPARE(a, acople);
        QVERIFY(std::abs(DetectorVozEncima::umbral(a) - umbral) < 1e-6f);
    }

    // Blocks as (mic, output) pairs; the blocks that fire.
    void bloques_data()
    {
        QTest::addColumn<QList<QPointF>>("bloques");
        QTest::addColumn<QList<int>>("disparos");
        const QPointF fuerte(0.2, 0.05); // ratio 4 > 1.7
        const QPointF eco(0.04, 0.05);   // ratio 0.8, learned
        QTest::newRow("uno fuerte: nada") << QList<QPointF>{fuerte} << QList<int>{};
        QTest::newRow("dos seguidos: uno") << QList<QPointF>{fuerte, fuerte} << QList<int>{1};
        QTest::newRow("el tercero vuelve a contar")
            << QList<QPointF>{fuerte, fuerte, fuerte, fuerte} << QList<int>{1, 3};
        QTest::newRow("un eco corta la racha") << QList<QPointF>{fuerte, eco, fuerte} << QList<int>{};
        QTest::newRow("mic de 0.03 nunca") << QList<QPointF>{{0.03, 0.005}, {0.03, 0.005}} << QList<int>{};
        QTest::newRow("sin salida nunca") << QList<QPointF>{{0.5, 0.003}, {0.5, 0.003}} << QList<int>{};
    }

    void bloques()
    {
        QFETCH(QList<QPointF>, bloques);
        QFETCH(QList<int>, disparos);
        DetectorVozEncima d;
        // Half a second of the room's voice with its echo, measured first.
        for (std::size_t i = 0; i < DetectorVozEncima::medidasMinimas; ++i)
            QVERIFY(!d.bloque(0.04f, 0.05f));
        QList<int> vistos;
        for (qsizetype i = 0; i < bloques.size(); ++i) {
            if (d.bloque(float(bloques[i].x()), float(bloques[i].y())))
                vistos << int(i);
        }
        QCOMPARE(vistos, disparos);
    }

    // The room speaks sentences whose echo reaches the microphone `retraso`
    // blocks after the output level rises, at `ganancia` dB of the output.
    // With `carga`, the machine gets busy after three sentences and the echo
    // comes that many blocks late from then on; the capture's latency, as
    // the server reports it, is then handed to the detector throughout.
    // None of its own sentences is cut; a person talking over it at
    // `persona` times the output level is heard, within a few blocks.
    void ecoDeLaSala_data()
    {
        QTest::addColumn<double>("ganancia");
        QTest::addColumn<int>("retraso");
        QTest::addColumn<double>("persona");
        QTest::addColumn<bool>("pausas");
        QTest::addColumn<int>("carga");
        // The later and louder the echo, the louder a voice must be over it.
        QTest::newRow("0 dB, 8 bloques tarde") << 0.0 << 8 << 5.0 << false << 0;
        QTest::newRow("-6 dB, 8 bloques tarde") << -6.0 << 8 << 3.0 << false << 0;
        QTest::newRow("-20 dB, 8 bloques tarde") << -20.0 << 8 << 1.0 << false << 0;
        QTest::newRow("0 dB, 12 bloques tarde") << 0.0 << 12 << 5.0 << false << 0;
        QTest::newRow("0 dB al instante") << 0.0 << 0 << 2.0 << false << 0;
        // Between words the level falls while the echo still sounds: a
        // capture a few blocks late, as a sound server's is.
        QTest::newRow("0 dB con pausas, 3 bloques tarde") << 0.0 << 3 << 3.0 << true << 0;
        QTest::newRow("0 dB con pausas, 6 bloques tarde") << 0.0 << 6 << 3.0 << true << 0;
        QTest::newRow("0 dB con pausas cortas, 2 bloques tarde") << 0.0 << 2 << 3.0 << true << 0;
        QTest::newRow("-6 dB con pausas, 3 bloques tarde") << -6.0 << 3 << 3.0 << true << 0;
        // A busy machine: the output buffer and the capture come to hold
        // 300–500 ms (blocks of 1024 frames at 48 kHz).
        QTest::newRow("0 dB, luego 300 ms tarde") << 0.0 << 3 << 5.0 << false << 14;
        QTest::newRow("0 dB con pausas, luego 400 ms tarde") << 0.0 << 3 << 3.0 << true << 19;
        QTest::newRow("-6 dB con pausas, luego 500 ms tarde") << -6.0 << 3 << 3.0 << true << 23;
    }

    void ecoDeLaSala()
    {
        QFETCH(double, ganancia);
        QFETCH(int, retraso);
        QFETCH(double, persona);
        QFETCH(bool, pausas);
        QFETCH(int, carga);
        const auto medido = [carga](int tarde) { return std::size_t(carga > 0 ? tarde : 0); };
        const float g = float(std::pow(10.0, ganancia / 20.0));
        DetectorVozEncima d;
        int cortes = 0;
        // The voice rises and falls with the syllables, and with pauses
        // falls silent for 4 blocks of every 10; the level is the peak of
        // the blocks played, falling a tenth a block.
        // Under load the room speaks in phrases, a loud one and a soft one,
        // with a breath of 12 blocks after each.
        const auto voz = [pausas, carga](int t) {
            if (carga > 0 && t % 40 >= 28)
                return 0.0f;
            const float frase = carga > 0 && t % 80 >= 40 ? 0.3f : 1.0f;
            return pausas && t % 10 >= 6 ? 0.0f : frase * 0.1f * (1.0f + 0.6f * float(std::sin(t / 3.0)));
        };
        for (int frase = 0; frase < 6; ++frase) {
            if (frase == 3 && carga > 0)
                retraso = carga;
            d.reiniciar();
            float salida = 0;
            for (int t = 0; t < 120; ++t) {
                salida = std::max(voz(t), 0.9f * salida);
                const float mic = 0.002f + (t >= retraso ? g * voz(t - retraso) : 0.0f);
                cortes += d.bloque(mic, salida, medido(retraso)) ? 1 : 0;
            }
        }
        QCOMPARE(cortes, 0);
        float salida = 0;
        int oida = -1;
        for (int t = 0; t < 40 && oida < 0; ++t) {
            salida = std::max(voz(t), 0.9f * salida);
            const float mic = 0.002f + (t >= retraso ? g * voz(t - retraso) : 0.0f) + float(persona) * salida;
            if (d.bloque(mic, salida, medido(retraso)))
                oida = t;
        }
        QVERIFY2(oida >= 0 && oida < 20, qPrintable(QString::number(oida)));
    }

    // The room speaks four sentences; an echo at gain `antes` reaches the
    // microphone `retraso` blocks late in the first three and at `despues`
    // in the last (headphones unplugged, speakers turned up), with `tarde`
    // the capture's latency as the server reports it. Over the last, a
    // person at `persona` times a close voice from block `desde` (the long
    // sentence, or "para" when `corta`), or music from block 0. The room
    // is cut while that person speaks, or never.
    void seguirALaSala_data()
    {
        QTest::addColumn<double>("antes");
        QTest::addColumn<double>("despues");
        QTest::addColumn<int>("retraso");
        QTest::addColumn<int>("tarde");
        QTest::addColumn<double>("persona");
        QTest::addColumn<bool>("corta");
        QTest::addColumn<int>("desde");
        QTest::addColumn<double>("musica");
        QTest::addColumn<bool>("cortada");
        QTest::newRow("eco que aparece a 0 dB") << 0.0 << 1.0 << 1 << 1 << 0.0 << false << 0 << 0.0 << false;
        QTest::newRow("eco que aparece a 0 dB, 4 bloques tarde")
            << 0.0 << 1.0 << 4 << 3 << 0.0 << false << 0 << 0.0 << false;
        QTest::newRow("eco que aparece a -6 dB") << 0.0 << 0.5 << 1 << 1 << 0.0 << false << 0 << 0.0 << false;
        QTest::newRow("eco que crece de -20 a 0 dB") << 0.1 << 1.0 << 1 << 1 << 0.0 << false << 0 << 0.0 << false;
        QTest::newRow("persona sobre el eco que apareció") << 0.0 << 1.0 << 1 << 1 << 3.5 << false << 40 << 0.0 << true;
        QTest::newRow("persona sobre el eco de siempre") << 1.0 << 1.0 << 1 << 1 << 3.5 << false << 40 << 0.0 << true;
        QTest::newRow("«para» al empezar la frase, sin eco") << 0.0 << 0.0 << 1 << 1 << 1.0 << true << 0 << 0.0 << true;
        QTest::newRow("«para» a media frase, sin eco") << 0.0 << 0.0 << 1 << 1 << 1.0 << true << 20 << 0.0 << true;
        QTest::newRow("persona sin eco") << 0.0 << 0.0 << 1 << 1 << 1.0 << false << 40 << 0.0 << true;
        QTest::newRow("música que no sigue a la sala") << 0.0 << 0.0 << 1 << 1 << 0.0 << false << 0 << 0.08 << true;
    }

    void seguirALaSala()
    {
        QFETCH(double, antes);
        QFETCH(double, despues);
        QFETCH(int, retraso);
        QFETCH(int, tarde);
        QFETCH(double, persona);
        QFETCH(bool, corta);
        QFETCH(int, desde);
        QFETCH(double, musica);
        QFETCH(bool, cortada);
        // Block levels of espeak-ng saying a sentence of an answer, and a
        // person's "para" and "espera, cambia el color del botón a verde".
        static const std::vector<float> sala{
            0.000f, 0.018f, 0.032f, 0.025f, 0.030f, 0.072f, 0.100f, 0.056f, 0.058f, 0.061f, 0.165f, 0.198f,
            0.156f, 0.063f, 0.060f, 0.095f, 0.031f, 0.009f, 0.011f, 0.015f, 0.016f, 0.049f, 0.095f, 0.219f,
            0.129f, 0.056f, 0.026f, 0.034f, 0.046f, 0.045f, 0.079f, 0.097f, 0.036f, 0.015f, 0.022f, 0.023f,
            0.076f, 0.118f, 0.053f, 0.018f, 0.041f, 0.065f, 0.119f, 0.073f, 0.019f, 0.025f, 0.023f, 0.038f,
            0.072f, 0.108f, 0.055f, 0.026f, 0.034f, 0.031f, 0.013f, 0.012f, 0.029f, 0.058f, 0.109f, 0.146f,
            0.171f, 0.178f, 0.146f, 0.093f, 0.053f, 0.024f, 0.034f, 0.034f, 0.004f, 0.023f, 0.059f, 0.115f,
            0.074f, 0.028f, 0.000f, 0.000f, 0.000f, 0.000f, 0.000f, 0.000f, 0.000f, 0.000f, 0.019f, 0.018f,
            0.034f, 0.106f, 0.110f, 0.080f, 0.200f, 0.188f, 0.153f, 0.067f, 0.030f, 0.042f, 0.048f, 0.032f,
            0.038f, 0.091f, 0.144f, 0.081f, 0.025f, 0.032f, 0.034f, 0.019f, 0.021f, 0.090f, 0.217f, 0.150f,
            0.082f, 0.076f, 0.069f, 0.027f, 0.000f, 0.022f, 0.058f, 0.104f, 0.057f, 0.028f, 0.053f, 0.088f};
        static const std::vector<float> para{0.014f, 0.040f, 0.111f, 0.172f, 0.159f, 0.110f,
                                             0.068f, 0.031f, 0.019f, 0.055f, 0.076f, 0.028f};
        static const std::vector<float> espera{
            0.039f, 0.070f, 0.046f, 0.014f, 0.021f, 0.020f, 0.006f, 0.008f, 0.049f, 0.082f, 0.106f, 0.098f,
            0.078f, 0.052f, 0.022f, 0.034f, 0.059f, 0.032f, 0.002f, 0.000f, 0.000f, 0.000f, 0.000f, 0.000f,
            0.000f, 0.000f, 0.000f, 0.013f, 0.008f, 0.038f, 0.119f, 0.134f, 0.072f, 0.033f, 0.039f, 0.037f,
            0.031f, 0.024f, 0.023f, 0.020f, 0.022f, 0.027f, 0.058f, 0.060f, 0.032f, 0.072f, 0.060f, 0.029f};
        const std::vector<float>& dice = corta ? para : espera;
        const auto en = [](const std::vector<float>& v, int i) {
            return i >= 0 && i < int(v.size()) ? v[std::size_t(i)] : 0.0f;
        };
        DetectorVozEncima d;
        QList<QPoint> cortes;
        for (int frase = 0; frase < 4; ++frase) {
            const bool ultima = frase == 3;
            const float g = float(ultima ? despues : antes);
            d.reiniciar();
            float salida = 0;
            for (int t = 0; t < int(sala.size()); ++t) {
                salida = std::max(en(sala, t), 0.9f * salida);
                const float eco = g * en(sala, t - retraso);
                const float voz = ultima ? float(persona) * en(dice, t - desde) : 0.0f;
                // Chords with a beat every quarter of a second.
                const float fondo = ultima ? float(musica) * (t % 12 < 3 ? 1.6f : 1.0f) : 0.0f;
                const float mic = 0.002f + std::sqrt(eco * eco + voz * voz + fondo * fondo);
                if (d.bloque(mic, salida, std::size_t(tarde))) {
                    cortes << QPoint(frase, t);
                    break; // the room stops
                }
            }
        }
        if (!cortada) {
            QVERIFY2(cortes.isEmpty(), qPrintable(QStringLiteral("cortada en la frase %1, bloque %2")
                                                      .arg(cortes.value(0).x())
                                                      .arg(cortes.value(0).y())));
            return;
        }
        QCOMPARE(cortes.size(), 1);
        QCOMPARE(cortes[0].x(), 3);
        // While the voice is heard, or within the trial that follows it.
        QVERIFY2(cortes[0].y() >= desde
                     && cortes[0].y() < desde + int(dice.size()) + int(DetectorVozEncima::bloquesPrueba),
                 qPrintable(QString::number(cortes[0].y())));
    }

    // The capture's latency in blocks of 1024 frames at 48 kHz (21.3 ms).
    void bloquesTarde_data()
    {
        QTest::addColumn<int>("usAntes");
        QTest::addColumn<bool>("conocido");
        QTest::addColumn<int>("bloques");
        QTest::newRow("sin latencia del servidor") << 400'000 << false << 0;
        QTest::newRow("ahora mismo") << 0 << true << 0;
        QTest::newRow("una fracción: uno") << 5'000 << true << 1;
        QTest::newRow("un bloque justo") << 21'333 << true << 1;
        QTest::newRow("400 ms") << 400'000 << true << 19;
        QTest::newRow("por delante del reloj") << -30'000 << true << 0;
    }

    void bloquesTarde()
    {
        QFETCH(int, usAntes);
        QFETCH(bool, conocido);
        QFETCH(int, bloques);
        const auto ahora = std::chrono::steady_clock::now();
        BloqueAudio b;
        b.frecuencia = 48000;
        b.muestras.assign(1024, 0.0f);
        if (conocido)
            b.sonado = ahora - std::chrono::microseconds(usAntes);
        QCOMPARE(MotorConversacion::bloquesTarde(b, ahora), std::size_t(bloques));
    }

    // A loud room echo is learned and raises the threshold; barge-in blocks
    // are not learned.
    void aprendeElEco()
    {
        DetectorVozEncima d;
        for (int i = 0; i < 8; ++i) {
            d.reiniciar();
            QVERIFY(!d.bloque(0.1f, 0.05f)); // ratio 2 > 1.7, one at a time: not learned
        }
        QCOMPARE(d.acople(), 1.0f);
        for (int i = 0; i < 30; ++i) {
            d.reiniciar();
            QVERIFY(!d.bloque(0.02f, 0.01f)); // quiet: ratio 2 learned
        }
        QVERIFY(!d.bloque(0.1f, 0.05f));
        QVERIFY(!d.bloque(0.1f, 0.05f)); // ratio 2 now under the 3.4 threshold
        QCOMPARE(d.acople(), 2.0f);
        QVERIFY(!d.bloque(0.2f, 0.05f));
        QVERIFY(d.bloque(0.2f, 0.05f)); // ratio 4 over it
    }
};

QTEST_GUILESS_MAIN(TestDetectorVozEncima)
#include "TestDetectorVozEncima.moc"
