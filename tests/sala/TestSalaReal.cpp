// The real zuviia in its room, heard and spoken to through a sound server of
// the test's own: the person's utterances are espeak-ng speech fed to the
// microphone, the recognizer hears a script as the voice arrives, the agent
// is the fake one, and what the room says is recorded from the speaker.
#include "comun/Requisitos.h"
#include "SalaReal.h"

namespace {

// Interrupts ignored: the rest keeps streaming in, as from an agent slow to stop.
const char* const cuatroFrases = R"({"interrupcion": [], "turnos": [[{"sistema": "init"}, {"bloque": "text"},
    {"delta": "Primera frase de la respuesta, que es bastante larga para durar un rato. "},
    {"esperar": 3000, "delta": "Segunda frase de la respuesta, también bastante larga. "},
    {"esperar": 3000, "delta": "Tercera frase de la respuesta, casi al final. "},
    {"esperar": 3000, "delta": "Cuarta frase y última de la respuesta."},
    {"finBloque": true},
    {"resultado": "Primera frase de la respuesta, que es bastante larga para durar un rato. Segunda frase de la respuesta, también bastante larga. Tercera frase de la respuesta, casi al final. Cuarta frase y última de la respuesta."}]]})";

} // namespace

class TestSalaReal : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { EXIGIR(herramientasSala(), "Faltan pulseaudio, parec, espeak-ng, sox o dbus-daemon"); }

    void escenarios_data()
    {
        QTest::addColumn<Escenario>("e");
        const QString instruccion = QStringLiteral("revisa las pruebas del modulo de audio");
        const Frase pedido{QStringLiteral("revisa las pruebas del módulo de audio"), instruccion, {}};

        QTest::newRow("sesión individual") << Escenario{
            .frases = individual + QList<Frase>{pedido},
            .alAgente = {instruccion},
            .enRegistro = {QStringLiteral("Voz: dice «Perfecto. ¿Con quién"), QStringLiteral("Voz: dice «Hecho.")},
            .ajustesAlFinal = {QStringLiteral("modoGrupo=false")},
            .seOye = true,
        };

        QTest::newRow("reunión desde el inicio") << Escenario{
            .frases = {{QStringLiteral("en grupo"), QStringLiteral("en grupo"), {}},
                       {QStringLiteral("me llamo Ana y soy diseñadora"),
                        QStringLiteral("me llamo ana y soy diseñadora"),
                        {}},
                       {QStringLiteral("me llamo Pedro y soy programador"),
                        QStringLiteral("me llamo pedro y soy programador"),
                        {}},
                       {QStringLiteral("listo"), QStringLiteral("listo"), {}},
                       {QStringLiteral("creo que el botón debería ser azul"),
                        QStringLiteral("creo que el botón debería ser azul"),
                        {}}},
            .nuncaAlAgente = {QStringLiteral("listo"), QStringLiteral("azul")},
            .enRegistro = {QStringLiteral("Reunión: presentaciones"), QStringLiteral("Reunión: se presentó Ana"),
                           QStringLiteral("Voz: dice «Hola, Ana."), QStringLiteral("Reunión: se presentó Pedro"),
                           QStringLiteral("Modo grupo: frase sin «Zuvi», al acta")},
            .nuncaEnRegistro = {QStringLiteral("Mucho gusto")},
            .ajustesAlFinal = {QStringLiteral("modoGrupo=true")},
        };

        // "para" said over the first sentence of an answer still streaming.
        QTest::newRow("para a media respuesta") << Escenario{
            .frases = individual
                      + QList<Frase>{pedido,
                                     {QStringLiteral("para"), QStringLiteral("para"),
                                      QStringLiteral("Voz: dice «Primera frase")}},
            // As a user has it: music ignored, and a monotone voice is no music.
            .ajustes = {QStringLiteral("ignorarMusica=true")},
            .agente = cuatroFrases,
            .alAgente = {instruccion},
            .enRegistro = {QStringLiteral("Comando: para")},
            .nuncaEnRegistro = {QStringLiteral("Voz: dice «Segunda frase"), QStringLiteral("Voz: dice «Tercera frase"),
                                QStringLiteral("Música de fondo: empezó")},
            .enConversacion = {QStringLiteral("Cuarta frase")},
        };

        // Spoken commands: the phrase, then what the room says and keeps.
        QTest::newRow("repite") << Escenario{
            .frases = individual + QList<Frase>{pedido, {QStringLiteral("repite"), QStringLiteral("repite"), {}}},
            .alAgente = {instruccion},
            .nuncaAlAgente = {QStringLiteral("repite")},
            .trasLaUltima = {QStringLiteral("Voz: dice «Hecho.")},
            .seOye = true,
        };
        QTest::newRow("más despacio") << Escenario{
            .frases = individual + QList<Frase>{{QStringLiteral("más despacio"), QStringLiteral("mas despacio"), {}}},
            .trasLaUltima = {QStringLiteral("Voz: dice «Listo, hablo más despacio.")},
            .ajustesAlFinal = {QStringLiteral("velocidadVoz=1.05")},
            .seOye = true,
        };
        QTest::newRow("modo grupo") << Escenario{
            .frases = individual + QList<Frase>{{QStringLiteral("modo grupo"), QStringLiteral("modo grupo"), {}}},
            .nuncaAlAgente = {QStringLiteral("grupo")},
            .trasLaUltima = {QStringLiteral("Voz: dice «Modo grupo: desde ahora respondo solo")},
            .ajustesAlFinal = {QStringLiteral("modoGrupo=true")},
            .seOye = true,
        };

        // A voice across the room under music, without the assistant's name.
        QTest::newRow("música de fondo") << Escenario{
            .frases =
                individual
                + QList<Frase>{{QStringLiteral("revisa las pruebas del módulo de audio"), instruccion, {}, 0.4f, 1.0f}},
            .ajustes = {QStringLiteral("ignorarMusica=true")},
            .nuncaAlAgente = {instruccion},
            .enRegistro = {QStringLiteral("Música de fondo: frase ignorada")},
        };

        // Codex takes one request at a time: the second, said while the
        // first still works, waits for it and then goes, once.
        QTest::newRow("pedido mientras el agente trabaja") << Escenario{
            .frases = individual
                      + QList<Frase>{pedido,
                                     {QStringLiteral("después ordena los archivos de la carpeta"),
                                      QStringLiteral("despues ordena los archivos de la carpeta"),
                                      {}}},
            .ajustes = {QStringLiteral("agente=codex")},
            .agente = R"({"turnos": [[{"esperar": 25000, "linea": "Listo."}]]})",
            .turnos = {instruccion, QStringLiteral("despues ordena los archivos de la carpeta")},
            .enRegistro = {QStringLiteral("Pedido anotado mientras el agente trabaja (1 en espera)")},
        };
    }

    void escenarios()
    {
        QFETCH(Escenario, e);
        recorrer(e);
    }

    // A request after the room has been quiet a good while: the silence
    // reaches the recognizer in batches, the voice at once. On its own, as
    // each test function has its own time limit.
    void pedidoTrasUnSilencioLargo()
    {
        const QString instruccion = QStringLiteral("revisa las pruebas del modulo de audio");
        recorrer(Escenario{
            .frases = individual
                      + QList<Frase>{{QStringLiteral("revisa las pruebas del módulo de audio"),
                                      instruccion,
                                      {},
                                      1.0f,
                                      0.0f,
                                      6}},
            .alAgente = {instruccion},
            .enRegistro = {QStringLiteral("Voz: dice «Hecho.")},
        });
    }
};

QTEST_GUILESS_MAIN(TestSalaReal)
#include "TestSalaReal.moc"
