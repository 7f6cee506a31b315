#include "PartesSalaPrueba.h"
#include "projects/CierreSala.h"

#include <QTest>

Q_DECLARE_METATYPE(CierreSala::Musica)
Q_DECLARE_METATYPE(FaseDialogo)

using namespace std::chrono_literals;

using PartesSalaPrueba::origen;
using PartesSalaPrueba::perfil;

// Utterance closing: when the silence ends an utterance, what is held back
// during the room's guard, what music lets through, and the order in which
// closed utterances leave.
class TestCierreSala : public QObject {
    Q_OBJECT

private slots:
    void sigueLaVoz_data()
    {
        QTest::addColumn<double>("silencio");
        QTest::addColumn<int>("espera");
        QTest::addColumn<bool>("sigue");
        QTest::newRow("voz recién") << 0.1 << 1000 << true;
        QTest::newRow("justo bajo el 70 %") << 0.69 << 1000 << true;
        QTest::newRow("en el 70 %") << 0.7 << 1000 << false;
        QTest::newRow("espera larga") << 1.3 << 1900 << true;
        QTest::newRow("sin voz nunca") << 1e9 << 1900 << false;
    }
    void sigueLaVoz()
    {
        QFETCH(double, silencio);
        QFETCH(int, espera);
        QTEST(CierreSala::sigueLaVoz(silencio, espera), "sigue");
    }

    // Closed utterances leave in the order they closed, each once it knows
    // its speaker: `listas` are the numbers identified, `salen` the texts
    // handed on.
    void ordenDeCerradas_data()
    {
        QTest::addColumn<QList<int>>("listas");
        QTest::addColumn<QStringList>("salen");
        QTest::newRow("nada listo") << QList<int>{} << QStringList{};
        QTest::newRow("la segunda espera a la primera") << QList<int>{2} << QStringList{};
        QTest::newRow("en orden") << QList<int>{2, 1} << QStringList{"uno", "dos"};
        QTest::newRow("la tercera sigue esperando") << QList<int>{1, 3} << QStringList{"uno"};
        QTest::newRow("un número que no está") << QList<int>{9, 1} << QStringList{"uno"};
    }
    void ordenDeCerradas()
    {
        QFETCH(QList<int>, listas);
        CierreSala c;
        for (const char* t : {"uno", "dos", "tres"})
            c.encolar(c.cerrar(QString::fromUtf8(t), {}));
        for (int n : listas)
            QCOMPARE(c.identificada(quint64(n), std::nullopt), n <= 3);
        QStringList salen;
        while (const auto cerrada = c.siguienteLista())
            salen << cerrada->texto;
        QTEST(salen, "salen");
        QCOMPARE(c.enEspera(), std::size_t(3 - salen.size()));
    }

    void hablanteIdentificado()
    {
        CierreSala c;
        c.oido(false, true, origen);
        c.encolar(c.cerrar(QStringLiteral("hola"), {0.5f}));
        const Perfil ana = perfil(QStringLiteral("Ana"));
        QVERIFY(c.identificada(1, ana));
        const auto cerrada = c.siguienteLista();
        QVERIFY(cerrada);
        QCOMPARE(cerrada->hablante->id, ana.id);
        QCOMPARE(cerrada->inicio, origen);
        QCOMPARE(cerrada->audio, std::vector<float>{0.5f});
        // Numbers keep growing after the queue is emptied.
        c.descartar();
        QCOMPARE(c.cerrar(QStringLiteral("otra"), {}).numero, quint64(2));
    }

    void silencioDesde_data()
    {
        QTest::addColumn<int>("vozHace");
        QTest::addColumn<double>("silencio");
        QTest::newRow("voz recién") << 0 << 0.0;
        QTest::newRow("hace un segundo y medio") << 1500 << 1.5;
        QTest::newRow("nunca hubo voz") << -1 << 1e9;
    }
    void silencioDesde()
    {
        QFETCH(int, vozHace);
        const QDateTime voz = vozHace < 0 ? QDateTime() : origen.addMSecs(-vozHace);
        QTEST(CierreSala::silencioDesde(voz, origen), "silencio");
    }

    // The check goes on while the voice lasts, for 8 s at most from its
    // first look, against the wait chosen for the utterance.
    void sigueEsperando_data()
    {
        QTest::addColumn<int>("espera");
        QTest::addColumn<double>("silencio");
        QTest::addColumn<int>("revisando");
        QTest::addColumn<bool>("sigue");
        QTest::newRow("voz que sigue") << 1000 << 0.2 << 0 << true;
        QTest::newRow("silencio bastante") << 1000 << 0.7 << 0 << false;
        QTest::newRow("espera larga, la misma voz sigue") << 1900 << 1.2 << 0 << true;
        QTest::newRow("casi 8 s revisando") << 1000 << 0.2 << 7999 << true;
        QTest::newRow("8 s revisando: cierra") << 1000 << 0.2 << 8000 << false;
    }
    void sigueEsperando()
    {
        QFETCH(int, espera);
        QFETCH(double, silencio);
        QFETCH(int, revisando);
        CierreSala c;
        c.esperarSilencio(espera, {});
        c.empiezaRevision(100'000ms);
        QTEST(c.sigueEsperando(silencio, 100'000ms + std::chrono::milliseconds(revisando)), "sigue");
    }

    // Said over the room's question: one way of working, in under five
    // words, cuts the room off; both, or neither, or a long sentence not.
    void modalidadEncima_data()
    {
        QTest::addColumn<QString>("normalizado");
        QTest::addColumn<bool>("corta");
        QTest::newRow("en grupo") << "en grupo" << true;
        QTest::newRow("individual") << "individual" << true;
        QTest::newRow("sola") << "yo sola" << true;
        QTest::newRow("los dos") << "solo o en grupo" << false;
        QTest::newRow("ninguno") << "hola que tal" << false;
        QTest::newRow("cinco palabras") << "somos un grupo de tres" << false;
        QTest::newRow("dentro de otra palabra") << "agrupo" << false;
    }
    void modalidadEncima()
    {
        QFETCH(QString, normalizado);
        QTEST(CierreSala::modalidadEncima(normalizado), "corta");
    }

    // Over music an utterance without the name needs it earlier in its
    // segment or a voice at least 3.5 times the background.
    void sobreMusica_data()
    {
        QTest::addColumn<bool>("llamada");
        QTest::addColumn<bool>("llamadaAntes");
        QTest::addColumn<float>("cercania");
        QTest::addColumn<CierreSala::Musica>("musica");
        QTest::newRow("con el nombre, lejos") << true << false << 1.0f << CierreSala::Musica::atender;
        QTest::newRow("el nombre antes en el segmento") << false << true << 1.0f << CierreSala::Musica::conNombre;
        QTest::newRow("lejos") << false << false << 3.49f << CierreSala::Musica::ignorar;
        QTest::newRow("cerca") << false << false << 3.5f << CierreSala::Musica::cercana;
    }
    void sobreMusica()
    {
        QFETCH(bool, llamada);
        QFETCH(bool, llamadaAntes);
        QFETCH(float, cercania);
        QTEST(CierreSala::sobreMusica(llamada, llamadaAntes, cercania), "musica");
    }

    void porHuella_data()
    {
        QTest::addColumn<bool>("modoGrupo");
        QTest::addColumn<int>("presentes");
        QTest::addColumn<FaseDialogo>("fase");
        QTest::addColumn<bool>("porHuella");
        QTest::newRow("una persona") << false << 1 << FaseDialogo::libre << false;
        QTest::newRow("dos presentes") << false << 2 << FaseDialogo::libre << true;
        QTest::newRow("modo grupo, nadie") << true << 0 << FaseDialogo::libre << true;
        QTest::newRow("en presentaciones") << true << 3 << FaseDialogo::enPresentaciones << false;
    }
    void porHuella()
    {
        QFETCH(bool, modoGrupo);
        QFETCH(int, presentes);
        QFETCH(FaseDialogo, fase);
        QTEST(CierreSala::porHuella(modoGrupo, presentes, fase), "porHuella");
    }

    // A text held back is taken once; discarding drops it too.
    void retenido()
    {
        CierreSala c;
        QVERIFY(!c.tomarRetenido());
        c.retener(QStringLiteral("hola"), {});
        QCOMPARE(c.tomarRetenido(), std::optional<QString>(QStringLiteral("hola")));
        QVERIFY(!c.tomarRetenido());
        c.retener(QStringLiteral("otra"), {});
        c.descartar();
        QVERIFY(!c.tomarRetenido());
    }

    // The name heard in a segment counts for its close only; the voice is
    // measured from a second before the first words, never before the
    // segment.
    void oido()
    {
        CierreSala c;
        QCOMPARE(c.desdeLaVoz(origen), origen);
        c.oido(true, true, origen.addSecs(10));
        c.oido(false, false, origen.addSecs(12));
        QVERIFY(c.tomarLlamada());
        QVERIFY(!c.tomarLlamada());
        QCOMPARE(c.desdeLaVoz(origen), origen.addSecs(9));
        QCOMPARE(c.desdeLaVoz(origen.addMSecs(9500)), origen.addMSecs(9500));
        QCOMPARE(c.cerrar(QStringLiteral("hola"), {}).inicio, origen.addSecs(10));
    }

    // Without a way to identify, the answer is none, at once.
    void sinIdentificar()
    {
        const CierreSala c;
        bool respondio = false;
        c.identificar({}, {QUuid::createUuid()}, [&](std::optional<Identificacion> r) { respondio = !r; });
        QVERIFY(respondio);
    }
};

QTEST_GUILESS_MAIN(TestCierreSala)
#include "TestCierreSala.moc"
