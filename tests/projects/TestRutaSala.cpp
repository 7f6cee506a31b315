#include "PartesSalaPrueba.h"
#include "projects/RutaSala.h"

#include <QTest>

Q_DECLARE_METATYPE(FaseDialogo)
Q_DECLARE_METATYPE(EstadoSala::Estado)
Q_DECLARE_METATYPE(ComandosVoz::Comando)

using PartesSalaPrueba::origen;

// Routing: the question the room has open, the call window and what the
// spoken commands answer.
class TestRutaSala : public QObject {
    Q_OBJECT

private slots:
    // "Zuvi" said alone: the request that starts within 8 s is for it; the
    // utterance the window served closes it.
    void ventanaDeLlamada_data()
    {
        QTest::addColumn<int>("inicio");
        QTest::addColumn<bool>("abierta");
        QTest::addColumn<bool>("cerrada");
        QTest::addColumn<bool>("enLlamada");
        QTest::newRow("sin llamada") << 1000 << false << false << false;
        QTest::newRow("empieza dentro") << 7999 << true << false << true;
        QTest::newRow("empieza al cerrarse") << 8000 << true << false << false;
        QTest::newRow("cerrada por una frase") << 1000 << true << true << false;
    }
    void ventanaDeLlamada()
    {
        QFETCH(int, inicio);
        QFETCH(bool, abierta);
        QFETCH(bool, cerrada);
        RutaSala r;
        if (abierta)
            r.abrirLlamada(origen);
        RutaFrase::Decision d;
        d.cierraLlamada = cerrada;
        r.aplicar(d);
        QTEST(r.enLlamada(origen.addMSecs(inicio)), "enLlamada");
    }

    // The continue question is left when the decision answers it, and
    // only then; other questions stay.
    void aplicar_data()
    {
        QTest::addColumn<FaseDialogo>("fase");
        QTest::addColumn<bool>("cierraContinuar");
        QTest::addColumn<FaseDialogo>("despues");
        QTest::newRow("respondida") << FaseDialogo::preguntaContinuar << true << FaseDialogo::libre;
        QTest::newRow("sin responder") << FaseDialogo::preguntaContinuar << false << FaseDialogo::preguntaContinuar;
        QTest::newRow("esperando nombre") << FaseDialogo::esperandoNombre << false << FaseDialogo::esperandoNombre;
    }
    void aplicar()
    {
        QFETCH(FaseDialogo, fase);
        QFETCH(bool, cierraContinuar);
        RutaSala r;
        r.preguntar(fase);
        r.abrirLlamada(origen);
        RutaFrase::Decision d;
        d.cierraContinuar = cierraContinuar;
        r.aplicar(d);
        QTEST(r.fase(), "despues");
        // The window stays for the request still to come.
        QVERIFY(r.enLlamada(origen));
    }

    // A name no longer asked; the full-screen room left: each ends only
    // its own questions.
    void dejarPreguntas_data()
    {
        QTest::addColumn<FaseDialogo>("fase");
        QTest::addColumn<FaseDialogo>("sinNombre");
        QTest::addColumn<FaseDialogo>("fueraDeSala");
        QTest::newRow("libre") << FaseDialogo::libre << FaseDialogo::libre << FaseDialogo::libre;
        QTest::newRow("esperando nombre")
            << FaseDialogo::esperandoNombre << FaseDialogo::libre << FaseDialogo::esperandoNombre;
        QTest::newRow("modalidad") << FaseDialogo::esperandoModalidad << FaseDialogo::esperandoModalidad
                                   << FaseDialogo::libre;
        QTest::newRow("presentaciones") << FaseDialogo::enPresentaciones << FaseDialogo::enPresentaciones
                                        << FaseDialogo::libre;
        QTest::newRow("continuar") << FaseDialogo::preguntaContinuar << FaseDialogo::preguntaContinuar
                                   << FaseDialogo::preguntaContinuar;
    }
    void dejarPreguntas()
    {
        QFETCH(FaseDialogo, fase);
        RutaSala r;
        r.preguntar(fase);
        r.olvidarNombre();
        QTEST(r.fase(), "sinNombre");
        r.preguntar(fase);
        r.dejarPreguntasDeSala();
        QTEST(r.fase(), "fueraDeSala");
    }

    // After speech: working while a turn runs, else asking the name when
    // the room waits for one, else listening.
    void enReposo_data()
    {
        QTest::addColumn<FaseDialogo>("fase");
        QTest::addColumn<bool>("ocupado");
        QTest::addColumn<EstadoSala::Estado>("estado");
        QTest::newRow("libre") << FaseDialogo::libre << false << EstadoSala::Estado::escuchando;
        QTest::newRow("esperando nombre")
            << FaseDialogo::esperandoNombre << false << EstadoSala::Estado::preguntandoNombre;
        QTest::newRow("agente trabajando, pidiendo nombre")
            << FaseDialogo::esperandoNombre << true << EstadoSala::Estado::trabajando;
        QTest::newRow("modalidad no pregunta nombre")
            << FaseDialogo::esperandoModalidad << false << EstadoSala::Estado::escuchando;
    }
    void enReposo()
    {
        QFETCH(FaseDialogo, fase);
        QFETCH(bool, ocupado);
        RutaSala r;
        r.preguntar(fase);
        QTEST(r.enReposo(ocupado), "estado");
    }

    void parar_data()
    {
        QTest::addColumn<ComandosVoz::Comando>("comando");
        QTest::addColumn<bool>("ejecutando");
        QTest::addColumn<bool>("interrumpir");
        QTest::addColumn<bool>("cancelarFondo");
        QTest::addColumn<QString>("respuesta");
        QTest::newRow("para con un turno")
            << ComandosVoz::Comando::parar << true << true << false << "Listo, me detuve.";
        QTest::newRow("para sin turno") << ComandosVoz::Comando::parar << false << false << false << "Listo.";
        QTest::newRow("para todo sin turno")
            << ComandosVoz::Comando::pararTodo << false << false << true << "Listo, me detuve.";
        QTest::newRow("para todo con turno")
            << ComandosVoz::Comando::pararTodo << true << true << true << "Listo, me detuve.";
    }
    void parar()
    {
        QFETCH(ComandosVoz::Comando, comando);
        QFETCH(bool, ejecutando);
        const RutaSala::Parada p = RutaSala::parar(comando, ejecutando);
        QTEST(p.interrumpir, "interrumpir");
        QTEST(p.cancelarFondo, "cancelarFondo");
        QTEST(p.respuesta, "respuesta");
        QCOMPARE(p.registro, comando == ComandosVoz::Comando::pararTodo ? QStringLiteral("Comando: para todo")
                                                                        : QStringLiteral("Comando: para"));
    }

    void repetir_data()
    {
        QTest::addColumn<QString>("ultima");
        QTest::addColumn<QString>("dicho");
        QTest::newRow("nada dicho") << ""
                                    << "Todavía no te he dicho nada.";
        QTest::newRow("sin marcas") << "## Listo\nRevisa `web/index.html`."
                                    << "Listo Revisa web/index.html.";
    }
    void repetir()
    {
        QFETCH(QString, ultima);
        QTEST(RutaSala::repetir(ultima), "dicho");
    }
};

QTEST_GUILESS_MAIN(TestRutaSala)
#include "TestRutaSala.moc"
