// The room's spoken commands in the real zuviia: each phrase said into the
// microphone after an individual start, then what the room says, logs and
// keeps, and that the phrase never reaches the agent as a request.
#include "comun/Requisitos.h"
#include "SalaReal.h"

class TestSalaOrdenes : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { EXIGIR(herramientasSala(), "Faltan pulseaudio, parec, espeak-ng, sox o dbus-daemon"); }

    // ctest runs these rows by name, split over two processes
    // (tests/sala/CMakeLists.txt): a row added here is added there too.
    void ordenes_data()
    {
        QTest::addColumn<Escenario>("e");
        const auto tras = [](const QString& dicho, const QString& oido) {
            return individual + QList<Frase>{{dicho, oido, {}}};
        };

        QTest::newRow("espera") << Escenario{
            .frases = tras(QStringLiteral("espera"), QStringLiteral("espera")),
            .nuncaAlAgente = {QStringLiteral("espera")},
            .trasLaUltima = {QStringLiteral("Comando: espera")},
        };
        QTest::newRow("cambiar de persona") << Escenario{
            .frases = tras(QStringLiteral("cambiar de persona"), QStringLiteral("cambiar de persona")),
            .nuncaAlAgente = {QStringLiteral("persona")},
            .trasLaUltima = {QStringLiteral("Voz: dice «Claro. ¿Con quién trabajo ahora?")},
            .seOye = true,
        };
        QTest::newRow("más rápido") << Escenario{
            .frases = tras(QStringLiteral("más rápido"), QStringLiteral("mas rapido")),
            .nuncaAlAgente = {QStringLiteral("rapido")},
            .trasLaUltima = {QStringLiteral("Voz: dice «Listo, hablo más rápido.")},
            .ajustesAlFinal = {QStringLiteral("velocidadVoz=1.25")},
            .seOye = true,
        };
        QTest::newRow("qué estás haciendo") << Escenario{
            .frases = tras(QStringLiteral("qué estás haciendo"), QStringLiteral("que estas haciendo")),
            .nuncaAlAgente = {QStringLiteral("haciendo")},
            .trasLaUltima = {QStringLiteral("Voz: dice «No estoy haciendo nada ahora.")},
            .seOye = true,
        };
        // A new project greets the room again, as a fresh start does.
        QTest::newRow("nuevo proyecto") << Escenario{
            .frases = tras(QStringLiteral("nuevo proyecto"), QStringLiteral("nuevo proyecto")),
            .nuncaAlAgente = {QStringLiteral("proyecto")},
            .trasLaUltima = {QStringLiteral("Voz: dice «Bienvenidos")},
            .seOye = true,
        };
        QTest::newRow("terminamos por hoy") << Escenario{
            .frases = tras(QStringLiteral("terminamos por hoy"), QStringLiteral("terminamos por hoy")),
            .nuncaAlAgente = {QStringLiteral("terminamos")},
            .trasLaUltima = {QStringLiteral("Voz: dice «Hasta pronto, Ana.")},
            .seOye = true,
        };
    }

    void ordenes()
    {
        QFETCH(Escenario, e);
        recorrer(e);
    }
};

QTEST_GUILESS_MAIN(TestSalaOrdenes)
#include "TestSalaOrdenes.moc"
