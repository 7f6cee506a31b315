#include "comun/SalaPrueba.h"

#include <QTest>

using namespace std::chrono_literals;

// Utterances closed on silence over the scripted engine: the wait ladder,
// voice that goes on, echo and music filters, barge-in, voice prints in
// close order, and stale texts. A closed utterance reaches the agent as the
// user message of the selected conversation.
class TestSalaCierre : public QObject {
    Q_OBJECT

    SalaPrueba sala;
    ModelosPrueba& m = sala.m;
    ModoProyectos* modo = nullptr;
    MotorSalaGuionado* motor = nullptr;

    void avanzar(std::chrono::milliseconds ms = 20ms) { sala.avanzar(ms); }

    // The instructions the agent was handed, in order.
    QStringList enviados() const
    {
        QStringList t;
        for (const Conversacion& c : m.almacen->conversaciones())
            for (const Mensaje& msg : c.mensajes)
                if (msg.rol == Mensaje::Rol::usuario)
                    t << msg.texto;
        return t;
    }

    // The room says `texto` and finishes it.
    void salaDice(const QString& texto)
    {
        modo->decir(texto);
        avanzar();
        motor->completar();
        avanzar();
    }

private slots:
    void init()
    {
        sala.abrir();
        // Every turn waits at a gate the tests never open.
        sala.agente->turnos({AgenteFalso::pasos(R"([{"sistema":"init"},{"puerta":"nunca"}])")});
        m.ajustes->escribir(QStringLiteral("escuchaSiempre"), true);
        modo = m.modo.get();
        motor = m.motor;
        modo->escucharSiempre();
        avanzar();
        QVERIFY(modo->activo());
    }

    void cleanup() { sala.cerrar(); }

    void espera_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<int>("espera");
        QTest::newRow("sin palabras") << "¿?" << 1000;
        QTest::newRow("termina en y") << "compra pan y" << 1900;
        QTest::newRow("termina en quiero") << "Yo quiero" << 1900;
        QTest::newRow("dos palabras") << "Hola Zuvi" << 1300;
        QTest::newRow("cinco palabras") << "abre el archivo del proyecto" << 1000;
    }

    void espera()
    {
        QFETCH(QString, texto);
        QTEST(ModoProyectos::esperaFinDeFrase(texto), "espera");
    }

    // The utterance closes once the wait is over and the voice has been
    // quiet for 70 % of it; voice that never stops closes 8 s later. Over
    // music, which the voice detector takes for voice, the words' silence
    // closes it.
    void cierre_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<int>("voz");
        QTest::addColumn<int>("antes");
        QTest::addColumn<int>("despues");
        QTest::addColumn<bool>("musica");
        QTest::newRow("1000 ms") << "abre el archivo del proyecto" << 0 << 980 << 1040 << false;
        QTest::newRow("1300 ms") << "hola amiga" << 0 << 1280 << 1340 << false;
        QTest::newRow("1900 ms") << "busca el archivo y" << 0 << 1880 << 1940 << false;
        QTest::newRow("voz que sigue") << "abre el archivo del proyecto" << 3000 << 3650 << 3760 << false;
        QTest::newRow("a lo más 8 s") << "abre el archivo del proyecto" << 20000 << 8980 << 9200 << false;
        QTest::newRow("sobre música") << "abre el archivo del proyecto" << 20000 << 900 << 1040 << true;
    }

    void cierre()
    {
        QFETCH(QString, texto);
        QFETCH(int, voz);
        QFETCH(int, antes);
        QFETCH(int, despues);
        QFETCH(bool, musica);
        if (musica) {
            motor->cambiaMusica(true);
            avanzar();
        }
        motor->usuario(texto);
        const int segmento = motor->segmento();
        // Voice goes on for `voz` ms after the last word.
        const int conVoz = std::min(voz, despues);
        if (conVoz > 0)
            motor->vozDurante(std::chrono::milliseconds(std::min(conVoz, antes)));
        if (antes > conVoz)
            avanzar(std::chrono::milliseconds(antes - conVoz));
        QCOMPARE(motor->segmento(), segmento);
        if (conVoz > antes)
            motor->vozDurante(std::chrono::milliseconds(despues - antes));
        else
            avanzar(std::chrono::milliseconds(despues - antes));
        QVERIFY(motor->segmento() > segmento);
        QCOMPARE(modo->transcripcion(), QString());
        QVERIFY(m.registro().contains(musica ? QStringLiteral("Cierre sobre música (sin palabras nuevas)")
                                             : QStringLiteral("Cierre por silencio (sin voz hace ")));
        AvanceReloj::hastaQue(m.reloj, [&] { return !enviados().isEmpty(); });
        QCOMPARE(enviados(), QStringList{texto});
    }

    // A text of the closed segment arriving late changes nothing.
    void textoViejo()
    {
        motor->usuario(QStringLiteral("abre el archivo"));
        avanzar(1400ms);
        const int segmento = motor->segmento();
        motor->parcial(QStringLiteral("abre el archivo de nuevo"), segmento - 1);
        motor->finDelReconocedor(segmento - 1);
        avanzar(3000ms);
        QCOMPARE(modo->transcripcion(), QString());
        QCOMPARE(motor->segmento(), segmento);
        AvanceReloj::hastaQue(m.reloj, [&] { return !enviados().isEmpty(); });
        avanzar(200ms);
        QCOMPARE(enviados(), QStringList{"abre el archivo"});
    }

    void filtros_data()
    {
        QTest::addColumn<bool>("musica");
        QTest::addColumn<float>("cercania");
        QTest::addColumn<QString>("dicho");
        QTest::addColumn<QString>("recibido");
        QTest::addColumn<QString>("linea");
        QTest::newRow("eco propio") << false << 0.f << "La reunión empieza a las cinco en la sala grande"
                                    << ""
                                    << "Eco propio descartado (10 palabras)";
        QTest::newRow("música lejana") << true << 2.0f << "pon la otra canción"
                                       << ""
                                       << "Música de fondo: frase ignorada (2.0× el fondo, sin «Zuvi»)";
        QTest::newRow("música y voz cercana") << true << 3.5f << "pon la otra canción"
                                              << "pon la otra canción"
                                              << "Música de fondo: voz cercana (3.5× el fondo), se atiende";
        QTest::newRow("música y su nombre") << true << 1.0f << "Zuvi pon la otra canción"
                                            << "Zuvi pon la otra canción"
                                            << "";
    }

    void filtros()
    {
        QFETCH(bool, musica);
        QFETCH(float, cercania);
        QFETCH(QString, dicho);
        QFETCH(QString, recibido);
        QFETCH(QString, linea);
        motor->musica = musica;
        motor->cercania = cercania;
        if (!musica)
            salaDice(dicho + QLatin1Char('.'));
        avanzar(600ms);
        motor->usuario(dicho);
        avanzar(1500ms);
        QCOMPARE(motor->textosDichos().size(), musica ? 0 : 1);
        if (!linea.isEmpty())
            QVERIFY(m.registro().contains(linea));
        if (recibido.isEmpty()) {
            avanzar(300ms);
            QCOMPARE(enviados(), QStringList{});
        } else {
            QVERIFY(AvanceReloj::hastaQue(m.reloj, [&] { return !enviados().isEmpty(); }));
            QCOMPARE(enviados(), QStringList{recibido});
        }
    }

    // Music dominates, but an earlier partial began with the name: the text
    // reaches the agent as addressed.
    void nombreAntesDeLaMusica()
    {
        motor->musica = true;
        motor->cercania = 1.0f;
        motor->parcial(QStringLiteral("Zuvi"));
        motor->parcial(QStringLiteral("pon la otra canción"));
        avanzar(1500ms);
        QVERIFY(AvanceReloj::hastaQue(m.reloj, [&] { return !enviados().isEmpty(); }));
        QCOMPARE(enviados(), QStringList{"Zuvi, pon la otra canción"});
    }

    // Without echo cancellation, words heard while the room speaks are
    // ignored; voice over the room silences it, and the silence timer of
    // the words before cannot close the new utterance empty.
    void vozEncima()
    {
        motor->usuario(QStringLiteral("hola que tal"));
        avanzar();
        modo->decir(QStringLiteral("Una frase de la sala."));
        avanzar();
        motor->parcial(QStringLiteral("otra cosa distinta"));
        avanzar();
        QCOMPARE(modo->transcripcion(), QStringLiteral("hola que tal"));
        const int nuevos = motor->segmentosNuevos;
        motor->vozEncima();
        avanzar(3000ms);
        QCOMPARE(motor->realimentados, std::vector<double>{1.0});
        QCOMPARE(motor->segmentosNuevos, nuevos + 1);
        QCOMPARE(motor->hablando(), false);
        QCOMPARE(modo->transcripcion(), QString());
        QCOMPARE(enviados(), QStringList{});
    }

    // The room speaks three sentences while the recognizer hears their
    // echo, across the sentences and with a word misheard: none is cut and
    // nothing reaches the agent, with echo cancellation or without. A
    // person's own words over the room still cut it, with cancellation.
    void ecoDeLaSala_data()
    {
        QTest::addColumn<bool>("cancelacion");
        QTest::addColumn<QStringList>("oidos");
        QTest::addColumn<bool>("corta");
        // One partial while each sentence is said, growing.
        const QStringList eco{"del informe", "del informe quedó guardado en la carpeta",
                              "del informe quedó guardado en la carpeta del proyecto ahora repaso las tablets"};
        QTest::newRow("eco, con cancelación") << true << eco << false;
        QTest::newRow("eco, sin cancelación") << false << eco << false;
        QTest::newRow("persona, con cancelación") << true << QStringList{"cambia el color del botón"} << true;
    }

    void ecoDeLaSala()
    {
        QFETCH(bool, cancelacion);
        QFETCH(QStringList, oidos);
        QFETCH(bool, corta);
        modo->terminar();
        m.ajustes->escribir(QStringLiteral("cancelacionEco"), cancelacion);
        modo->escucharSiempre();
        avanzar();
        QCOMPARE(modo->cancelaEco(), cancelacion);
        const int callados = motor->callados;
        const QStringList frases{"Ya abrí el archivo del informe.", "Quedó guardado en la carpeta del proyecto.",
                                 "Ahora reviso las tablas."};
        for (const QString& f : frases)
            modo->encolar(f);
        avanzar();
        for (qsizetype i = 0; i < oidos.size(); ++i) {
            motor->parcial(oidos[i]);
            avanzar(100ms);
            if (i + 1 < oidos.size())
                motor->completar();
            avanzar();
        }
        if (corta) {
            QVERIFY(m.registro().contains(QStringLiteral("Duplex: interrupción")));
            QVERIFY(motor->callados > callados);
            avanzar(1500ms);
            QVERIFY(AvanceReloj::hastaQue(m.reloj, [&] { return !enviados().isEmpty(); }));
            QCOMPARE(enviados(), oidos.mid(oidos.size() - 1));
            return;
        }
        sala.hablarTodo();
        avanzar(3000ms);
        QCOMPARE(motor->textosDichos(), frases);
        QCOMPARE(motor->callados, callados);
        QCOMPARE(enviados(), QStringList{});
    }

    // When the room finishes a question the answer starts a fresh segment,
    // apart from the question's echo, with echo cancellation or without; a
    // plain sentence under cancellation keeps the segment.
    void preguntaAparte_data()
    {
        QTest::addColumn<bool>("cancelacion");
        QTest::addColumn<QString>("dicho");
        QTest::addColumn<int>("segmentos");
        const QString saludo = QStringLiteral(
            "Bienvenidos a nuestra zuvi inmersiva de inteligencia artificial. ¿Hoy trabajamos de forma individual o "
            "en grupo?");
        QTest::newRow("saludo") << false << saludo << 1;
        QTest::newRow("saludo, con cancelación") << true << saludo << 1;
        QTest::newRow("frase, con cancelación") << true << "Hola, Ana." << 0;
    }

    void preguntaAparte()
    {
        QFETCH(bool, cancelacion);
        QFETCH(QString, dicho);
        QFETCH(int, segmentos);
        modo->terminar();
        m.ajustes->escribir(QStringLiteral("cancelacionEco"), cancelacion);
        modo->iniciar();
        avanzar();
        QCOMPARE(modo->fase(), FaseDialogo::esperandoModalidad);
        motor->completar();
        avanzar();
        const int antes = motor->segmentosNuevos;
        modo->decir(dicho);
        avanzar();
        motor->completar();
        avanzar();
        QCOMPARE(motor->segmentosNuevos, antes + segmentos);
        if (segmentos == 0)
            return;
        motor->usuario(QStringLiteral("individual"));
        avanzar(2000ms);
        QCOMPARE(motor->textosDichos().last(), QStringLiteral("Perfecto. ¿Con quién trabajo hoy?"));
    }

    // "sí" heard within half a second of "¿Sí?" is held back, not lost:
    // once the guard is over it counts.
    void respuestaRapida()
    {
        salaDice(QStringLiteral("¿Sí?"));
        motor->parcial(QStringLiteral("sí"));
        avanzar(100ms);
        QCOMPARE(modo->transcripcion(), QString());
        avanzar(600ms);
        QCOMPARE(modo->transcripcion(), QStringLiteral("sí"));
        // "si" is a connector: the wait is 1900 ms.
        avanzar(2000ms);
        // It reaches routing (which takes a lone word said back so soon for
        // the room's own echo).
        QVERIFY(AvanceReloj::hastaQue(
            m.reloj, [&] { return m.registro().contains(QStringLiteral("Frase reconocida (1 palabras")); }));
    }

    // The room's own words as a final result while the guard runs: dropped
    // at once, and the next segment is re-fed with the voice going on only,
    // so they never come back in front of what the person says next.
    void finalDeLaSala()
    {
        salaDice(QStringLiteral("Respuesta número 2."));
        motor->parcial(QStringLiteral("respuesta número 2"));
        motor->finDelReconocedor();
        avanzar(100ms);
        QCOMPARE(motor->realimentados, std::vector<double>{});
        QCOMPARE(motor->realimentadosConVoz, std::vector<double>{1.0});
        QVERIFY(m.registro().contains(QStringLiteral("Eco propio descartado (2 palabras)")));
        avanzar(3000ms);
        QCOMPARE(modo->transcripcion(), QString());
        motor->usuario(QStringLiteral("crea un archivo hola con un saludo"));
        avanzar(1500ms);
        QVERIFY(AvanceReloj::hastaQue(m.reloj, [&] { return !enviados().isEmpty(); }));
        QCOMPARE(enviados(), QStringList{QStringLiteral("crea un archivo hola con un saludo")});
    }

    // With two people present each utterance is identified; answers that
    // come back out of order are still handled in close order, and an
    // answer after the session ended does nothing.
    void huellasEnOrden()
    {
        const Perfil ana = m.perfiles->activar(QStringLiteral("Ana")).perfil;
        const Perfil luis = m.perfiles->activar(QStringLiteral("Luis")).perfil;
        m.perfiles->setPresentes({ana, luis});
        std::vector<ModoProyectos::AlIdentificar> pendientes;
        m.identificar = [&](const std::vector<float>& audio, const QList<QUuid>& candidatos,
                            ModoProyectos::AlIdentificar listo) {
            QCOMPARE(audio.size(), size_t(16000));
            QCOMPARE(candidatos, (QList<QUuid>{ana.id, luis.id}));
            pendientes.push_back(std::move(listo));
        };
        motor->usuario(QStringLiteral("abre el plano de la casa"));
        avanzar(1200ms);
        motor->usuario(QStringLiteral("y después el de la cocina nueva"));
        avanzar(1200ms);
        QCOMPARE(pendientes.size(), size_t(2));
        pendientes[1](Identificacion{luis.id, 0.91});
        avanzar();
        QCOMPARE(enviados(), QStringList{});
        pendientes[0](Identificacion{ana.id, 0.87});
        QVERIFY(AvanceReloj::hastaQue(m.reloj, [&] { return !enviados().isEmpty(); }));
        QCOMPARE(enviados(), QStringList{"abre el plano de la casa"});
        QVERIFY(m.registro().contains(QStringLiteral("Habla: Ana (0.87)")));
        QVERIFY(m.registro().contains(QStringLiteral("Habla: Luis (0.91)")));

        motor->usuario(QStringLiteral("una cosa más para el final"));
        avanzar(1200ms);
        QCOMPARE(pendientes.size(), size_t(3));
        modo->terminar();
        pendientes[2](Identificacion{ana.id, 0.5});
        avanzar(200ms);
        QVERIFY(!enviados().contains(QStringLiteral("una cosa más para el final")));
    }
};

QTEST_GUILESS_MAIN(TestSalaCierre)
#include "TestSalaCierre.moc"
