#include "PartesSalaPrueba.h"
#include "projects/HablaSala.h"

#include <QTest>

Q_DECLARE_METATYPE(FaseDialogo)

using namespace std::chrono_literals;

using PartesSalaPrueba::origen;

namespace {

HablaSala habla()
{
    return HablaSala([](const QString&, std::function<void(bool)>) {}, {});
}

}

// The room's voice: its turns, the segment after it speaks and the echo of
// its own words in what the microphone hears.
class TestHablaSala : public QObject {
    Q_OBJECT

private slots:
    void velocidad_data()
    {
        QTest::addColumn<float>("guardada");
        QTest::addColumn<float>("velocidad");
        QTest::newRow("sin guardar") << 0.0f << 0.5f;
        QTest::newRow("guardada") << 0.8f << 0.8f;
        QTest::newRow("negativa") << -1.0f << 0.5f;
    }
    void velocidad()
    {
        QFETCH(float, guardada);
        QTEST(HablaSala::velocidad(guardada), "velocidad");
    }

    void segmentoAparte_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<bool>("cancelaEco");
        QTest::addColumn<FaseDialogo>("fase");
        QTest::addColumn<bool>("aparte");
        QTest::newRow("pregunta") << "¿Con quién trabajo hoy? " << true << FaseDialogo::libre << true;
        QTest::newRow("sin cancelar eco") << "Hola." << false << FaseDialogo::libre << true;
        QTest::newRow("con eco cancelado") << "Hola." << true << FaseDialogo::libre << false;
        QTest::newRow("esperando la modalidad") << "Hola." << false << FaseDialogo::esperandoModalidad << false;
        QTest::newRow("la pregunta de modalidad")
            << "¿Individual o en grupo?" << false << FaseDialogo::esperandoModalidad << true;
    }
    void segmentoAparte()
    {
        QFETCH(QString, texto);
        QFETCH(bool, cancelaEco);
        QFETCH(FaseDialogo, fase);
        QTEST(HablaSala::segmentoAparte(texto, cancelaEco, fase), "aparte");
    }

    // Only the newest turn is current.
    void turnos()
    {
        HablaSala h = habla();
        const int primero = h.nuevoTurno();
        QVERIFY(h.esTurnoVigente(primero));
        const int segundo = h.nuevoTurno();
        QVERIFY(!h.esTurnoVigente(primero));
        QVERIFY(h.esTurnoVigente(segundo));
    }

    // During the half second after the room spoke, a text of its own words
    // waits for the guard's end; not once the guard is over, nor words it
    // did not say, nor while it waits for an answer.
    void retener_data()
    {
        QTest::addColumn<QString>("oido");
        QTest::addColumn<int>("tras");
        QTest::addColumn<FaseDialogo>("fase");
        QTest::addColumn<int>("espera");
        QTest::newRow("su voz en la guardia") << "con quién trabajo" << 100 << FaseDialogo::libre << 401;
        QTest::newRow("al final de la guardia") << "con quién trabajo" << 499 << FaseDialogo::libre << 2;
        QTest::newRow("guardia terminada") << "con quién trabajo" << 500 << FaseDialogo::libre << -1;
        QTest::newRow("otras palabras") << "con Ana" << 100 << FaseDialogo::libre << -1;
        QTest::newRow("esperando respuesta") << "con quién trabajo" << 100 << FaseDialogo::esperandoModalidad << -1;
    }
    void retener()
    {
        QFETCH(QString, oido);
        QFETCH(int, tras);
        QFETCH(FaseDialogo, fase);
        QFETCH(int, espera);
        HablaSala h = habla();
        h.empiezaADecir(QStringLiteral("¿Con quién trabajo hoy?"), origen);
        h.abrirGuardia(origen);
        const auto r = h.retener(oido, fase, origen.addMSecs(tras));
        QCOMPARE(r ? int(r->count()) : -1, espera);
    }

    // Heard over the room: while it speaks, or begun before it finished.
    void oidoSobreLaSala_data()
    {
        QTest::addColumn<bool>("hablo");
        QTest::addColumn<int>("inicio");
        QTest::addColumn<bool>("salaHabla");
        QTest::addColumn<bool>("sobre");
        QTest::newRow("la sala habla") << false << 0 << true << true;
        QTest::newRow("empezó antes de que terminara") << true << -1 << false << true;
        QTest::newRow("empezó después") << true << 1 << false << false;
        QTest::newRow("sin inicio") << true << 0 << false << false;
    }
    void oidoSobreLaSala()
    {
        QFETCH(bool, hablo);
        QFETCH(int, inicio);
        QFETCH(bool, salaHabla);
        HablaSala h = habla();
        if (hablo)
            h.terminoDeDecir(origen);
        const QDateTime cuando = inicio == 0 ? QDateTime() : origen.addMSecs(inicio);
        QTEST(h.oidoSobreLaSala(cuando, salaHabla), "sobre");
    }

    // The room's words come back through the microphone: an utterance of
    // them only is its echo; a person's words after them are not.
    void ecos_data()
    {
        QTest::addColumn<QString>("oido");
        QTest::addColumn<int>("tras");
        QTest::addColumn<bool>("suVoz");
        QTest::addColumn<bool>("alCerrar");
        QTest::addColumn<bool>("enPresentacion");
        QTest::addColumn<bool>("reciente");
        QTest::newRow("sus palabras al tiro") << "perfecto trabajamos en grupo" << 1000 << true << true << true << true;
        QTest::newRow("sus palabras a los 5 s")
            << "perfecto trabajamos en grupo" << 5000 << true << true << true << false;
        QTest::newRow("sus palabras a los 20 s")
            << "perfecto trabajamos en grupo" << 20000 << false << true << true << false;
        QTest::newRow("una persona") << "me llamo Ana y soy arquitecta" << 1000 << false << false << false << false;
    }
    void ecos()
    {
        QFETCH(QString, oido);
        QFETCH(int, tras);
        HablaSala h = habla();
        h.empiezaADecir(QStringLiteral("Perfecto, trabajamos en grupo."), origen);
        h.terminoDeDecir(origen);
        const QDateTime ahora = origen.addMSecs(tras);
        QTEST(h.esSuVoz(oido, ahora), "suVoz");
        QTEST(h.esEcoAlCerrar(oido, false, ahora), "alCerrar");
        QTEST(h.esEcoEnPresentacion(oido, ahora), "enPresentacion");
        QTEST(h.ecoReciente(oido, ahora), "reciente");
    }

    // What the room said: a question answered within 6 s, and how long ago
    // it spoke.
    void respuestaReciente_data()
    {
        QTest::addColumn<QString>("dicho");
        QTest::addColumn<int>("desde");
        QTest::addColumn<bool>("reciente");
        QTest::newRow("pregunta recién") << "¿Con quién trabajo hoy? " << 5999 << true;
        QTest::newRow("pregunta vieja") << "¿Con quién trabajo hoy?" << 6000 << false;
        QTest::newRow("no preguntó") << "Hola, Ana." << 100 << false;
    }
    void respuestaReciente()
    {
        QFETCH(QString, dicho);
        QFETCH(int, desde);
        HablaSala h = habla();
        QVERIFY(h.desdeQueHablo(origen) > 1e6);
        h.empiezaADecir(dicho, origen);
        h.terminoDeDecir(origen);
        QCOMPARE(h.desdeQueHablo(origen.addMSecs(desde)), desde / 1000.0);
        QTEST(h.respuestaReciente(origen.addMSecs(desde)), "reciente");
    }
};

QTEST_GUILESS_MAIN(TestHablaSala)
#include "TestHablaSala.moc"
