// The real zuviia in its room, heard and spoken to through a sound server of
// the test's own: the person's utterances are espeak-ng speech fed to the
// microphone, the recognizer hears a script as the voice arrives, the agent
// is the fake one, and what the room says is recorded from the speaker.
#include "comun/Requisitos.h"
#include "SalaReal.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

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

        // The conversation is titled by the request, without the name
        // the room was called by.
        QTest::newRow("título sin «Oye Zuvi»") << Escenario{
            .frases = individual
                      + QList<Frase>{{QStringLiteral("Oye Zuvi, revisa las pruebas del módulo de audio"),
                                      QStringLiteral("oye zuvi revisa las pruebas del modulo de audio"),
                                      {}}},
            .alAgente = {instruccion},
            .enConversacion = {QStringLiteral("Revisa las pruebas del modulo de audio")},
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

    // Music goes on playing under a question addressed to the room: the
    // music state holds all along, and the question is closed by the
    // recognizer's end of speech, not by the voice detector (which hears
    // the music as voice) at its longest wait. The time from the end of
    // the question to the agent is printed.
    void preguntaSobreMusica()
    {
        const QString instruccion = QStringLiteral("oye zuvi revisa las pruebas del modulo de audio");
        QStringList guion;
        for (const Frase& f : individual)
            guion << f.oido;
        guion << instruccion;
        SalaReal sala(guion, {QStringLiteral("ignorarMusica=true")});
        VERIFICAR(sala.arrancar(), sala.fallo);
        VERIFICAR(sala.esperarRegistro(QStringLiteral("Voz: dice «Bienvenidos")), "no saludó");
        for (const Frase& f : individual) {
            VERIFICAR(sala.esperarQueHableYCalle(), "antes de «" + f.dicho.toUtf8() + "»");
            const int oidas = sala.frasesCerradas();
            sala.decir(f.dicho);
            VERIFICAR(SalaReal::esperar([&] { return sala.frasesCerradas() > oidas; }, 90000),
                      "«" + f.dicho.toUtf8() + "» no se oyó");
        }
        VERIFICAR(sala.esperarQueHableYCalle(), "la sala no calló tras el saludo");
        const qsizetype conMusica = sala.fin();
        sala.ponerMusica(0.4f);
        VERIFICAR(sala.esperarRegistro(QStringLiteral("Música de fondo: empezó"), conMusica), "sin música");
        // Music alone a while, as a room with music on has it.
        QThread::sleep(8);
        const qsizetype pregunta = sala.fin();
        sala.decir(QStringLiteral("Oye Zuvi, revisa las pruebas del módulo de audio"));
        VERIFICAR(SalaReal::esperar([&] { return sala.callado(); }, 90000), "la pregunta no sonó");
        QElapsedTimer reloj;
        reloj.start();
        VERIFICAR(SalaReal::esperar(
                      [&] {
                          return sala.entradasAgente().join('\n').contains(
                              QStringLiteral("revisa las pruebas del modulo de audio"));
                      },
                      90000),
                  "al agente no llegó la pregunta");
        qInfo("Del fin de la pregunta al agente: %lld ms", reloj.elapsed());
        VERIFICAR(sala.veces(QStringLiteral("Cierre por fin del reconocedor"), pregunta)
                          + sala.veces(QStringLiteral("Cierre sobre música"), pregunta)
                      > 0,
                  "la cerró el detector de voz, que oye la música como voz");
        VERIFICAR(sala.esperarQueHableYCalle(2.0), "la sala no calló");
        // The same music played all along: it began once and never ended.
        VERIFICAR(sala.veces(QStringLiteral("Música de fondo: empezó"), conMusica) == 1
                      && sala.veces(QStringLiteral("Música de fondo: terminó"), conMusica) == 0,
                  "la música cambió de estado mientras sonaba");
        VERIFICAR(sala.vivo(), "zuviia terminó antes de tiempo");
    }

    // A meeting of two people, each in an espeak-ng voice of their own,
    // with the room's real voice service taking their voice prints: no
    // remark in the minutes goes under the other person's name.
    void reunionDeDosVoces_data()
    {
        QTest::addColumn<QStringList>("vozAna");
        QTest::addColumn<QStringList>("vozPedro");
        QTest::newRow("dos hombres") << QStringList{"-v", "es-419"} << QStringList{"-v", "es", "-p", "30"};
        QTest::newRow("hombre y mujer") << QStringList{"-v", "es+f3"} << QStringList{"-v", "es+m3"};
    }

    void reunionDeDosVoces()
    {
        QFETCH(QStringList, vozAna);
        QFETCH(QStringList, vozPedro);
        struct Dicho {
            QString texto;
            QString oido;
            bool ana;
        };
        const QList<Dicho> dichos{
            {QStringLiteral("en grupo"), QStringLiteral("en grupo"), true},
            {QStringLiteral("Me llamo Ana y soy diseñadora."), QStringLiteral("me llamo ana y soy diseñadora"), true},
            {QStringLiteral("Me llamo Pedro y soy programador."), QStringLiteral("me llamo pedro y soy programador"),
             false},
            {QStringLiteral("listo"), QStringLiteral("listo"), true},
            {QStringLiteral("Creo que el botón debería ser azul."),
             QStringLiteral("creo que el boton deberia ser azul"), true},
            {QStringLiteral("Sí, y la tipografía más grande."), QStringLiteral("si y la tipografia mas grande"), false},
            {QStringLiteral("Podemos revisarlo mañana por la tarde."),
             QStringLiteral("podemos revisarlo mañana por la tarde"), true},
            {QStringLiteral("Me parece bien, lo dejamos así."), QStringLiteral("me parece bien lo dejamos asi"), false},
        };
        QStringList guion;
        for (const Dicho& d : dichos)
            guion << d.oido;
        SalaReal sala(guion);
        sala.instalarServicioVoz();
        VERIFICAR(sala.arrancar(), sala.fallo);
        VERIFICAR(sala.esperarRegistro(QStringLiteral("Voz: dice «Bienvenidos")), "no saludó");
        for (qsizetype i = 0; i < dichos.size(); ++i) {
            const Dicho& d = dichos[i];
            // The room answers up to the first remark; remarks go to the
            // minutes without a word.
            VERIFICAR(sala.esperarQueHableYCalle(1.2, i <= 4), "antes de «" + d.texto.toUtf8() + "»");
            const int oidas = sala.frasesCerradas();
            sala.decir(d.texto, 1, d.ana ? vozAna : vozPedro);
            VERIFICAR(SalaReal::esperar([&] { return sala.frasesCerradas() > oidas; }, 90000),
                      "«" + d.texto.toUtf8() + "» no se oyó");
        }
        // The four remarks reach the minutes, each under its speaker's
        // name or under none.
        QList<QJsonObject> notas;
        VERIFICAR(SalaReal::esperar(
                      [&] {
                          notas.clear();
                          const QJsonArray conversaciones = QJsonDocument::fromJson(sala.almacen().toUtf8()).array();
                          for (const QJsonValue& c : conversaciones)
                              for (const QJsonValue& m : c.toObject().value("mensajes").toArray())
                                  if (m.toObject().value("rol").toString() == QLatin1String("acta")
                                      && !m.toObject().value("texto").toString().startsWith(QLatin1String("me llamo")))
                                      notas << m.toObject();
                          return notas.size() >= 4;
                      },
                      90000),
                  "el acta tiene " + QByteArray::number(notas.size()) + " notas");
        for (const QJsonObject& n : notas) {
            const QString texto = n.value("texto").toString();
            const QString autor = n.value("autor").toString();
            bool deAna = false;
            for (const Dicho& d : dichos)
                if (d.oido == texto)
                    deAna = d.ana;
            qInfo("«%s»: %s", qPrintable(texto), autor.isEmpty() ? "sin nombre" : qPrintable(autor));
            VERIFICAR(autor != (deAna ? QStringLiteral("Pedro") : QStringLiteral("Ana")),
                      "«" + texto.toUtf8() + "» quedó a nombre de " + autor.toUtf8());
        }
        VERIFICAR(sala.vivo(), "zuviia terminó antes de tiempo");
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
