#include "assistant/TurnoAgente.h"
#include "comun/ContadorEventos.h"
#include "comun/OracionesHabladas.h"
#include "comun/SalaPrueba.h"

#include <QSignalSpy>
#include <QTest>

using namespace std::chrono_literals;

// The room's session and its speech queue over the scripted engine: the
// lifecycle as sequences of events, start failures, greetings and
// farewells, and how an agent's streamed answer is cut, cleaned and limited.
class TestSalaProyectos : public QObject {
    Q_OBJECT

    SalaPrueba sala;
    ModelosPrueba& m = sala.m;
    ModoProyectos* modo = nullptr;
    MotorSalaGuionado* motor = nullptr;
    std::function<void(ModoProyectos::AlPermisos)> retenido;
    ModoProyectos::AlPermisos respuesta;
    ModoProyectos::AlPermisos respuestaAnterior;

    void avanzar(std::chrono::milliseconds ms = 20ms) { sala.avanzar(ms); }

    void hablarTodo() { sala.hablarTodo(); }

    int bienvenidas() const { return int(motor->textosDichos().filter(QStringLiteral("Bienvenidos")).size()); }

    void evento(const QString& e)
    {
        if (e == QLatin1String("siempre"))
            modo->escucharSiempre();
        else if (e == QLatin1String("iniciar"))
            modo->iniciar();
        else if (e == QLatin1String("terminar"))
            modo->terminar();
        else if (e == QLatin1String("salir"))
            modo->salir(false);
        else if (e == QLatin1String("despedirse"))
            modo->salir(true);
        else if (e == QLatin1String("completar"))
            motor->completar();
        else if (e == QLatin1String("paso"))
            avanzar();
        else if (e == QLatin1String("retener"))
            m.permisos = [this](ModoProyectos::AlPermisos listo) { respuesta = std::move(listo); };
        else if (e == QLatin1String("conceder"))
            respuesta(true, true, FaltaReconocimiento::nada);
        else if (e == QLatin1String("guardar"))
            respuestaAnterior = respuesta;
        else if (e == QLatin1String("negarAnterior"))
            respuestaAnterior(false, true, FaltaReconocimiento::nada);
        else if (e == QLatin1String("negar"))
            m.permisos = [](ModoProyectos::AlPermisos listo) { listo(false, true, FaltaReconocimiento::nada); };
        else
            QFAIL(qPrintable(QStringLiteral("evento desconocido: ") + e));
    }

private slots:
    void init()
    {
        sala.abrir();
        modo = m.modo.get();
        motor = m.motor;
    }

    void cleanup() { sala.cerrar(); }

    void ciclo_data()
    {
        QTest::addColumn<QString>("eventos");
        QTest::addColumn<bool>("siempre");
        QTest::addColumn<ModoProyectos::Estado>("estado");
        QTest::addColumn<bool>("activo");
        QTest::addColumn<bool>("inmersivo");
        QTest::addColumn<int>("pausas");
        QTest::addColumn<int>("reanudaciones");
        QTest::addColumn<int>("arranques");
        QTest::addColumn<int>("bienvenidas");
        using E = ModoProyectos::Estado;
        QTest::newRow("escucha en la ventana")
            << "siempre paso" << true << E::escuchando << true << false << 1 << 0 << 1 << 0;
        QTest::newRow("sala: saluda y escucha")
            << "iniciar paso completar paso" << true << E::escuchando << true << true << 1 << 0 << 1 << 1;
        QTest::newRow("sala sobre la ventana")
            << "siempre paso iniciar paso" << true << E::hablando << true << true << 1 << 0 << 1 << 1;
        QTest::newRow("dos aperturas en un turno")
            << "iniciar iniciar paso" << true << E::hablando << true << true << 1 << 0 << 1 << 1;
        QTest::newRow("apertura mientras arranca")
            << "retener siempre paso iniciar conceder paso" << true << E::hablando << true << true << 1 << 0 << 1 << 1;
        QTest::newRow("terminar durante los permisos") << "retener siempre paso terminar conceder paso" << false
                                                       << E::inactivo << false << false << 0 << 0 << 0 << 0;
        QTest::newRow("respuesta de una sesión anterior")
            << "retener iniciar paso terminar guardar iniciar paso negarAnterior conceder paso" << false << E::hablando
            << true << true << 1 << 0 << 1 << 1;
        QTest::newRow("terminar sin sesión")
            << "terminar" << false << E::inactivo << false << false << 0 << 0 << 0 << 0;
        QTest::newRow("terminar devuelve la pausa")
            << "siempre paso terminar" << false << E::inactivo << false << false << 1 << 1 << 1 << 0;
        QTest::newRow("escucha siempre guarda la pausa") << "siempre paso terminar siempre paso terminar" << true
                                                         << E::inactivo << false << false << 1 << 0 << 2 << 0;
        QTest::newRow("permiso negado") << "negar iniciar paso" << false << E::inactivo << false << false << 0 << 0 << 0
                                        << 0;
        QTest::newRow("salir queda en la ventana")
            << "iniciar paso completar paso salir" << true << E::escuchando << true << false << 1 << 0 << 1 << 1;
        QTest::newRow("salir termina") << "iniciar paso completar paso salir" << false << E::inactivo << false << false
                                       << 1 << 1 << 1 << 1;
        QTest::newRow("despedida cierra") << "iniciar paso completar paso despedirse paso completar paso" << false
                                          << E::inactivo << false << false << 1 << 1 << 1 << 1;
        QTest::newRow("reabrir durante la despedida") << "iniciar paso completar paso despedirse paso iniciar paso"
                                                      << false << E::hablando << true << true << 1 << 0 << 1 << 2;
    }

    void ciclo()
    {
        QFETCH(QString, eventos);
        QFETCH(bool, siempre);
        m.ajustes->escribir(QStringLiteral("escuchaSiempre"), siempre);
        for (const QString& e : eventos.split(QLatin1Char(' ')))
            evento(e);
        QTEST(modo->estado(), "estado");
        QTEST(modo->activo(), "activo");
        QTEST(modo->inmersivo(), "inmersivo");
        QTEST(m.pausas, "pausas");
        QTEST(m.reanudaciones, "reanudaciones");
        QTEST(int(motor->arranques.size()), "arranques");
        QTEST(bienvenidas(), "bienvenidas");
        QCOMPARE(motor->corriendo(), modo->activo());
        QCOMPARE(m.asistente->vozPropiaSilenciada(), modo->activo());
        QCOMPARE(m.asistente->turno().escuchado(), modo->activo());
    }

    void fallaElMotor_data()
    {
        QTest::addColumn<QString>("fallo");
        QTest::addColumn<bool>("eco");
        QTest::addColumn<bool>("activo");
        QTest::addColumn<int>("arranques");
        QTest::addColumn<QString>("aviso");
        QTest::addColumn<QString>("anotado");
        const QString propio = QStringLiteral("el dispositivo no responde");
        QTest::newRow("sin eco al segundo intento") << "eco" << true << true << 2 << QString() << QString();
        QTest::newRow("falla con y sin eco") << "siempre" << true << false << 2 << propio << propio;
        QTest::newRow("falla sin eco pedido") << "siempre" << false << false << 1 << propio << propio;
        QTest::newRow("error ajeno") << "ajeno" << false << false << 1 << "el sistema no lo abrió."
                                     << "device busy";
    }

    void fallaElMotor()
    {
        QFETCH(QString, fallo);
        QFETCH(bool, eco);
        QFETCH(bool, activo);
        m.ajustes->escribir(QStringLiteral("escuchaSiempre"), false);
        m.ajustes->escribir(QStringLiteral("cancelacionEco"), eco);
        motor->fallo = fallo;
        modo->iniciar();
        avanzar();
        QCOMPARE(modo->activo(), activo);
        QTEST(int(motor->arranques.size()), "arranques");
        QCOMPARE(modo->cancelaEco(), false);
        if (activo) {
            QVERIFY(m.registro().contains(QStringLiteral("Modo proyectos: motor en marcha (mic=-, salida=-, eco=false, "
                                                         "idioma=es-CL, local=true)")));
            return;
        }
        QFETCH(QString, aviso);
        QFETCH(QString, anotado);
        QCOMPARE(modo->aviso().value_or(QString()), QStringLiteral("No pude usar el micrófono: ") + aviso);
        QCOMPARE(modo->inmersivo(), false);
        QCOMPARE(modo->estado(), ModoProyectos::Estado::inactivo);
        QCOMPARE(m.reanudaciones, 1);
        QVERIFY(m.registro().contains(QStringLiteral("Modo proyectos: ERROR al iniciar motor: ") + anotado));
    }

    // A turn cut by a newer one ends while the newer still speaks: the
    // room stays speaking, and only the newer's end lets it listen.
    void turnoCortadoNoCambiaElEstado()
    {
        modo->escucharSiempre();
        avanzar();
        bool cortado = true;
        modo->decir(QStringLiteral("Primera frase."), [&](bool oido) { cortado = !oido; });
        modo->decir(QStringLiteral("Segunda frase."));
        avanzar();
        QVERIFY(cortado);
        QCOMPARE(modo->estado(), ModoProyectos::Estado::hablando);
        motor->completar();
        avanzar();
        QCOMPARE(modo->estado(), ModoProyectos::Estado::escuchando);
    }

    void saludos_data()
    {
        QTest::addColumn<QStringList>("asistentes");
        QTest::addColumn<QString>("dicho");
        QTest::newRow("sin conversación") << QStringList{"-"}
                                          << "Bienvenidos a nuestra zuvi inmersiva de inteligencia artificial. "
                                             "¿Hoy trabajamos de forma individual o en grupo?";
        QTest::newRow("nadie") << QStringList{} << "Hola. Seguimos con Cocina.";
        QTest::newRow("una persona") << QStringList{"Ana"} << "Hola. Seguimos con Cocina.";
        QTest::newRow("tres personas") << QStringList{"Ana", "Luis", "Eva"}
                                       << "Hola. Seguimos con Cocina. Están Ana, Luis y Eva.";
    }

    void saludos()
    {
        QFETCH(QStringList, asistentes);
        QFETCH(QString, dicho);
        if (asistentes != QStringList{"-"}) {
            const QUuid id = m.almacen->nueva();
            m.almacen->cambiar(id, true, [&](Conversacion& c) {
                c.titulo = QStringLiteral("Cocina");
                c.asistentes = asistentes;
                c.mensajes << Mensaje::nuevo(Mensaje::Rol::usuario, QStringLiteral("Hola"),
                                             QDateTime::currentDateTime());
            });
        }
        modo->iniciar();
        avanzar();
        QCOMPARE(motor->textosDichos(), QStringList{dicho});
    }

    void despedidas_data()
    {
        QTest::addColumn<QString>("persona");
        QTest::addColumn<QString>("dicho");
        QTest::newRow("sin persona") << ""
                                     << "Hasta pronto.";
        QTest::newRow("con Ana") << "Ana"
                                 << "Hasta pronto, Ana. Aquí estaré cuando me necesites.";
    }

    void despedidas()
    {
        QFETCH(QString, persona);
        if (!persona.isEmpty())
            m.perfiles->activar(persona);
        modo->iniciar();
        avanzar();
        hablarTodo();
        modo->salir(true);
        avanzar();
        QTEST(motor->textosDichos().last(), "dicho");
    }

    // The agent's answer as it streams: cut into sentences, cleaned for the
    // voice, and limited to four sentences and 519 characters.
    // The engine tells a level at every microphone buffer; the louder of
    // each two, only when new, reaches the window's thread, and the room
    // shows the level heard, also after it stopped and listens again to the
    // same steady sound.
    void nivelSoloSiCambia_data()
    {
        QTest::addColumn<QString>("eventos");
        QTest::addColumn<int>("entregas");
        QTest::addColumn<float>("nivel");
        QTest::newRow("silencio") << "0 0 0 0 0 0 0 0" << 1 << 0.0f;
        QTest::newRow("un tono") << "0.3 0.3 0.3 0.3 0.3 0.3" << 1 << 0.3f;
        QTest::newRow("sube y baja") << "0 0 0.3 0.3 0.5 0.5 0 0" << 4 << 0.0f;
        QTest::newRow("un pico entre dos") << "0.1 0.6 0.2 0.1 0 0" << 3 << 0.0f;
        QTest::newRow("el mismo tono tras parar") << "0.3 0.3 terminar siempre paso 0.3 0.3" << 2 << 0.3f;
    }

    void nivelSoloSiCambia()
    {
        QFETCH(QString, eventos);
        m.ajustes->escribir(QStringLiteral("escuchaSiempre"), true);
        evento(QStringLiteral("siempre"));
        avanzar();
        ContadorEventos entregas({QEvent::MetaCall});
        QCoreApplication::instance()->installEventFilter(&entregas);
        for (const QString& e : eventos.split(QLatin1Char(' '))) {
            bool numero = false;
            const float nivel = e.toFloat(&numero);
            if (!numero) {
                QCoreApplication::instance()->removeEventFilter(&entregas);
                evento(e);
                QCoreApplication::instance()->installEventFilter(&entregas);
                continue;
            }
            motor->nivelDe(nivel);
            QCoreApplication::sendPostedEvents();
        }
        QCoreApplication::instance()->removeEventFilter(&entregas);
        QTEST(entregas.cuantos, "entregas");
        QTEST(modo->nivel(), "nivel");
    }

    void respuestaHablada_data() { filasDeOracionesHabladas(); }

    void respuestaHablada()
    {
        QFETCH(QStringList, fragmentos);
        modo->escucharSiempre();
        avanzar();
        TurnoAgente& turno = m.asistente->turno();
        for (const QString& f : fragmentos)
            emit turno.fragmentoRecibido(f);
        emit turno.bloqueTerminado();
        hablarTodo();
        QTEST(motor->textosDichos(), "dichos");
        QCOMPARE(motor->dichos.front().velocidad, 0.5f);
    }
};

QTEST_GUILESS_MAIN(TestSalaProyectos)
#include "TestSalaProyectos.moc"
