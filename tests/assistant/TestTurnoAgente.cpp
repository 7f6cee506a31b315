#include "AnfitrionPrueba.h"

#include "assistant/TextosTurno.h"
#include "assistant/TurnoAgente.h"
#include "core/Almacen.h"
#include "core/EjecutorProceso.h"
#include "core/Perfiles.h"
#include "core/Registro.h"
#include "core/Texto.h"
#include "plataforma/Ajustes.h"
#include "comun/AgenteFalso.h"
#include "comun/HogarTemporal.h"
#include "comun/ProcesoVivo.h"
#include "comun/RelojFalso.h"
#include "plataforma/VidaHijo.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QFileInfo>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTest>

#include <atomic>
#include <memory>

#include <csignal>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

struct Fin {
    QString texto;
    bool normal;
};

}

class TestTurnoAgente : public QObject {
    Q_OBJECT

    std::unique_ptr<HogarTemporal> hogar;
    std::unique_ptr<AgenteFalso> agente;
    std::unique_ptr<RelojFalso> reloj;
    std::unique_ptr<Ajustes> ajustes;
    std::unique_ptr<Perfiles> perfiles;
    std::unique_ptr<Almacen> almacen;
    std::unique_ptr<AnfitrionPrueba> anfitrion;
    std::unique_ptr<TurnoAgente> turno;

    QStringList actividades, fragmentos;
    int finesBloque = 0;
    QList<Fin> fines;
    QList<QPair<QString, QString>> finesFondo;

    QList<Mensaje> mensajes(std::optional<QUuid> id = {}) const
    {
        const auto c = id ? almacen->conversacion(*id) : almacen->actual();
        return c ? c->mensajes.lista() : QList<Mensaje>{};
    }
    Mensaje respuesta(std::optional<QUuid> id = {}) const { return mensajes(id).value(1); }

    static QStringList textos(const QList<Mensaje>& lista)
    {
        QStringList t;
        for (const Mensaje& m : lista)
            t << valorCrudo(m.rol) + ':' + m.texto;
        return t;
    }

    // What a fresh store reads from the file on disk.
    QStringList enDisco() const
    {
        // The writer works on its own thread: what the turn saved may not be there yet.
        almacen->esperarGuardado();
        RelojFalso otroReloj;
        Almacen leido(otroReloj, *perfiles, hogar->en(".local/share/ZuviIA"));
        leido.esperarGuardado();
        return textos(leido.conversaciones().value(0).mensajes);
    }

    // The log written since the test began.
    QByteArray registroEntero() const
    {
        Registro::vaciar();
        QFile f(Registro::archivo());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QString registro() const { return QString::fromUtf8(registroEntero().mid(inicioRegistro)); }
    qsizetype inicioRegistro = 0;

    void esperarFin(int n = 1) { QTRY_COMPARE_WITH_TIMEOUT(fines.size(), n, 10000); }

    // The turn has its reply and its watchdog.
    void esperarEnMarcha() { QTRY_VERIFY(turno->enCurso().has_value()); }

    // What agent `proceso` has written to standard error has reached the
    // turn: the process runner read its pipe empty, and a task queued there
    // after that read came back to this thread behind what the read sent.
    void drenarErrores(int proceso)
    {
        const qint64 pid = agente->inicio(proceso).value("pid").toInteger();
        const int tuberia = ::open(qPrintable(QStringLiteral("/proc/%1/fd/2").arg(pid)), O_RDONLY | O_NONBLOCK);
        QVERIFY2(tuberia >= 0, "no se pudo abrir la salida de errores del agente");
        const auto cerrar = qScopeGuard([tuberia] { ::close(tuberia); });
        const auto sinLeer = [tuberia] {
            int bytes = 0;
            return ::ioctl(tuberia, FIONREAD, &bytes) == 0 ? bytes : -1;
        };
        QTRY_COMPARE(sinLeer(), 0);
        auto vuelta = std::make_shared<std::atomic_bool>(false);
        EjecutorProceso::Opciones opciones;
        opciones.aparte = true;
        EjecutorProceso::lanzar(
            QStandardPaths::findExecutable(QStringLiteral("true")), {}, hogar->ruta(), {}, {},
            [vuelta](int) {
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(), [vuelta] { *vuelta = true; }, Qt::QueuedConnection);
            },
            opciones);
        QTRY_VERIFY(vuelta->load());
    }

private slots:
    void init()
    {
        hogar = std::make_unique<HogarTemporal>();
        agente = std::make_unique<AgenteFalso>(*hogar);
        reloj = std::make_unique<RelojFalso>();
        ajustes = std::make_unique<Ajustes>(hogar->en(".config/cl.norp.ZuviIA.conf"));
        perfiles = std::make_unique<Perfiles>(*ajustes, *reloj, hogar->en(".local/share/ZuviIA"));
        almacen = std::make_unique<Almacen>(*reloj, *perfiles, hogar->en(".local/share/ZuviIA"));
        anfitrion = std::make_unique<AnfitrionPrueba>(*ajustes, *reloj);
        anfitrion->carpetaElegida = hogar->ruta();
        anfitrion->rutas = {{AgenteCLI::claude, agente->ruta("claude")}, {AgenteCLI::codex, agente->ruta("codex")}};
        turno = std::make_unique<TurnoAgente>(*anfitrion, *almacen, *ajustes, *reloj);
        inicioRegistro = registroEntero().size();
        anfitrion->unir(*turno);
        actividades.clear();
        fragmentos.clear();
        finesBloque = 0;
        fines.clear();
        finesFondo.clear();
        connect(turno.get(), &TurnoAgente::actividadAnunciada, this, [this](const QString& a) { actividades << a; });
        connect(turno.get(), &TurnoAgente::fragmentoRecibido, this, [this](const QString& f) { fragmentos << f; });
        connect(turno.get(), &TurnoAgente::bloqueTerminado, this, [this] { ++finesBloque; });
        connect(turno.get(), &TurnoAgente::turnoTerminado, this, [this](const QString& t, bool normal) {
            fines << Fin{t, normal};
        });
        connect(turno.get(), &TurnoAgente::fondoTerminado, this,
                [this](const QString& t, const QString& f) { finesFondo << qMakePair(t, f); });
    }

    void cleanup()
    {
        // Every agent process ends before its home goes away.
        terminarProcesos(*turno, anfitrion->sesionClaude());
        turno.reset();
        anfitrion.reset();
        almacen.reset();
        perfiles.reset();
        ajustes.reset();
        reloj.reset();
        agente.reset();
        hogar.reset();
    }

    void rehusa()
    {
        anfitrion->pendiente = QStringLiteral("   \n\t");
        QVERIFY(!turno->enviar());
        QVERIFY(!turno->enviar(QStringLiteral(" \n ")));
        QCOMPARE(anfitrion->dictadosDetenidos, 0);
        QVERIFY(!turno->ejecutando());
        QVERIFY(almacen->conversaciones().isEmpty());

        agente->turnos({AgenteFalso::pasos(R"([{"atascar":true}])")});
        anfitrion->pendiente = QStringLiteral("  Haz la web \n");
        QVERIFY(turno->enviar());
        QVERIFY(turno->ejecutando());
        QCOMPARE(anfitrion->pendiente, QString());
        QCOMPARE(anfitrion->dictadosDetenidos, 1);
        // A second instruction before the first task even ran is refused.
        anfitrion->pendiente = QStringLiteral("borrador");
        QVERIFY(!turno->enviar(QStringLiteral("Otra cosa")));
        QVERIFY(!turno->enviar());
        QCOMPARE(anfitrion->pendiente, QStringLiteral("borrador"));
        esperarEnMarcha();
        QCOMPARE(mensajes().first().texto, QStringLiteral("Haz la web"));
        QCOMPARE(mensajes().size(), 2);
    }

    void titulo_data()
    {
        QTest::addColumn<QString>("previo"); // "", "actas", "mensajes", "reunión"
        QTest::addColumn<bool>("cambia");
        QTest::newRow("conversación nueva") << "" << true;
        QTest::newRow("solo notas de acta") << "actas" << true;
        QTest::newRow("con mensajes") << "mensajes" << false;
        QTest::newRow("reunión") << "reunión" << false;
    }

    void titulo()
    {
        QFETCH(QString, previo);
        QFETCH(bool, cambia);
        if (!previo.isEmpty()) {
            const QUuid id = almacen->nueva();
            almacen->cambiar(id, true, [&](Conversacion& c) {
                c.titulo = QStringLiteral("Antes");
                const auto rol = previo == "mensajes" ? Mensaje::Rol::usuario : Mensaje::Rol::acta;
                c.mensajes << Mensaje::nuevo(rol, QStringLiteral("nota"), QDateTime::currentDateTime());
                if (previo == "reunión")
                    c.esReunion = true;
            });
        }
        const QString dicho = QStringLiteral("Quiero una página 🌐 para la panadería de mi barrio con fotos y precios");
        QVERIFY(turno->enviar(QStringLiteral("[contexto] ") + dicho, dicho, QStringLiteral("Ana")));
        esperarFin();
        const Conversacion c = *almacen->actual();
        QCOMPARE(c.titulo, cambia ? Texto::primeros(dicho, 48) : QStringLiteral("Antes"));
        const Mensaje usuario = c.mensajes.at(c.mensajes.size() - 2);
        QCOMPARE(usuario.texto, dicho);
        QCOMPARE(usuario.autor, std::optional<QString>(QStringLiteral("Ana")));
        QCOMPARE(usuario.rol, Mensaje::Rol::usuario);
        // The agent got the instruction, not the shown text.
        QVERIFY(agente->entradas(0).value(0).contains(QStringLiteral("[contexto]")));
    }

    // One Claude turn from its stream lines to the reply, the callbacks and
    // the store file.
    void turnoClaude_data()
    {
        QTest::addColumn<QByteArray>("turnoFalso");
        QTest::addColumn<QString>("texto");
        QTest::addColumn<bool>("normal");
        QTest::addColumn<QStringList>("fragmentos");
        QTest::addColumn<QStringList>("actividades");

        QTest::newRow("deltas, herramientas y dos bloques")
            << QByteArray(
                   R"([{"sistema":"init"},{"bloque":"text"},{"delta":"Hola"},{"delta":" mundo"},{"finBloque":true},
                {"herramienta":"Read","entrada":{"file_path":"/p/informe.md"}},
                {"herramienta":"Read","entrada":{"file_path":"/p/informe.md"}},
                {"bloque":"text"},{"delta":"Listo"},{"finBloque":true},{"resultado":""}])")
            << "Hola mundo\n\nListo" << true << QStringList{"Hola", " mundo", "\n\n", "Listo"}
            << QStringList{"Pensando…", "Leyendo informe.md…"};
        QTest::newRow("el resultado reemplaza lo escrito")
            << QByteArray(R"([{"bloque":"text"},{"delta":"Borrador"},{"finBloque":true},{"resultado":"Final"}])")
            << "Final" << true << QStringList{"Borrador"} << QStringList{"Pensando…"};
        QTest::newRow("mensajes enteros sin deltas")
            << QByteArray(
                   R"([{"pensar":"..."},{"texto":"Uno"},{"herramienta":"Glob"},{"texto":"Dos"},{"resultado":""}])")
            << "Uno\n\nDos" << true << QStringList{} << QStringList{"Pensando…", "Buscando en el proyecto…"};
        QTest::newRow("resultado con error")
            << QByteArray(
                   R"([{"bloque":"text"},{"delta":"Sin permiso"},{"finBloque":true},{"resultado":"","is_error":true}])")
            << "Sin permiso" << false << QStringList{"Sin permiso"} << QStringList{"Pensando…"};
        QTest::newRow("sin texto") << QByteArray(R"([{"resultado":""}])") << "No hubo respuesta (código 0)." << false
                                   << QStringList{} << QStringList{"Pensando…"};
        QTest::newRow("sin texto con errores")
            << QByteArray(R"([{"error":"API caída\n"},{"esperar":150,"resultado":""}])")
            << "No hubo respuesta:\n" + TextosTurno::errorDesconocido(AgenteCLI::claude) << false << QStringList{}
            << QStringList{"Pensando…"};
        QTest::newRow("sale sin resultado") << QByteArray(R"([{"salir":3}])") << "No hubo respuesta (código 3)."
                                            << false << QStringList{} << QStringList{"Pensando…"};
        // Agent refusals reach the user as a Spanish sentence.
        QTest::newRow("sin sesión iniciada")
            << QByteArray(R"([{"texto":"Not logged in · Please run /login"},
                {"resultado":"Not logged in · Please run /login","is_error":true}])")
            << "Claude no tiene una sesión iniciada. Inicia sesión desde Ajustes → Configuración." << false
            << QStringList{} << QStringList{"Pensando…"};
        QTest::newRow("rechazo de root en errores") << QByteArray(
            R"([{"error":"--dangerously-skip-permissions cannot be used with root/sudo privileges for security reasons\n"},
                {"esperar":150,"salir":1}])") << "No hubo respuesta:\n" + TextosTurno::raizSinControlTotal()
                                                    << false << QStringList{} << QStringList{"Pensando…"};
        QTest::newRow("error desconocido tras la entrada")
            << QByteArray(R"([{"error":"Something odd\n"},{"esperar":150,"salir":1}])")
            << "No hubo respuesta:\n" + TextosTurno::errorDesconocido(AgenteCLI::claude) << false << QStringList{}
            << QStringList{"Pensando…"};
        QTest::newRow("resultado sin salto final") << QByteArray(R"([{"resultado":"Ok","sinSalto":true},{"salir":0}])")
                                                   << "Ok" << true << QStringList{} << QStringList{"Pensando…"};
        QTest::newRow("instrucción que no cabe")
            << QByteArray(R"([{"resultado":"Prompt is too long","is_error":true}])")
            << "La instrucción o la conversación es demasiado larga para Claude. Acorta la instrucción o empieza un "
               "proyecto nuevo."
            << false << QStringList{} << QStringList{"Pensando…"};
        QTest::newRow("error que no se conoce")
            << QByteArray(R"([{"resultado":"API Error: 418 teapot","is_error":true}])")
            << TextosTurno::errorDesconocido(AgenteCLI::claude) << false << QStringList{} << QStringList{"Pensando…"};
        // Claude Code's own words when its working folder is gone.
        QTest::newRow("carpeta que ya no está")
            << QByteArray(R"([{"json":{"type":"result","subtype":"error_during_execution","is_error":true,
                "num_turns":0,"session_id":"s","errors":["Path \u0022/p/web\u0022 does not exist"]}}])")
            << "La carpeta «/p/web» ya no existe: elige otra en el proyecto." << false << QStringList{}
            << QStringList{"Pensando…"};
    }

    // A project folder that is gone is said by the first turn: before the
    // agent starts, or as soon as the running session finds it missing, and
    // the message offers another folder.
    void carpetaQueYaNoEsta()
    {
        const QString carpeta = hogar->en("proyecto");
        QVERIFY(QDir().mkpath(carpeta));
        const QString real = QFileInfo(carpeta).canonicalFilePath();
        anfitrion->carpetaElegida = carpeta;
        agente->turnos({AgenteFalso::pasos(R"([{"delta":"Hola"},{"resultado":"Hola"}])"),
                        AgenteFalso::pasos(R"([{"puerta":"borrada"},{"delta":"No"},{"resultado":"No"}])")});
        QVERIFY(turno->enviar(QStringLiteral("Hola")));
        esperarFin();
        QCOMPARE(fines.last().texto, QStringLiteral("Hola"));

        // Removed while the session is open: the session says so.
        QVERIFY(turno->enviar(QStringLiteral("Sigue")));
        QTRY_VERIFY(agente->enPuerta("borrada"));
        QVERIFY(QDir(carpeta).removeRecursively());
        agente->abrirPuerta("borrada");
        esperarFin(2);
        QCOMPARE(fines.last().texto, TextosTurno::carpetaPerdida(real));
        QVERIFY(!fines.last().normal);
        QCOMPARE(respuesta().rol, Mensaje::Rol::agente);
        QCOMPARE(mensajes().value(3).rol, Mensaje::Rol::error);
        QVERIFY(TextosTurno::esCarpetaPerdida(mensajes().value(3).texto));
        // That session can do nothing more there.
        QVERIFY(!anfitrion->sesionClaude());

        // The next turn says it before starting anything.
        QVERIFY(turno->enviar(QStringLiteral("¿Sigues?")));
        esperarFin(3);
        QCOMPARE(fines.last().texto, TextosTurno::carpetaPerdida(carpeta));
        QCOMPARE(textos(mensajes()).mid(4),
                 (QStringList{"usuario:¿Sigues?", "error:" + TextosTurno::carpetaPerdida(carpeta)}));
        QCOMPARE(agente->procesos(), 1);
        QCOMPARE(agente->entradas(0).size(), 2);
        QVERIFY(!turno->ejecutando());
        QCOMPARE(enDisco(), textos(mensajes()));
    }

    void turnoClaude()
    {
        QFETCH(QByteArray, turnoFalso);
        QFETCH(QString, texto);
        QFETCH(bool, normal);
        agente->turnos({AgenteFalso::pasos(turnoFalso.constData())});
        QVERIFY(turno->enviar(QStringLiteral("Hazlo")));
        esperarFin();
        QCOMPARE(fines.first().texto, texto);
        QCOMPARE(fines.first().normal, normal);
        QTEST(fragmentos, "fragmentos");
        QTEST(actividades, "actividades");
        QCOMPARE(finesBloque, fragmentos.isEmpty() ? 0 : fragmentos.count("\n\n") + 1);
        const Mensaje r = respuesta();
        QCOMPARE(r.texto, texto);
        QCOMPARE(r.rol, normal ? Mensaje::Rol::agente : Mensaje::Rol::error);
        QCOMPARE(r.agente, std::optional(AgenteCLI::claude));
        QCOMPARE(enDisco(), textos(mensajes()));
        QCOMPARE(anfitrion->sonidos, normal ? 1 : 0);
        QCOMPARE(anfitrion->hablado, normal ? QStringList{texto} : QStringList{});
        QCOMPARE(turno->ultimaRespuesta(), normal ? texto : QString());
        QVERIFY(!turno->ejecutando());
        QCOMPARE(turno->actividad(), std::nullopt);
    }

    void vozPropiaSilenciada()
    {
        anfitrion->silenciada = true;
        QVERIFY(turno->enviar(QStringLiteral("Hola")));
        esperarFin();
        QCOMPARE(fines.first().texto, QStringLiteral("Hecho."));
        QVERIFY(fines.first().normal);
        QCOMPARE(turno->ultimaRespuesta(), QStringLiteral("Hecho."));
        QCOMPARE(anfitrion->sonidos, 0);
        QVERIFY(anfitrion->hablado.isEmpty());
    }

    void noInstalado_data()
    {
        QTest::addColumn<AgenteCLI>("elegido");
        QTest::addColumn<QString>("texto");
        QTest::newRow("Claude") << AgenteCLI::claude << TextosTurno::noInstalado(AgenteCLI::claude);
        QTest::newRow("Codex") << AgenteCLI::codex << TextosTurno::noInstalado(AgenteCLI::codex);
    }

    void noInstalado()
    {
        QFETCH(AgenteCLI, elegido);
        anfitrion->agenteElegido = elegido;
        anfitrion->rutas.clear();
        QVERIFY(turno->enviar(QStringLiteral("Hola")));
        QTRY_COMPARE(fines.size(), 1);
        QCOMPARE(fines.first().texto, QString());
        QVERIFY(!fines.first().normal);
        QVERIFY(!turno->ejecutando());
        const auto m = mensajes();
        QCOMPARE(m.size(), 2);
        QCOMPARE(m.at(1).rol, Mensaje::Rol::error);
        QTEST(m.at(1).texto, "texto");
        QCOMPARE(m.at(1).agente, std::nullopt);
        QCOMPARE(agente->procesos(), 0);
        QCOMPARE(enDisco(), textos(m));
    }

    void codexDeRespaldo()
    {
        anfitrion->agenteElegido = AgenteCLI::codex;
        anfitrion->sinCodex = true;
        QVERIFY(turno->enviar(QStringLiteral("Hola")));
        esperarFin();
        QCOMPARE(anfitrion->agenteElegido, AgenteCLI::claude);
        QCOMPARE(anfitrion->sesionesAbiertas, 1);
        QCOMPARE(respuesta().agente, std::optional(AgenteCLI::claude));
        QVERIFY(registro().contains(QStringLiteral("Codex no está instalado: se usa Claude")));
    }

    void codex_data()
    {
        QTest::addColumn<QByteArray>("turnoFalso");
        QTest::addColumn<QString>("texto");
        QTest::addColumn<bool>("normal");
        QTest::newRow("escribe y sale") << QByteArray(
            R"([{"linea":"Hola"},{"esperar":50,"linea":"mundo"},{"salir":0}])")
                                        << "Hola\nmundo" << true;
        QTest::newRow("sale con 2 tras una palabra de error")
            << QByteArray(R"([{"error":"prohibido"},{"esperar":100,"salir":2}])") << "No hubo respuesta (código 2)."
            << false;
        // Codex echoes the prompt on standard error: only its own line shows.
        QTest::newRow("sale con 1 tras el eco y su error")
            << QByteArray(R"([{"error":"user\nContexto secreto\nERROR: turn aborted\n"},{"salir":1}])")
            << "No hubo respuesta:\n" + TextosTurno::errorDesconocido(AgenteCLI::codex) << false;
        QTest::newRow("sale con 0 sin nada")
            << QByteArray(R"([{"salir":0}])") << "No hubo respuesta (código 0)." << false;
    }

    void codex()
    {
        QFETCH(QByteArray, turnoFalso);
        anfitrion->agenteElegido = AgenteCLI::codex;
        agente->turnos({AgenteFalso::pasos(turnoFalso.constData())});
        QVERIFY(turno->enviar(QStringLiteral("Hola")));
        esperarFin();
        QTEST(fines.first().texto, "texto");
        QTEST(fines.first().normal, "normal");
        QCOMPARE(respuesta().agente, std::optional(AgenteCLI::codex));
        QCOMPARE(agente->inicio(0).value("programa").toString(), QStringLiteral("codex"));
        QCOMPARE(anfitrion->sesionesAbiertas, 0);
        QCOMPARE(enDisco(), textos(mensajes()));
    }

    void vigilanciaCierraUnTurnoMudo()
    {
        agente->turnos({AgenteFalso::pasos(R"([{"atascar":true}])")});
        QVERIFY(turno->enviar(QStringLiteral("Hola")));
        esperarEnMarcha();
        // Its start is work too: the silence counts from then.
        QTRY_VERIFY(!agente->eventos("inicio").isEmpty());
        reloj->avanzar(175s);
        QVERIFY(turno->ejecutando());
        reloj->avanzar(20s);
        QCOMPARE(fines.size(), 1);
        QCOMPARE(fines.first().texto, QStringLiteral("No hubo respuesta:\nEl agente dejó de responder."));
        QVERIFY(!anfitrion->sesionClaude());
        QVERIFY(registro().contains(QStringLiteral("Claude: sin señales por 3 min, cierro el turno")));
        QTRY_VERIFY(registro().contains(QStringLiteral("Claude: sesión cerrada (código ")));
    }

    // What the agent last wrote to standard error follows the watchdog's
    // sentence.
    void vigilanciaMuestraElUltimoAviso_data()
    {
        QTest::addColumn<AgenteCLI>("elegido");
        QTest::addColumn<QString>("errores");
        QTest::addColumn<QString>("texto");
        const QString frase = QStringLiteral("No hubo respuesta:\nEl agente dejó de responder.\n");
        QTest::newRow("Codex sin red")
            << AgenteCLI::codex << "user\nHola\nERROR: stream disconnected before completion: error sending request\n"
            << frase + "Codex no logra conectarse a internet. Revisa la conexión y vuelve a intentarlo.";
        QTest::newRow("Claude con aviso desconocido") << AgenteCLI::claude << "uno\nreintento 3 de 5\n\n"
                                                      << frase + TextosTurno::errorDesconocido(AgenteCLI::claude);
        // Codex echoes the instruction on standard error: never shown.
        QTest::newRow("Codex solo con el eco") << AgenteCLI::codex << "user\nHaz la prueba de falla 500\n"
                                               << QStringLiteral("No hubo respuesta:\nEl agente dejó de responder.");
    }

    void vigilanciaMuestraElUltimoAviso()
    {
        QFETCH(AgenteCLI, elegido);
        QFETCH(QString, errores);
        anfitrion->agenteElegido = elegido;
        QJsonArray pasos{QJsonObject{{"error", errores}}, QJsonObject{{"puerta", "escrito"}},
                         QJsonObject{{"atascar", true}}};
        agente->turnos({pasos});
        QVERIFY(turno->enviar(QStringLiteral("Hola")));
        esperarEnMarcha();
        // The error text arrives on its own pipe, apart from the clock.
        QTRY_VERIFY_WITH_TIMEOUT(agente->enPuerta("escrito"), 10000);
        drenarErrores(0);
        reloj->avanzar(190s);
        QCOMPARE(fines.size(), 1);
        QTEST(fines.first().texto, "texto");
    }

    // An agent that cannot reach its service says so at its first retry:
    // the activity line tells it at once instead of "Pensando…" for
    // minutes, and a turn that then goes quiet is closed in the name of its
    // own agent, with the reason the agent gave.
    void sinConexionSeDiceEnSeguida_data()
    {
        QTest::addColumn<AgenteCLI>("elegido");
        QTest::addColumn<QByteArray>("turnoFalso");
        QTest::addColumn<QString>("frase");
        QTest::addColumn<QString>("fin");
        QTest::newRow("Claude sin red") << AgenteCLI::claude
                                        << QByteArray(R"([{"sistema":"init"},{"reintentoApi":1},{"atascar":true}])")
                                        << "Sin conexión con el servicio de Claude; reintento 1 de 10…"
                                        << "No hubo respuesta:\nEl agente dejó de responder.";
        // A spent limit is named with its count at the first retry, while
        // the turn goes on (its stop button with it).
        QTest::newRow("Claude, límite de uso")
            << AgenteCLI::claude
            << QByteArray(
                   R"([{"sistema":"init"},{"reintentoApi":1,"estado":429,"causa":"rate_limit"},{"atascar":true}])")
            << "Claude llegó al límite de uso; reintento 1 de 10…"
            << "No hubo respuesta:\nEl agente dejó de responder.";
        // Codex retries a lost network without end: its turn ends after
        // 30 s of retries, not at the watchdog.
        QTest::newRow("Codex sin red")
            << AgenteCLI::codex << QByteArray(R"([{"reconectaCodex":1},{"atascar":true}])")
            << "Sin conexión con el servicio de Codex; reintentando…"
            << "No hubo respuesta:\nCodex no logra conectarse a internet. Revisa la conexión y vuelve a intentarlo.";
    }

    void sinConexionSeDiceEnSeguida()
    {
        QFETCH(AgenteCLI, elegido);
        QFETCH(QByteArray, turnoFalso);
        QFETCH(QString, frase);
        anfitrion->agenteElegido = elegido;
        agente->turnos({AgenteFalso::pasos(turnoFalso.constData())});
        QVERIFY(turno->enviar(QStringLiteral("Hola")));
        esperarEnMarcha();
        QTRY_COMPARE(turno->actividad(), std::optional(frase));
        QCOMPARE(actividades, (QStringList{QStringLiteral("Pensando…"), frase}));

        const auto limite = elegido == AgenteCLI::codex ? TurnoAgente::limiteReintentos + TurnoAgente::revision
                                                        : TurnoAgente::limiteSilencio + TurnoAgente::revision;
        reloj->avanzar(limite);
        QCOMPARE(fines.size(), 1);
        QTEST(fines.first().texto, "fin");
        if (elegido == AgenteCLI::claude)
            QVERIFY(registro().contains(QStringLiteral("Claude: sin señales por 3 min, cierro el turno")));
        QCOMPARE(registro().count(TextosTurno::registroReintento(elegido, frase)), 1);
    }

    // The watchdog sees work anywhere in the agent's process tree: a command
    // that runs (in a session of its own too) or CPU time spent keeps a
    // silent turn alive past three minutes; a tree that does nothing is
    // closed. Rows: the agent's turn, the seconds the clock runs, the end
    // the user reads (empty: still working) and the activity meanwhile.
    void vigilanciaVeTrabajo_data()
    {
        QTest::addColumn<AgenteCLI>("elegido");
        QTest::addColumn<QByteArray>("turnoFalso");
        QTest::addColumn<int>("segundos");
        QTest::addColumn<QString>("fin");
        QTest::addColumn<QString>("actividad");
        const QString cortado = QStringLiteral("No hubo respuesta:\nEl agente dejó de responder.");
        QTest::newRow("Claude, comando de 200 s")
            << AgenteCLI::claude
            << QByteArray(R"([{"sistema":"init"},{"herramienta":"Bash","entrada":{"command":"sleep 317"}},
                            {"comando":"sleep 317"},{"atascar":true}])")
            << 200 << QString() << "Ejecutando un comando…";
        QTest::newRow("Codex, comando en su propia sesión")
            << AgenteCLI::codex << QByteArray(R"([{"comando":"sleep 317","sesionPropia":true},{"atascar":true}])")
            << 200 << QString() << "Pensando…";
        QTest::newRow("Codex, piensa con la CPU")
            << AgenteCLI::codex << QByteArray(R"([{"ocupar":true}])") << 200 << QString() << "Pensando…";
        QTest::newRow("Claude, árbol quieto")
            << AgenteCLI::claude << QByteArray(R"([{"sistema":"init"},{"atascar":true}])") << 200 << cortado
            << "Pensando…";
        QTest::newRow("Codex, árbol quieto")
            << AgenteCLI::codex << QByteArray(R"([{"atascar":true}])") << 200 << cortado << "Pensando…";
    }

    void vigilanciaVeTrabajo()
    {
        QFETCH(AgenteCLI, elegido);
        QFETCH(QByteArray, turnoFalso);
        QFETCH(int, segundos);
        QFETCH(QString, actividad);
        anfitrion->agenteElegido = elegido;
        agente->turnos({AgenteFalso::pasos(turnoFalso.constData())});
        QVERIFY(turno->enviar(QStringLiteral("Compila y prueba todo")));
        esperarEnMarcha();
        QTRY_VERIFY(!agente->eventos("inicio").isEmpty());
        const qint64 pid = agente->inicio(0).value("pid").toInteger();
        const bool ocupado = turnoFalso.contains("ocupar");
        QTRY_VERIFY(!agente->eventos(turnoFalso.contains("comando") ? "comando"
                                     : ocupado                      ? "ocupado"
                                                                    : "inicio")
                         .isEmpty());
        QTRY_COMPARE(turno->actividad(), std::optional(actividad));
        const auto cpu = [pid] {
            quint64 total = 0;
            for (const VidaHijo::Proceso& p : VidaHijo::arbol(pid_t(pid)))
                total += p.cpu;
            return total;
        };
        for (int s = 0; s < segundos && fines.isEmpty(); s += int(TurnoAgente::revision.count())) {
            // A working agent gets the CPU time the watchdog counts as work
            // before each look, however busy the machine.
            if (ocupado) {
                const quint64 antes = cpu();
                QTRY_VERIFY(cpu() > antes + SenalesVida::cpuMinima(TurnoAgente::revision));
            }
            reloj->avanzar(TurnoAgente::revision);
        }
        QTEST(fines.isEmpty() ? QString() : fines.first().texto, "fin");
        QCOMPARE(turno->ejecutando(), fines.isEmpty());
        if (fines.isEmpty())
            QCOMPARE(turno->actividad(), std::optional(actividad));
        else
            QVERIFY(registro().contains(TextosTurno::registroSinSenales(elegido)));
    }

    // A refusal that retrying cannot mend ends the turn at once, in the
    // words of the sentence that says what to do, and stops the agent.
    void sinRemedioTerminaEnSeguida_data()
    {
        QTest::addColumn<AgenteCLI>("elegido");
        QTest::addColumn<QByteArray>("turnoFalso");
        QTest::addColumn<QString>("fin");
        const QString claude = QStringLiteral(
            "No hubo respuesta:\nClaude no tiene una sesión iniciada. Inicia sesión desde Ajustes → Configuración.");
        const QString codex = QStringLiteral(
            "No hubo respuesta:\nCodex no tiene una sesión iniciada. Inicia sesión desde Ajustes → Configuración.");
        QTest::newRow("Claude 401") << AgenteCLI::claude
                                    << QByteArray(
                                           R"([{"sistema":"init"},{"reintentoApi":1,"estado":401},{"atascar":true}])")
                                    << claude;
        QTest::newRow("Claude 403")
            << AgenteCLI::claude
            << QByteArray(
                   R"([{"sistema":"init"},{"reintentoApi":1,"estado":403,"causa":"authentication_failed"},{"atascar":true}])")
            << claude;
        QTest::newRow("Codex 401")
            << AgenteCLI::codex
            << QByteArray(R"([{"error":"user\nHola\n"},{"reconectaCodex":1,"causa":"sesion"},{"atascar":true}])")
            << codex;
    }

    void sinRemedioTerminaEnSeguida()
    {
        QFETCH(AgenteCLI, elegido);
        QFETCH(QByteArray, turnoFalso);
        anfitrion->agenteElegido = elegido;
        agente->turnos({AgenteFalso::pasos(turnoFalso.constData())});
        QVERIFY(turno->enviar(QStringLiteral("Hola")));
        esperarFin();
        QTEST(fines.first().texto, "fin");
        QVERIFY(!fines.first().normal);
        QVERIFY(!turno->ejecutando());
        const qint64 pid = agente->inicio(0).value("pid").toInteger();
        reloj->avanzar(TurnoAgente::graciaDetener);
        QTRY_VERIFY(!procesoVivo(pid));
    }

    // Codex writes nothing on standard output until its answer; what it
    // says on standard error while it works keeps a long turn alive.
    void codexQueTrabajaNoSeCorta()
    {
        agente->turnos({AgenteFalso::pasos(R"([
            {"error":"exec\nmake in /proyecto\n"},{"puerta":"a"},
            {"error":"exec\nmake test in /proyecto\n"},{"puerta":"b"},
            {"linea":"Listo, todo compila."},{"salir":0}])")});
        anfitrion->agenteElegido = AgenteCLI::codex;
        QVERIFY(turno->enviar(QStringLiteral("Compila todo")));
        esperarEnMarcha();
        QTRY_VERIFY(agente->enPuerta("a"));
        reloj->avanzar(100s);
        agente->abrirPuerta("a");
        QTRY_VERIFY(agente->enPuerta("b"));
        // What Codex wrote before the gate reaches the turn on its own pipe.
        drenarErrores(0);
        reloj->avanzar(100s);
        QVERIFY(turno->ejecutando());
        agente->abrirPuerta("b");
        esperarFin();
        QVERIFY(fines.first().normal);
        // Stored without Codex's own trailing line feed.
        QCOMPARE(fines.first().texto, QStringLiteral("Listo, todo compila."));
        QCOMPARE(enDisco().value(1), QStringLiteral("agente:Listo, todo compila."));
    }

    // A stop ends everything the agent started, even a command in a
    // session of its own: Codex first gets SIGINT (it ends its command
    // itself), and after the grace what is left is killed.
    void detenerAcabaConTodo_data()
    {
        QTest::addColumn<AgenteCLI>("elegido");
        QTest::newRow("Codex") << AgenteCLI::codex;
        QTest::newRow("Claude") << AgenteCLI::claude;
    }

    void detenerAcabaConTodo()
    {
        QFETCH(AgenteCLI, elegido);
        anfitrion->agenteElegido = elegido;
        agente->turnos({AgenteFalso::pasos(R"([{"alInterrumpir":true},
            {"comando":"sleep 300","sesionPropia":true},{"comando":"sleep 301"},{"atascar":true}])")});
        QVERIFY(turno->enviar(QStringLiteral("Espera")));
        esperarEnMarcha();
        QTRY_COMPARE(agente->eventos("comando").size(), 2);
        const qint64 propia = agente->eventos("comando").value(0).value("pid").toInteger();
        const qint64 grupo = agente->eventos("comando").value(1).value("pid").toInteger();
        const qint64 lider = agente->inicio(0).value("pid").toInteger();
        turno->cancelar();
        QCOMPARE(fines.size(), 1);
        QCOMPARE(fines.first().texto, QStringLiteral("Detenido."));
        if (elegido == AgenteCLI::codex)
            QTRY_COMPARE(agente->eventos("senal").value(0).value("numero").toInt(), SIGINT);
        reloj->avanzar(TurnoAgente::graciaDetener);
        QTRY_VERIFY(!procesoVivo(propia));
        QTRY_VERIFY(!procesoVivo(grupo));
        QTRY_VERIFY(!procesoVivo(lider));
    }

    // Claude Code refuses level "total" for root: the turn says what to do
    // before the agent is started, and the level is left as it was.
    void controlTotalComoRoot_data()
    {
        QTest::addColumn<AgenteCLI>("elegido");
        QTest::addColumn<NivelPermiso>("nivel");
        QTest::addColumn<bool>("root");
        QTest::addColumn<bool>("rechazado");
        QTest::newRow("Claude total como root") << AgenteCLI::claude << NivelPermiso::total << true << true;
        QTest::newRow("Claude editar como root") << AgenteCLI::claude << NivelPermiso::editar << true << false;
        QTest::newRow("Claude total sin root") << AgenteCLI::claude << NivelPermiso::total << false << false;
        QTest::newRow("Codex total como root") << AgenteCLI::codex << NivelPermiso::total << true << false;
    }

    void controlTotalComoRoot()
    {
        QFETCH(AgenteCLI, elegido);
        QFETCH(NivelPermiso, nivel);
        QFETCH(bool, root);
        QFETCH(bool, rechazado);
        anfitrion->agenteElegido = elegido;
        anfitrion->nivelElegido = nivel;
        anfitrion->root = root;
        QVERIFY(turno->enviar(QStringLiteral("Hola")));
        esperarFin();
        QCOMPARE(fines.first().normal, !rechazado);
        QCOMPARE(agente->procesos(), rechazado ? 0 : 1);
        QCOMPARE(anfitrion->nivelElegido, nivel);
        if (rechazado) {
            QCOMPARE(fines.first().texto, "No hubo respuesta:\n" + TextosTurno::raizSinControlTotal());
            QCOMPARE(respuesta().rol, Mensaje::Rol::error);
            QVERIFY(registro().contains(QStringLiteral("Claude: nivel total rechazado porque la app corre como root")));
        }
    }

    // Codex output keeps its turn alive; a Codex turn closed by the watchdog
    // is stopped, and its end never reaches the next turn.
    void vigilanciaDeCodex()
    {
        agente->escenario(R"({"procesos":[
            {"turnos":[[{"esperar":300,"linea":"uno"},{"atascar":true}]]},
            {"turnos":[[{"esperar":600,"delta":"Claude"},{"resultado":""}]]}]})");
        anfitrion->agenteElegido = AgenteCLI::codex;
        QVERIFY(turno->enviar(QStringLiteral("Hola")));
        esperarEnMarcha();
        reloj->avanzar(170s);
        QTRY_COMPARE(respuesta().texto, QStringLiteral("uno\n"));
        reloj->avanzar(20s);
        QVERIFY(turno->ejecutando());
        reloj->avanzar(180s);
        QCOMPARE(fines.size(), 1);
        QCOMPARE(fines.first().texto, QStringLiteral("uno"));
        const qint64 pid = agente->inicio(0).value("pid").toInteger();
        QVERIFY(pid > 0);
        QTRY_VERIFY(!QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid)));

        anfitrion->agenteElegido = AgenteCLI::claude;
        QVERIFY(turno->enviar(QStringLiteral("Ahora tú")));
        esperarFin(2);
        QCOMPARE(fines.last().texto, QStringLiteral("Claude"));
        QVERIFY(fines.last().normal);
        QCOMPARE(respuesta().texto, QStringLiteral("uno"));
    }

    // A Codex process that outlives the stop of its turn writes and exits
    // while the next turn runs: neither reaches that turn.
    void codexTardioNoEntraEnElSiguiente()
    {
        agente->escenario(R"({"procesos":[
            {"turnos":[[{"linea":"uno"},{"sordo":true},{"esperar":1500,"linea":"tarde"},{"salir":3}]]},
            {"turnos":[[{"esperar":3000,"delta":"Claude"},{"resultado":""}]]}]})");
        anfitrion->agenteElegido = AgenteCLI::codex;
        QVERIFY(turno->enviar(QStringLiteral("Hola")));
        esperarEnMarcha();
        QTRY_COMPARE(respuesta().texto, QStringLiteral("uno\n"));
        reloj->avanzar(190s);
        QCOMPARE(fines.size(), 1);

        anfitrion->agenteElegido = AgenteCLI::claude;
        QVERIFY(turno->enviar(QStringLiteral("Ahora tú")));
        esperarFin(2);
        QCOMPARE(fines.last().texto, QStringLiteral("Claude"));
        QVERIFY(fines.last().normal);
        QCOMPARE(respuesta().texto, QStringLiteral("uno"));
        QCOMPARE(agente->eventos("fin").value(0).value("codigo").toInt(), 3);
    }

    void interrumpir_data()
    {
        QTest::addColumn<AgenteCLI>("elegido");
        QTest::addColumn<QByteArray>("turnoFalso");
        QTest::addColumn<QByteArray>("interrupcion"); // the agent's answer; empty: the fake's default
        QTest::addColumn<QString>("texto");
        QTest::addColumn<bool>("normal");
        QTest::newRow("Claude sin texto")
            << AgenteCLI::claude << QByteArray(R"([{"atascar":true}])") << QByteArray() << "Detenido." << false;
        QTest::newRow("Claude con texto")
            << AgenteCLI::claude << QByteArray(R"([{"delta":"Voy por"},{"atascar":true}])") << QByteArray() << "Voy por"
            << true;
        // Claude Code answers the stop with an error "result": the user's
        // own stop keeps the reply as it was.
        QTest::newRow("Claude con texto, resultado con error")
            << AgenteCLI::claude << QByteArray(R"([{"delta":"Voy por"},{"atascar":true}])")
            << QByteArray(R"([{"resultado":"Request interrupted by user","is_error":true}])") << "Voy por" << true;
        QTest::newRow("Claude sin texto, resultado con error")
            << AgenteCLI::claude << QByteArray(R"([{"atascar":true}])")
            << QByteArray(R"([{"resultado":"","is_error":true}])") << "Detenido." << false;
        QTest::newRow("Codex") << AgenteCLI::codex << QByteArray(R"([{"atascar":true}])") << QByteArray() << "Detenido."
                               << false;
    }

    void interrumpir()
    {
        QFETCH(AgenteCLI, elegido);
        QFETCH(QByteArray, turnoFalso);
        QFETCH(QByteArray, interrupcion);
        anfitrion->agenteElegido = elegido;
        QJsonObject escenario{{"turnos", QJsonArray{AgenteFalso::pasos(turnoFalso.constData())}}};
        if (!interrupcion.isEmpty())
            escenario["interrupcion"] = AgenteFalso::pasos(interrupcion.constData());
        agente->escenario(escenario);
        QVERIFY(turno->enviar(QStringLiteral("Hola")));
        esperarEnMarcha();
        if (elegido == AgenteCLI::claude)
            QTRY_COMPARE(agente->entradas(0).size(), 1);
        else
            QTRY_COMPARE(agente->procesos(), 1);
        if (turnoFalso.contains("delta"))
            QTRY_VERIFY(!respuesta().texto.isEmpty());
        turno->interrumpir();
        QVERIFY(turno->interrumpido());
        esperarFin();
        QTEST(fines.first().texto, "texto");
        QTEST(fines.first().normal, "normal");
        QFETCH(bool, normal);
        QCOMPARE(respuesta().rol, normal ? Mensaje::Rol::agente : Mensaje::Rol::error);
        // A reply with text ends with the quiet mark; an empty one is the mark.
        QCOMPARE(textos(mensajes()).mid(2), normal ? QStringList{"error:Detenido."} : QStringList{});
        QVERIFY(registro().contains(QStringLiteral("Claude: turno interrumpido por voz")));
        // A stop is silence: no end chime and nothing read aloud.
        QVERIFY(turno->detenido());
        QCOMPARE(anfitrion->sonidos, 0);
        QVERIFY(anfitrion->hablado.isEmpty());
        if (elegido == AgenteCLI::claude) {
            // The agent got the request and stopped; the session stays.
            QVERIFY(agente->entradas(0).value(1).contains(QStringLiteral("\"interrupt\"")));
            QVERIFY(anfitrion->sesionClaude());
        }
    }

    // "Detener" with part of the answer written keeps it, marks it as
    // stopped and says nothing of it.
    void cancelarConTexto_data()
    {
        QTest::addColumn<AgenteCLI>("elegido");
        QTest::addColumn<QByteArray>("primero");
        QTest::addColumn<QByteArray>("segundo");
        QTest::newRow("Claude") << AgenteCLI::claude << QByteArray(R"([{"delta":"Voy por"},{"atascar":true}])")
                                << QByteArray(R"([{"delta":"Hecho"},{"resultado":""}])");
        QTest::newRow("Codex") << AgenteCLI::codex << QByteArray(R"([{"linea":"Voy por"},{"atascar":true}])")
                               << QByteArray(R"([{"linea":"Hecho"},{"salir":0}])");
    }

    void cancelarConTexto()
    {
        QFETCH(AgenteCLI, elegido);
        QFETCH(QByteArray, primero);
        QFETCH(QByteArray, segundo);
        anfitrion->agenteElegido = elegido;
        agente->escenario(QJsonObject{{"turnos", QJsonArray{AgenteFalso::pasos(primero.constData())}}});
        QVERIFY(turno->enviar(QStringLiteral("Hola")));
        QTRY_VERIFY_WITH_TIMEOUT(!respuesta().texto.isEmpty(), 15000);
        turno->cancelar();
        esperarFin();
        QVERIFY(turno->detenido());
        QCOMPARE(respuesta().rol, Mensaje::Rol::agente);
        QVERIFY2(respuesta().texto.startsWith(QStringLiteral("Voy por")), qPrintable(respuesta().texto));
        QCOMPARE(textos(mensajes()).mid(2), QStringList{"error:Detenido."});
        QCOMPARE(anfitrion->sonidos, 0);
        QVERIFY(anfitrion->hablado.isEmpty());
        // The next turn is read as usual.
        agente->escenario(QJsonObject{{"turnos", QJsonArray{AgenteFalso::pasos(segundo.constData())}}});
        QVERIFY(turno->enviar(QStringLiteral("Otra vez")));
        esperarFin(2);
        QVERIFY(!turno->detenido());
        QCOMPARE(anfitrion->hablado.size(), 1);
    }

    // An agent that dies halfway leaves its text and a Spanish line after it;
    // one that finishes leaves its reply alone.
    void respuestaCortada_data()
    {
        QTest::addColumn<AgenteCLI>("elegido");
        QTest::addColumn<QByteArray>("turnoFalso");
        QTest::addColumn<QString>("cola"); // empty: nothing after the reply
        QTest::newRow("Claude muere") << AgenteCLI::claude << QByteArray(R"([{"delta":"Voy por"},{"salir":3}])")
                                      << "La respuesta quedó a medias: Claude se cerró de golpe (código 3).";
        QTest::newRow("Claude termina") << AgenteCLI::claude
                                        << QByteArray(R"([{"delta":"Voy por"},{"resultado":"Hecho"}])") << "";
        QTest::newRow("Codex muere") << AgenteCLI::codex << QByteArray(R"([{"delta":"Voy por"},{"salir":9}])")
                                     << "La respuesta quedó a medias: Codex se cerró de golpe (código 9).";
    }

    void respuestaCortada()
    {
        QFETCH(AgenteCLI, elegido);
        QFETCH(QByteArray, turnoFalso);
        QFETCH(QString, cola);
        anfitrion->agenteElegido = elegido;
        agente->escenario(QJsonObject{{"turnos", QJsonArray{AgenteFalso::pasos(turnoFalso.constData())}}});
        QVERIFY(turno->enviar(QStringLiteral("Hola")));
        esperarFin();
        QCOMPARE(respuesta().rol, Mensaje::Rol::agente);
        QVERIFY(!respuesta().texto.isEmpty());
        const QStringList despues = textos(mensajes()).mid(2);
        if (cola.isEmpty()) {
            QCOMPARE(despues, QStringList{});
        } else {
            QCOMPARE(despues.size(), 1);
            QVERIFY2(despues.first().startsWith(QStringLiteral("error:") + cola), qPrintable(despues.first()));
        }
        QCOMPARE(enDisco(), textos(mensajes()));
    }

    // "Para" before the reply exists: right after enviar, or while the
    // executable is looked for. The agent never gets the instruction.
    void detenerAntesDeLaRespuesta_data()
    {
        QTest::addColumn<AgenteCLI>("elegido");
        QTest::addColumn<bool>("enLaBusqueda");
        QTest::addColumn<bool>("interrumpe"); // else cancelar
        QTest::newRow("interrumpir al enviar") << AgenteCLI::claude << false << true;
        QTest::newRow("cancelar al enviar") << AgenteCLI::claude << false << false;
        QTest::newRow("interrumpir en la búsqueda") << AgenteCLI::claude << true << true;
        QTest::newRow("cancelar en la búsqueda") << AgenteCLI::claude << true << false;
        QTest::newRow("Codex, interrumpir en la búsqueda") << AgenteCLI::codex << true << true;
    }

    void detenerAntesDeLaRespuesta()
    {
        QFETCH(AgenteCLI, elegido);
        QFETCH(bool, enLaBusqueda);
        QFETCH(bool, interrumpe);
        anfitrion->agenteElegido = elegido;
        anfitrion->retenerBusqueda = enLaBusqueda;
        QVERIFY(turno->enviar(QStringLiteral("Borra todo")));
        if (enLaBusqueda)
            QTRY_VERIFY(anfitrion->busqueda);
        interrumpe ? turno->interrumpir() : turno->cancelar();
        if (enLaBusqueda)
            anfitrion->busqueda();
        esperarFin();
        QCOMPARE(fines.first().texto, QStringLiteral("Detenido."));
        QVERIFY(!fines.first().normal);
        QCOMPARE(textos(mensajes()), (QStringList{"usuario:Borra todo", "error:Detenido."}));
        QVERIFY(!turno->ejecutando());
        QTest::qWait(200);
        QCOMPARE(agente->procesos(), 0);
        QCOMPARE(anfitrion->sesionesAbiertas, 0);
        // The next instruction runs as usual.
        anfitrion->retenerBusqueda = false;
        QVERIFY(turno->enviar(QStringLiteral("Hola")));
        esperarFin(2);
        QVERIFY(fines.last().normal);
    }

    // A resumed session branches off when a background task writes into
    // the turn's own conversation, whatever is selected by then.
    void bifurcaSegunLaConversacionDelTurno()
    {
        agente->turnos({AgenteFalso::pasos(R"([{"delta":"Empiezo"},{"atascar":true}])")});
        QVERIFY(turno->enviar(QStringLiteral("Largo")));
        QTRY_COMPARE(respuesta().texto, QStringLiteral("Empiezo"));
        const QUuid conFondo = almacen->actual()->id;
        QVERIFY(turno->pasarASegundoPlano());
        almacen->cambiar(conFondo, true, [](Conversacion& c) { c.sesionClaude = QStringLiteral("s-fondo"); });

        anfitrion->retenerBusqueda = true;
        agente->turnos({});
        QVERIFY(turno->enviar(QStringLiteral("Sigue")));
        QTRY_VERIFY(anfitrion->busqueda);
        const QUuid otra = almacen->nueva(); // the user picks another one meanwhile
        QVERIFY(otra != conFondo);
        anfitrion->busqueda();
        esperarFin();
        QCOMPARE(agente->procesos(), 2);
        const QStringList argv = agente->argv(1);
        QCOMPARE(argv.mid(argv.indexOf("--resume"), 3), (QStringList{"--resume", "s-fondo", "--fork-session"}));
        QCOMPARE(textos(mensajes(conFondo)).mid(2), (QStringList{"usuario:Sigue", "agente:Hecho."}));
    }

    // A Codex process that outlives its turn object: what it writes later
    // and its end are dropped.
    void procesoSobreviveAlTurno()
    {
        anfitrion->agenteElegido = AgenteCLI::codex;
        agente->turnos({AgenteFalso::pasos(R"([{"linea":"uno"},{"esperar":300,"linea":"dos"},{"salir":0}])")});
        QVERIFY(turno->enviar(QStringLiteral("Hola")));
        QTRY_COMPARE(respuesta().texto, QStringLiteral("uno\n"));
        const QUuid conversacion = almacen->actual()->id;
        turno.reset();
        QTRY_COMPARE(agente->eventos("fin").size(), 1);
        QTest::qWait(200);
        QCOMPARE(respuesta(conversacion).texto, QStringLiteral("uno\n"));
        turno = std::make_unique<TurnoAgente>(*anfitrion, *almacen, *ajustes, *reloj);
        anfitrion->unir(*turno);
    }

    void cancelar()
    {
        agente->turnos({AgenteFalso::pasos(R"([{"atascar":true}])")});
        QVERIFY(turno->enviar(QStringLiteral("Hola")));
        esperarEnMarcha();
        QTRY_COMPARE(agente->entradas(0).size(), 1);
        turno->cancelar();
        QCOMPARE(fines.size(), 1);
        QCOMPARE(fines.first().texto, QStringLiteral("Detenido."));
        QVERIFY(!anfitrion->sesionClaude());
        agente->turnos({});
        QVERIFY(turno->enviar(QStringLiteral("Otra vez")));
        esperarFin(2);
        QCOMPARE(fines.last().texto, QStringLiteral("Hecho."));
        QCOMPARE(anfitrion->sesionesAbiertas, 2);
    }

    // After a turn the session is keyed by what its process was started
    // with: a level lowered meanwhile must not keep full permissions.
    void claveTrasResultado_data()
    {
        QTest::addColumn<bool>("bajarNivel");
        QTest::newRow("mismos ajustes: el proceso sigue") << false;
        QTest::newRow("nivel bajado durante el turno: proceso nuevo") << true;
    }

    void claveTrasResultado()
    {
        QFETCH(bool, bajarNivel);
        agente->turnos({AgenteFalso::pasos(R"([{"esperar":300,"delta":"uno"},{"resultado":""}])"),
                        AgenteFalso::pasos(R"([{"delta":"dos"},{"resultado":""}])")});
        QVERIFY(turno->enviar(QStringLiteral("Primero")));
        QTRY_COMPARE(anfitrion->sesionesAbiertas, 1);
        if (bajarNivel)
            anfitrion->nivelElegido = NivelPermiso::responder;
        esperarFin();
        QCOMPARE(almacen->actual()->sesionClaude, std::optional<QString>(QStringLiteral("sesion-falsa")));
        QCOMPARE(anfitrion->sesionClaude()->clave().nivel, QStringLiteral("total"));
        QVERIFY(turno->enviar(QStringLiteral("Segundo")));
        esperarFin(2);
        QCOMPARE(anfitrion->sesionesAbiertas, bajarNivel ? 2 : 1);
        QCOMPARE(agente->procesos(), bajarNivel ? 2 : 1);
        if (bajarNivel) {
            QVERIFY(!agente->argv(1).contains(QStringLiteral("--dangerously-skip-permissions")));
            QVERIFY(agente->argv(1).contains(QStringLiteral("sesion-falsa")));
        }
    }

    void segundoPlanoRehusa()
    {
        QVERIFY(!turno->pasarASegundoPlano());
        anfitrion->agenteElegido = AgenteCLI::codex;
        agente->turnos({AgenteFalso::pasos(R"([{"atascar":true}])")});
        QVERIFY(turno->enviar(QStringLiteral("Hola")));
        esperarEnMarcha();
        QVERIFY(!turno->pasarASegundoPlano());
        QVERIFY(turno->ejecutando());
        QVERIFY(turno->enFondo().empty());
    }

    // A turn moved to the background goes on beside a new foreground turn.
    void segundoPlano_data()
    {
        QTest::addColumn<QByteArray>("resto");
        QTest::addColumn<QString>("texto");
        QTest::addColumn<Mensaje::Rol>("rol");
        QTest::addColumn<QString>("final");

        QTest::newRow("termina con resumen")
            << QByteArray(R"({"delta":" y sigue"},{"esperar":200,"resultado":"  Informe listo \n"})") << "Informe listo"
            << Mensaje::Rol::agente << "Informe listo";
        QTest::newRow("resultado en blanco guarda lo escrito")
            << QByteArray(R"({"delta":" y sigue"},{"esperar":200,"resultado":" "})") << "Empiezo y sigue"
            << Mensaje::Rol::agente << "";
        QTest::newRow("resultado con error")
            << QByteArray(R"({"esperar":200,"resultado":"Sin acceso","is_error":true})")
            << TextosTurno::errorDesconocido(AgenteCLI::claude) << Mensaje::Rol::error
            << TextosTurno::errorDesconocido(AgenteCLI::claude);
        QTest::newRow("sale sin resultado")
            << QByteArray(R"({"esperar":200,"salir":1})") << "Empiezo" << Mensaje::Rol::agente << "";
    }

    void segundoPlano()
    {
        QFETCH(QByteArray, resto);
        const QByteArray primero = R"([{"delta":"Empiezo"},{"esperar":700},)" + resto + "]";
        agente->escenario(QJsonObject{
            {"procesos", QJsonArray{QJsonObject{{"turnos", QJsonArray{AgenteFalso::pasos(primero)}}}, QJsonObject{}}}});
        const QString largo = QStringLiteral("Crea la web ") + QString(88, 'x');
        QVERIFY(turno->enviar(largo));
        QTRY_COMPARE(respuesta().texto, QStringLiteral("Empiezo"));
        const QUuid conversacion = almacen->actual()->id;
        const QUuid mensaje = respuesta().id;

        QVERIFY(turno->pasarASegundoPlano());
        QVERIFY(!turno->ejecutando());
        QVERIFY(!anfitrion->sesionClaude());
        QCOMPARE(turno->enFondo().size(), size_t(1));
        QCOMPARE(turno->enFondo().front()->titulo, Texto::primeros(largo, 60));
        QVERIFY(registro().contains(
            QStringLiteral("Claude: «Crea la web xxxxxxxxxxxxxxxxxx» pasa a segundo plano (1 en fondo)")));
        QCOMPARE(turno->resumenTrabajo(), QStringLiteral("En segundo plano: ") + Texto::primeros(largo, 60) + ".");

        // A new instruction is taken at once, in a session of its own.
        QVERIFY(turno->enviar(QStringLiteral("Otra cosa")));
        esperarFin();
        QCOMPARE(fines.first().texto, QStringLiteral("Hecho."));
        QCOMPARE(agente->procesos(), 2);

        QTRY_COMPARE_WITH_TIMEOUT(finesFondo.size(), 1, 10000);
        QCOMPARE(finesFondo.first().first, Texto::primeros(largo, 60));
        QTEST(finesFondo.first().second, "final");
        QVERIFY(turno->enFondo().empty());
        const QList<Mensaje> lista = mensajes(conversacion);
        const auto m = std::find_if(lista.cbegin(), lista.cend(), [&](const Mensaje& x) { return x.id == mensaje; });
        QVERIFY(m != lista.cend());
        QTEST(m->texto, "texto");
        QTEST(m->rol, "rol");
        QTRY_VERIFY(
            registro().contains(QStringLiteral("Claude: terminó en segundo plano «Crea la web xxxxxxxxxxxxxxxxxx»")));
        // The exit after "result" changes nothing twice.
        QTRY_COMPARE(registro().count(QStringLiteral("Claude: sesión cerrada")), 1);
        QCOMPARE(finesFondo.size(), 1);
        QCOMPARE(textos(mensajes()).mid(2), (QStringList{"usuario:Otra cosa", "agente:Hecho."}));
    }

    void cancelarFondo()
    {
        turno->cancelarFondo();
        agente->turnos({AgenteFalso::pasos(R"([{"atascar":true}])")});
        QVERIFY(turno->enviar(QStringLiteral("Hola")));
        esperarEnMarcha();
        QTRY_COMPARE(agente->entradas(0).size(), 1);
        QVERIFY(turno->pasarASegundoPlano());
        turno->cancelarFondo();
        QVERIFY(turno->enFondo().empty());
        QCOMPARE(respuesta().texto, QStringLiteral("Detenido."));
        QCOMPARE(respuesta().rol, Mensaje::Rol::error);
        QTRY_VERIFY(registro().contains(QStringLiteral("Claude: sesión cerrada")));
        QVERIFY(finesFondo.isEmpty());
        QVERIFY(fines.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestTurnoAgente)
#include "TestTurnoAgente.moc"
