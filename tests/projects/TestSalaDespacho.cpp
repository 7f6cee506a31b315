#include "comun/SalaPrueba.h"

#include <QTest>

using namespace std::chrono_literals;

// Instructions handed from the room to the real assistant, with the fake
// agent as Claude Code (or Codex) held at gates while fake time moves: the
// acknowledgement, the streamed answer, requests made while it works, and
// long Codex prompts.
class TestSalaDespacho : public QObject {
    Q_OBJECT

    SalaPrueba sala;
    ModelosPrueba& m = sala.m;
    ModoProyectos* modo = nullptr;
    MotorSalaGuionado* motor = nullptr;
    // Voice prints answered in this order.
    QList<Perfil> hablantes;

    void avanzar(std::chrono::milliseconds ms = 20ms) { sala.avanzar(ms); }

    void hablarTodo() { sala.hablarTodo(); }

    QList<Mensaje> pedidos() const
    {
        QList<Mensaje> lista;
        for (const Conversacion& c : m.almacen->conversaciones())
            for (const Mensaje& msg : c.mensajes)
                if (msg.rol == Mensaje::Rol::usuario)
                    lista << msg;
        return lista;
    }

    bool esperar(const std::function<bool()>& listo) { return sala.esperar(listo); }

    // One utterance said and closed.
    void decirUsuario(const QString& texto)
    {
        motor->usuario(texto);
        avanzar(1500ms);
    }

private slots:
    void init()
    {
        sala.abrir();
        m.ajustes->escribir(QStringLiteral("escuchaSiempre"), true);
        hablantes.clear();
        m.identificar = [this](const std::vector<float>&, const QList<QUuid>&, ModoProyectos::AlIdentificar listo) {
            if (hablantes.isEmpty())
                listo(std::nullopt);
            else
                listo(Identificacion{hablantes.takeFirst().id, 0.9});
        };
        modo = m.modo.get();
        motor = m.motor;
    }

    void cleanup() { sala.cerrar(); }

    // The acknowledgement comes 1.8 s after the instruction unless the
    // answer started; it names who asked; the answer is spoken as it
    // streams, four sentences at most.
    void acuseYRespuesta_data()
    {
        QTest::addColumn<bool>("retenido");
        QTest::newRow("el agente tarda") << true;
        QTest::newRow("el agente responde al tiro") << false;
    }

    void acuseYRespuesta()
    {
        QFETCH(bool, retenido);
        const QString puerta = retenido ? R"({"puerta":"a"},)" : "";
        sala.agente->turnos({AgenteFalso::pasos(
            (R"([{"sistema":"init"},)" + puerta + R"({"bloque":"text"},{"delta":"Abrí el plano. Revisé la cocina. "},
                  {"delta":"Cambié la puerta. Ajusté la ventana. Moví el baño. Listo todo."},
                  {"finBloque":true},{"resultado":"ok"}])")
                .toUtf8()
                .constData())});
        const Perfil ana = m.perfiles->activar(QStringLiteral("Ana")).perfil;
        const Perfil luis = m.perfiles->activar(QStringLiteral("Luis")).perfil;
        m.perfiles->setPresentes({ana, luis});
        m.perfiles->setActivo(ana);
        hablantes = {luis};
        modo->escucharSiempre();
        avanzar();
        decirUsuario(QStringLiteral("abre el plano de la casa"));
        QVERIFY(esperar([&] { return m.asistente->ejecutando(); }));
        if (retenido) {
            QVERIFY(esperar([&] { return sala.agente->enPuerta(QStringLiteral("a")); }));
            avanzar(1900ms);
            QCOMPARE(motor->textosDichos(), QStringList{"Entendido, Luis. Voy con eso."});
            motor->completar();
            sala.agente->abrirPuerta(QStringLiteral("a"));
        } else {
            QVERIFY(esperar([&] { return !motor->dichos.empty(); }));
            avanzar(1900ms);
        }
        QVERIFY(esperar([&] { return !m.asistente->ejecutando(); }));
        hablarTodo();
        QStringList respuesta = motor->textosDichos();
        if (retenido)
            respuesta.removeFirst();
        QCOMPARE(respuesta, (QStringList{"Abrí el plano.", "Revisé la cocina.", "Cambié la puerta.",
                                         "Ajusté la ventana.", "Te dejo el resto en pantalla."}));
        QCOMPARE(modo->estado(), ModoProyectos::Estado::escuchando);
    }

    // Requests made while the agent works are noted without touching the
    // answer in course, and go one per turn, in order, each with its
    // speaker; a stop drops what is left.
    void pendientesEnOrden()
    {
        sala.agente->turnos({AgenteFalso::pasos(R"([{"sistema":"init"},{"puerta":"a"},{"resultado":"Hecho."}])"),
                             AgenteFalso::pasos(R"([{"sistema":"init"},{"resultado":"Hecho."}])")});
        const QUuid id = m.almacen->nueva();
        m.almacen->cambiar(id, true, [](Conversacion& c) { c.esReunion = true; });
        const Perfil ana = m.perfiles->activar(QStringLiteral("Ana")).perfil;
        const Perfil luis = m.perfiles->activar(QStringLiteral("Luis")).perfil;
        m.perfiles->setPresentes({ana, luis});
        hablantes = {ana, luis, ana};
        modo->escucharSiempre();
        avanzar();
        decirUsuario(QStringLiteral("abre el plano de la casa"));
        QVERIFY(esperar([&] { return sala.agente->enPuerta(QStringLiteral("a")); }));
        const int callados = motor->callados;
        QStringList leyendas;
        connect(modo, &ModoProyectos::ultimaFraseCambiada, this, [&] { leyendas << modo->ultimaFrase(); });
        decirUsuario(QStringLiteral("después revisa la cocina"));
        // The acknowledgement waited for the speaker to finish.
        avanzar(1000ms);
        QCOMPARE(motor->textosDichos(), QStringList{"Entendido. Voy con eso."});
        hablarTodo();
        decirUsuario(QStringLiteral("y al final el baño"));
        QVERIFY(leyendas.contains(QStringLiteral("Anotado: lo hago apenas termine con lo anterior.")));
        QCOMPARE(motor->callados, callados);
        QCOMPARE(pedidos().size(), 1);
        sala.agente->abrirPuerta(QStringLiteral("a"));
        QVERIFY(esperar([&] {
            hablarTodo();
            return pedidos().size() == 3 && !m.asistente->ejecutando();
        }));
        QStringList textos, autores;
        for (const Mensaje& p : pedidos()) {
            textos << p.texto;
            autores << p.autor.value_or(QString());
        }
        QCOMPARE(textos, (QStringList{"abre el plano de la casa", "después revisa la cocina", "y al final el baño"}));
        QCOMPARE(autores, (QStringList{"Ana", "Luis", "Ana"}));
    }

    // End to end in group mode: a request that holds a command's word,
    // closed on silence from the engine's partial texts, reaches Claude as
    // said and its answer is spoken; the next utterance, which is a
    // command, is carried out and reaches no agent.
    void instruccionConPalabraDeComando()
    {
        sala.agente->turnos({AgenteFalso::pasos(
            R"([{"sistema":"init"},{"bloque":"text"},
                {"delta":"Armé la página de tu tienda. Quedó en la carpeta del proyecto."},
                {"finBloque":true},{"resultado":"ok"}])")});
        m.asistente->setAgente(AgenteCLI::claude);
        m.ajustes->escribir(QStringLiteral("modoGrupo"), true);
        m.perfiles->setActivo(m.perfiles->activar(QStringLiteral("Ana")).perfil);
        modo->escucharSiempre();
        avanzar();
        // The record is the home's: earlier tests' processes come first.
        const int proceso = sala.agente->procesos();
        const QString pedido = QStringLiteral("Zuvi, crea una página web para mi tienda");
        decirUsuario(pedido);
        QVERIFY(esperar([&] { return !sala.agente->entradas(proceso).isEmpty() && !m.asistente->ejecutando(); }));
        hablarTodo();
        decirUsuario(QStringLiteral("Zuvi, sin modo grupo"));
        hablarTodo();
        QCOMPARE(sala.agente->procesos(), proceso + 1);
        QCOMPARE(sala.agente->entradas(proceso),
                 QStringList{QString::fromUtf8(SesionClaude::lineaTurno(pedido)).trimmed()});
        QCOMPARE(motor->textosDichos(),
                 (QStringList{"Armé la página de tu tienda.", "Quedó en la carpeta del proyecto.",
                              "Listo, vuelvo a escucharte todo."}));
        QCOMPARE(m.ajustes->booleano(QStringLiteral("modoGrupo"), true), false);
        QCOMPARE(pedidos().size(), 1);
    }

    // Codex takes one request at a time: one said while its first turn
    // works reaches it once that turn has ended and its answer has been
    // said, exactly once and after the first, however the turn ends.
    void pendienteTrasElTurno_data()
    {
        QTest::addColumn<bool>("leer");
        QTest::addColumn<QByteArray>("primero");
        const QByteArray bien = R"([{"puerta":"a"},{"linea":"Abrí el plano."}])";
        QTest::newRow("sin leer la respuesta") << false << bien;
        QTest::newRow("respuesta leída") << true << bien;
        QTest::newRow("turno fallido") << true << QByteArray(R"([{"puerta":"a"},{"error":"se cayó"},{"salir":1}])");
    }

    void pendienteTrasElTurno()
    {
        QFETCH(bool, leer);
        QFETCH(QByteArray, primero);
        sala.agente->turnos({AgenteFalso::pasos(primero.constData())});
        // The agent's record runs on across rows.
        const qsizetype antes = sala.agente->eventos(QStringLiteral("inicio")).size();
        m.asistente->setAgente(AgenteCLI::codex);
        m.asistente->setLeerRespuesta(leer);
        modo->escucharSiempre();
        avanzar();
        decirUsuario(QStringLiteral("abre el plano de la casa"));
        QVERIFY(esperar([&] { return sala.agente->enPuerta(QStringLiteral("a")); }));
        decirUsuario(QStringLiteral("después revisa la cocina"));
        QCOMPARE(modo->pendientes(), QStringList{"después revisa la cocina"});
        // The second turn finds the gate open.
        sala.agente->abrirPuerta(QStringLiteral("a"));
        QVERIFY(esperar([&] {
            hablarTodo();
            return sala.agente->eventos(QStringLiteral("inicio")).size() == antes + 2 && !m.asistente->ejecutando();
        }));
        // A minute on, nothing more went.
        avanzar(60s);
        QStringList dados;
        for (const QJsonObject& r : sala.agente->eventos(QStringLiteral("inicio")).mid(antes)) {
            const QString argv = r.value("argv").toVariant().toStringList().join(QLatin1Char(' '));
            dados << (argv.contains(QStringLiteral("abre el plano"))      ? QStringLiteral("plano")
                      : argv.contains(QStringLiteral("revisa la cocina")) ? QStringLiteral("cocina")
                                                                          : argv);
        }
        QCOMPARE(dados, (QStringList{"plano", "cocina"}));
        QVERIFY(modo->pendientes().isEmpty());
    }

    void terminarDescartaPendientes()
    {
        sala.agente->turnos({AgenteFalso::pasos(R"([{"sistema":"init"},{"puerta":"a"},{"resultado":"Hecho."}])")});
        modo->escucharSiempre();
        avanzar();
        decirUsuario(QStringLiteral("abre el plano de la casa"));
        QVERIFY(esperar([&] { return sala.agente->enPuerta(QStringLiteral("a")); }));
        decirUsuario(QStringLiteral("después revisa la cocina"));
        modo->terminar();
        sala.agente->abrirPuerta(QStringLiteral("a"));
        QVERIFY(esperar([&] { return !m.asistente->ejecutando(); }));
        avanzar(200ms);
        QCOMPARE(pedidos().size(), 1);
        QVERIFY(
            m.registro().contains(QStringLiteral("Modo proyectos: 1 pedido(s) anotado(s) sin enviar se descartan")));
    }

    // A background task's end is announced with its title and the first
    // sentence of its answer.
    void finDeFondo()
    {
        modo->escucharSiempre();
        avanzar();
        emit m.asistente->turno().fondoTerminado(QStringLiteral("Informe de ventas"),
                                                 QStringLiteral("**Listo** el informe. Quedó en la carpeta."));
        avanzar();
        QCOMPARE(motor->textosDichos(), QStringList{"Terminé lo de Informe de ventas. Listo el informe"});
    }

    // A prompt over Linux's limit for one argument reaches Codex on its
    // standard input (within the instruction's limit in characters, past
    // the argument's in bytes).
    void codexLargo()
    {
        m.asistente->setAgente(AgenteCLI::codex);
        modo->escucharSiempre();
        avanzar();
        const QString largo = QString(90 * 1024, u'ñ');
        modo->enviarAlAgente(largo);
        QVERIFY(esperar([&] { return !sala.agente->eventos(QStringLiteral("instruccion")).isEmpty(); }));
        const QJsonObject inicio = sala.agente->eventos(QStringLiteral("inicio")).last();
        QCOMPARE(inicio.value("argv").toArray().last().toString(), QStringLiteral("-"));
        QVERIFY(sala.agente->eventos(QStringLiteral("instruccion")).first().value("texto").toString().endsWith(largo));
        QVERIFY(esperar([&] { return !m.asistente->ejecutando(); }));
    }
};

QTEST_GUILESS_MAIN(TestSalaDespacho)
#include "TestSalaDespacho.moc"
