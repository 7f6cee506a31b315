// The room's own voice reaching the microphone through a loopback on the
// test's own sound server, at three gains, with the echo canceller off and
// on: the real zuviia, the scripted recognizer hearing the room's words in
// its echo, the fake agent.
#include "comun/Requisitos.h"
#include "SalaReal.h"

namespace {

// Three sentences at once, then "Hecho." for what follows.
const char* const tresFrases = R"({"turnos": [[{"sistema": "init"}, {"bloque": "text"},
    {"delta": "Primera frase de la respuesta, que es bastante larga para durar un rato. Segunda frase de la respuesta, también bastante larga para oírla. Tercera frase de la respuesta, que nadie quiere oír ya."},
    {"finBloque": true},
    {"resultado": "Primera frase de la respuesta, que es bastante larga para durar un rato. Segunda frase de la respuesta, también bastante larga para oírla. Tercera frase de la respuesta, que nadie quiere oír ya."}],
    [{"sistema": "init"}, {"bloque": "text"}, {"delta": "Hecho."}, {"finBloque": true}, {"resultado": "Hecho."}]]})";

// Times the room stopped itself for a voice over its own: by its level, or
// by words its echo canceller let through.
int cortes(const SalaReal& sala, qsizetype desde = 0)
{
    return sala.veces(QStringLiteral("Duplex: voz encima"), desde)
           + sala.veces(QStringLiteral("Duplex: interrupción"), desde);
}

// The echo coupling the room's last microphone line reports.
double ecoAprendido(const SalaReal& sala)
{
    const QString r = sala.registro();
    const QString clave = QStringLiteral("eco aprendido ");
    const qsizetype i = r.lastIndexOf(clave);
    return i < 0 ? 0 : r.mid(i + clave.size(), 5).toDouble();
}

// Seconds espeak-ng takes to say `texto` at its own speed.
double segundosEspeak(const QString& texto, const QString& carpeta)
{
    return double(hablaEspeak(texto, carpeta).size()) / 48000;
}

} // namespace

class TestSalaEco : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        for (const char* p : {"pulseaudio", "pactl", "parec", "espeak-ng", "sox", "dbus-daemon"})
            EXIGIR(!QStandardPaths::findExecutable(QString::fromLatin1(p)).isEmpty(),
                   "Faltan pulseaudio, pactl, parec, espeak-ng, sox o dbus-daemon");
    }

    // The room's own voice reaches the microphone, as from a laptop's
    // speakers: it never cuts itself off, none of it reaches the agent, and
    // a person speaking over it at `volumen` (the least the room can tell
    // from its own voice) still stops it. With `aMedias` the echo starts
    // only after the room has greeted and answered without it (headphones
    // unplugged, speakers turned up): what it learned of a silent
    // microphone must not cut what it says next.
    // ctest runs these rows by name, split over two processes
    // (tests/sala/CMakeLists.txt): a row added here is added there too.
    void eco_data()
    {
        QTest::addColumn<double>("db");
        QTest::addColumn<bool>("cancelacion");
        QTest::addColumn<bool>("aMedias");
        QTest::addColumn<float>("volumen");
        for (double db : {0.0, -6.0, -20.0})
            for (bool cancelacion : {false, true})
                QTest::newRow(
                    qPrintable(QStringLiteral("%1 dB, cancelación %2").arg(db).arg(cancelacion ? "sí" : "no")))
                    << db << cancelacion << false << (db >= 0 ? 3.5f : 2.0f);
        QTest::newRow("0 dB a media sesión, cancelación no") << 0.0 << false << true << 3.5f;
        QTest::newRow("0 dB a media sesión, cancelación sí") << 0.0 << true << true << 2.0f;
    }

    void eco()
    {
        QFETCH(double, db);
        QFETCH(bool, cancelacion);
        QFETCH(bool, aMedias);
        QFETCH(float, volumen);
        const QString instruccion = QStringLiteral("revisa las pruebas del modulo de audio");
        const QString encima = QStringLiteral("espera cambia el color del boton a verde");
        QStringList guion;
        for (const Frase& f : individual)
            guion << f.oido;
        guion << instruccion << encima;
        SalaReal sala(guion,
                      {QStringLiteral("cancelacionEco=") + (cancelacion ? "true" : "false"),
                       QStringLiteral("ignorarMusica=true")},
                      db);
        sala.ecoDesdeElInicio = !aMedias;
        sala.agente().escenario(tresFrases);
        VERIFICAR(sala.arrancar(), sala.fallo);
        VERIFICAR(sala.esperarRegistro(QStringLiteral("Voz: dice «Bienvenidos")), "no saludó");
        qsizetype respuesta = 0;
        const QList<Frase> frases = individual
                                    + QList<Frase>{
                                        {QStringLiteral("revisa las pruebas del módulo de audio"), instruccion, {}}};
        for (const Frase& f : frases) {
            VERIFICAR(sala.esperarQueHableYCalle(), "antes de «" + f.dicho.toUtf8() + "»");
            // The room has greeted and answered once, all without echo.
            if (aMedias && &f == &frases[1])
                VERIFICAR(sala.encenderEco(), "no se pudo encender el eco");
            const int oidas = sala.frasesCerradas();
            respuesta = sala.fin();
            sala.decir(f.dicho);
            VERIFICAR(SalaReal::esperar([&] { return sala.frasesCerradas() > oidas; }, 90000),
                      "«" + f.dicho.toUtf8() + "» no se oyó");
        }
        VERIFICAR(SalaReal::esperar([&] { return sala.entradasAgente().join('\n').contains(instruccion); }, 90000),
                  "al agente no llegó la instrucción");
        VERIFICAR(sala.esperarRegistro(QStringLiteral("Voz: dice «Primera frase"), respuesta),
                  "no empezó la respuesta");
        const size_t primera = sala.ventanas();
        VERIFICAR(sala.esperarRegistro(QStringLiteral("Voz: dice «Segunda frase"), respuesta),
                  "no siguió la respuesta");
        const double oida = sala.segundosOidos(primera);
        // A second of the next sentence, its echo in the microphone all along.
        const size_t segunda = sala.ventanas();
        VERIFICAR(SalaReal::esperar([&] { return sala.segundosOidos(segunda) >= 1.0; }, 90000),
                  "calló antes de tiempo");
        // Nothing it said so far was cut by its own echo: the first
        // sentence was heard about as long as espeak-ng takes to say it.
        VERIFICAR(cortes(sala) == 0, "se cortó con su propio eco");
        const double entera = segundosEspeak(
            QStringLiteral("Primera frase de la respuesta, que es bastante larga para durar un rato."), sala.carpeta());
        VERIFICAR(oida > 0.5 * entera, QByteArray::number(oida) + " s oídos de " + QByteArray::number(entera));
        // The echo switched on did reach the microphone, and the room
        // learned it.
        if (aMedias)
            VERIFICAR(ecoAprendido(sala) > 0.3, "eco aprendido " + QByteArray::number(ecoAprendido(sala)));

        // The person speaks over the second sentence: the room stops, and
        // what the person said is the next instruction.
        const qsizetype encimaDesde = sala.fin();
        // With the speaker as loud in the microphone as the person, only a
        // voice well above it can tell itself from the echo.
        sala.decir(QStringLiteral("espera, cambia el color del botón a verde"), volumen);
        VERIFICAR(SalaReal::esperar([&] { return cortes(sala, encimaDesde) > 0; }, 90000), "la persona no la calló");
        VERIFICAR(SalaReal::esperar([&] { return sala.entradasAgente().join('\n').contains(encima); }, 90000),
                  "al agente no llegó lo dicho encima");
        VERIFICAR(sala.esperarQueHableYCalle(2.0), "la sala no calló");
        VERIFICAR(sala.veces(QStringLiteral("Voz: dice «Tercera frase")) == 0, "siguió la respuesta cortada");
        // Of the room's own voice, nothing went to the agent.
        const QString dado = sala.entradasAgente().join('\n');
        for (const char* suyo : {"frase", "respuesta", "Bienvenid", "Perfecto", "Mucho gusto"})
            VERIFICAR(!dado.contains(QLatin1String(suyo), Qt::CaseInsensitive),
                      QByteArray("al agente llegó «") + suyo + "»");
        VERIFICAR(sala.vivo(), "zuviia terminó antes de tiempo");
    }
};

QTEST_GUILESS_MAIN(TestSalaEco)
#include "TestSalaEco.moc"
