// The real zuviia in its room, heard and spoken to through a sound server of
// the test's own: the person's utterances are espeak-ng speech fed to the
// microphone, the recognizer hears a script as the voice arrives, the agent
// is the fake one, and what the room says is recorded from the speaker.
#include "SalaReal.h"

namespace {

struct Escenario {
    QList<Frase> frases = {};
    QStringList ajustes = {};
    QByteArray agente = {};       // the agent's scenario, or its default answer
    QStringList alAgente = {};    // what reaches the agent's standard input
    QStringList nuncaAlAgente = {};
    QStringList enRegistro = {};  // lines the log comes to hold, in any order
    QStringList trasLaUltima = {}; // lines the log comes to hold after the last utterance
    QStringList nuncaEnRegistro = {};
    QStringList enConversacion = {}; // texts the stored conversations come to hold
    QStringList ajustesAlFinal = {}; // "clave=valor"
    bool seOye = false;      // the room's voice heard after the last utterance
};

// Interrupts ignored: the rest keeps streaming in, as from an agent slow to stop.
const char* const cuatroFrases = R"({"interrupcion": [], "turnos": [[{"sistema": "init"}, {"bloque": "text"},
    {"delta": "Primera frase de la respuesta, que es bastante larga para durar un rato. "},
    {"esperar": 3000, "delta": "Segunda frase de la respuesta, también bastante larga. "},
    {"esperar": 3000, "delta": "Tercera frase de la respuesta, casi al final. "},
    {"esperar": 3000, "delta": "Cuarta frase y última de la respuesta."},
    {"finBloque": true},
    {"resultado": "Primera frase de la respuesta, que es bastante larga para durar un rato. Segunda frase de la respuesta, también bastante larga. Tercera frase de la respuesta, casi al final. Cuarta frase y última de la respuesta."}]]})";

} // namespace

Q_DECLARE_METATYPE(Escenario)

class TestSalaReal : public QObject {
    Q_OBJECT

    static bool herramientas()
    {
        for (const char* p : {"pulseaudio", "parec", "espeak-ng", "sox", "dbus-daemon"})
            if (QStandardPaths::findExecutable(QString::fromLatin1(p)).isEmpty())
                return false;
        return true;
    }

private slots:
    void initTestCase()
    {
        if (!herramientas())
            QSKIP("Faltan pulseaudio, parec, espeak-ng, sox o dbus-daemon");
    }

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
                       {QStringLiteral("me llamo Ana y soy diseñadora"), QStringLiteral("me llamo ana y soy diseñadora"), {}},
                       {QStringLiteral("me llamo Pedro y soy programador"), QStringLiteral("me llamo pedro y soy programador"), {}},
                       {QStringLiteral("listo"), QStringLiteral("listo"), {}},
                       {QStringLiteral("creo que el botón debería ser azul"), QStringLiteral("creo que el botón debería ser azul"), {}}},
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
            .frases = individual + QList<Frase>{{QStringLiteral("revisa las pruebas del módulo de audio"), instruccion, {}, 0.4f, 1.0f}},
            .ajustes = {QStringLiteral("ignorarMusica=true")},
            .nuncaAlAgente = {instruccion},
            .enRegistro = {QStringLiteral("Música de fondo: frase ignorada")},
        };
    }

    void escenarios()
    {
        QFETCH(Escenario, e);
        QStringList guion;
        for (const Frase& f : e.frases)
            guion << f.oido;
        SalaReal sala(guion, e.ajustes);
        if (!e.agente.isEmpty())
            sala.agente().escenario(e.agente.constData());
        VERIFICAR(sala.arrancar(), sala.fallo);
        VERIFICAR(sala.esperarRegistro(QStringLiteral("Voz: dice «Bienvenidos")), "no saludó");

        size_t antes = 0;
        qsizetype ultima = 0;
        for (const Frase& f : e.frases) {
            if (f.tras.isEmpty())
                VERIFICAR(sala.esperarQueHableYCalle(), "antes de «" + f.dicho.toUtf8() + "»");
            else
                VERIFICAR(sala.esperarRegistro(f.tras), "antes de «" + f.dicho.toUtf8() + "»");
            if (f.musica > 0) {
                sala.ponerMusica(f.musica);
                VERIFICAR(sala.esperarRegistro(QStringLiteral("Música de fondo: empezó"), sala.fin()), "sin música");
            }
            const int oidas = sala.frasesCerradas();
            antes = sala.ventanas();
            ultima = sala.fin();
            sala.decir(f.dicho, f.volumen);
            VERIFICAR(SalaReal::esperar([&] { return sala.frasesCerradas() > oidas; }, 90000),
                     "«" + f.dicho.toUtf8() + "» no se oyó");
        }
        for (const QString& linea : e.alAgente)
            VERIFICAR(SalaReal::esperar([&] { return sala.entradasAgente().join('\n').contains(linea); }, 90000),
                     "al agente no llegó «" + linea.toUtf8() + "»");
        for (const QString& linea : e.enRegistro)
            VERIFICAR(sala.esperarRegistro(linea), "falta «" + linea.toUtf8() + "»");
        for (const QString& linea : e.trasLaUltima)
            VERIFICAR(sala.esperarRegistro(linea, ultima), "tras la última frase falta «" + linea.toUtf8() + "»");
        for (const QString& t : e.enConversacion)
            VERIFICAR(SalaReal::esperar([&] { return sala.almacen().contains(t); }, 90000),
                     "la conversación no tiene «" + t.toUtf8() + "»");
        // The room has had its say about the last utterance.
        VERIFICAR(sala.esperarQueHableYCalle(2.0, e.seOye), "la sala no calló");
        if (e.seOye)
            VERIFICAR(sala.segundosOidos(antes) > 0.2, QByteArray::number(sala.segundosOidos(antes)) + " s oídos");
        const QString dado = sala.entradasAgente().join('\n');
        for (const QString& t : e.nuncaAlAgente)
            VERIFICAR(!dado.contains(t, Qt::CaseInsensitive), "al agente llegó «" + t.toUtf8() + "»");
        for (const QString& t : e.nuncaEnRegistro)
            VERIFICAR(sala.veces(t) == 0, "el registro tiene «" + t.toUtf8() + "»");
        VERIFICAR(sala.vivo(), "zuviia terminó antes de tiempo");
        sala.terminar();
        const QSettings ajustes = sala.ajustes();
        for (const QString& par : e.ajustesAlFinal)
            QCOMPARE(ajustes.value(par.section('=', 0, 0)).toString(), par.section('=', 1));
    }
};

QTEST_GUILESS_MAIN(TestSalaReal)
#include "TestSalaReal.moc"
