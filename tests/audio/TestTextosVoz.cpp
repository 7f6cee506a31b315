#include "audio/TextosVoz.h"

#include <QTest>

Q_DECLARE_METATYPE(MotorVoz)

// Every view's words for the voice, by what the service announced: the
// natural voice is named only when its engine answered the handshake.
class TestTextosVoz : public QObject {
    Q_OBJECT

private slots:
    void vista_data()
    {
        QTest::addColumn<bool>("instalada");
        QTest::addColumn<bool>("activada");
        QTest::addColumn<bool>("lista");
        QTest::addColumn<MotorVoz>("motor");
        QTest::addColumn<bool>("lenta");
        QTest::addColumn<QString>("insignia");
        QTest::addColumn<QString>("estado");
        QTest::addColumn<QString>("enTarjeta"); // a piece of the card's text
        QTest::addColumn<bool>("reinstalar");
        const QString basica = "Voz básica (espeak-ng)";
        const auto n = MotorVoz::neural, b = MotorVoz::basica, x = MotorVoz::ninguno;
        QTest::newRow("sin instalar") << false << true << false << x << false << basica
                                      << "No instalada: habla la voz básica (espeak-ng)"
                                      << "Se descarga una sola vez (~8 GB). " << false;
        QTest::newRow("sin instalar, con un servicio básico")
            << false << true << true << b << false << basica << "No instalada: habla la voz básica (espeak-ng)"
            << "Mientras tanto habla la voz básica" << false;
        QTest::newRow("apagada") << true << false << true << n << false << basica << "Apagada"
                                 << "apagada en Configuración; habla la voz básica (espeak-ng)." << false;
        QTest::newRow("cargando") << true << true << false << x << false << "Instalada, cargando…"
                                  << "Cargando…"
                                  << "se está cargando; mientras tanto habla la voz básica" << false;
        QTest::newRow("natural") << true << true << true << n << false << "Qwen3-TTS local"
                                 << "Lista"
                                 << "La voz natural (Qwen3-TTS) habla desde tu computador, sin internet." << false;
        QTest::newRow("el modelo no cargó") << true << true << true << b << false << basica << basica
                                            << "no se pudo cargar y habla la voz básica (espeak-ng)" << true;
        QTest::newRow("sin motor anunciado")
            << true << true << true << x << false << basica << basica << "habla la voz básica" << true;
        QTest::newRow("natural pero lenta") << true << true << true << n << true << "Qwen3-TTS local"
                                            << "Lista (lenta en este computador)"
                                            << "tarda más de medio segundo en empezar. Si prefieres rapidez, "
                                               "apágala en Configuración y hablará la voz básica (espeak-ng)."
                                            << false;
    }
    // A service that died at start: its reason on the card and in the
    // settings, and a reinstall offered.
    void caida_data()
    {
        QTest::addColumn<int>("codigo");
        QTest::addColumn<QString>("linea");
        QTest::addColumn<QString>("motivo");
        QTest::newRow("un paquete falta") << 1 << "ModuleNotFoundError: No module named 'numpy.linalg'"
                                          << "le falta el paquete de Python «numpy»";
        QTest::newRow("otro error") << 1 << "SyntaxError: invalid syntax"
                                    << "falló al empezar; el motivo quedó en el registro";
        QTest::newRow("sin mensaje") << 3 << ""
                                     << "terminó al empezar, con el código 3";
    }

    void caida()
    {
        QFETCH(int, codigo);
        QFETCH(QString, linea);
        QFETCH(QString, motivo);
        QCOMPARE(TextosVoz::caida(codigo, linea), motivo);
        EstadoVoz e;
        e.caida = motivo;
        const TextosVoz::Vista v = TextosVoz::vista(true, true, e);
        QCOMPARE(v.estado, QStringLiteral("No arrancó"));
        QVERIFY2(v.tarjeta.contains(QStringLiteral("no arrancó: ") + motivo), qPrintable(v.tarjeta));
        QVERIFY(v.reinstalar);
    }

    void vista()
    {
        QFETCH(bool, instalada);
        QFETCH(bool, activada);
        QFETCH(bool, lista);
        QFETCH(MotorVoz, motor);
        QFETCH(bool, lenta);
        QFETCH(QString, enTarjeta);
        QFETCH(bool, reinstalar);
        EstadoVoz e;
        e.lista = lista;
        if (lista)
            e.puerto = 4000;
        e.motor = motor;
        e.lenta = lenta;
        const TextosVoz::Vista v = TextosVoz::vista(instalada, activada, e);
        QTEST(v.insignia, "insignia");
        QTEST(v.estado, "estado");
        QVERIFY2(v.tarjeta.contains(enTarjeta), qPrintable(v.tarjeta));
        QCOMPARE(v.reinstalar, reinstalar);
        QCOMPARE(v.tarjeta.contains("Qwen3-TTS") && !v.tarjeta.contains("Una voz neural"),
                 motor == MotorVoz::neural && instalada && activada && lista);
    }

    // Installed but not loading: the card and the settings say why and
    // offer the install again.
    void instaladaSinCargar()
    {
        EstadoVoz e;
        e.lista = true;
        e.puerto = 4000;
        e.motor = MotorVoz::basica;
        e.fallo = "falta el modelo Qwen/Qwen3-TTS-12Hz-0.6B-Base en este computador";
        const TextosVoz::Vista v = TextosVoz::vista(true, true, e);
        QCOMPARE(v.tarjeta, QString("La voz natural está instalada pero no cargó: falta el modelo "
                                    "Qwen/Qwen3-TTS-12Hz-0.6B-Base en este computador. Mientras tanto habla la voz "
                                    "básica (espeak-ng)."));
        QCOMPARE(v.estado, QString("No cargó"));
        QCOMPARE(v.insignia, QString("Voz básica (espeak-ng)"));
        QVERIFY(v.reinstalar);
    }

    // Before the download the card says what would run here; after the
    // install measured it too slow, it says how slow and why it is off,
    // until the user turns it on.
    void segunLaMedida_data()
    {
        QTest::addColumn<bool>("instalada");
        QTest::addColumn<bool>("activada");
        QTest::addColumn<int>("medida"); // ms; 0: none
        QTest::addColumn<QString>("estado");
        QTest::addColumn<QString>("enTarjeta");
        QTest::newRow("antes de instalar") << false << true << 0 << "No instalada: habla la voz básica (espeak-ng)"
                                           << "(~8 GB). Correrá en la CPU. Mientras tanto";
        QTest::newRow("lenta, apagada") << true << false << 7420 << "Apagada: tarda 7,4 s en empezar"
                                        << "quedó instalada pero apagada: en este computador tardó 7,4 s en empezar "
                                           "a hablar, y se enciende sola solo si empieza en menos de 3,0 s.";
        QTest::newRow("rápida, apagada a mano") << true << false << 900 << "Apagada"
                                                << "apagada en Configuración";
        QTest::newRow("lenta, encendida a mano") << true << true << 7420 << "Lista"
                                                 << "sin internet";
    }
    void segunLaMedida()
    {
        QFETCH(bool, instalada);
        QFETCH(bool, activada);
        QFETCH(int, medida);
        QFETCH(QString, enTarjeta);
        EstadoVoz lista;
        lista.lista = true;
        lista.puerto = 4000;
        lista.motor = MotorVoz::neural;
        const TextosVoz::Vista v = TextosVoz::vista(instalada, activada, lista, "Correrá en la CPU.",
                                                    medida ? std::optional<int>(medida) : std::nullopt);
        QTEST(v.estado, "estado");
        QVERIFY2(v.tarjeta.contains(enTarjeta), qPrintable(v.tarjeta));
    }
};

QTEST_GUILESS_MAIN(TestTextosVoz)
#include "TestTextosVoz.moc"
