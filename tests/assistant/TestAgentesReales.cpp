#include "comun/Requisitos.h"
#include "AnfitrionPrueba.h"

#include "assistant/AsistenteVoz.h"
#include "assistant/TextosTurno.h"
#include "assistant/TurnoAgente.h"
#include "comun/AgenteFalso.h"
#include "comun/AgentesReales.h"
#include "comun/AsistenteConAgente.h"
#include "comun/HogarTemporal.h"
#include "comun/ProcesoVivo.h"
#include "plataforma/Carpetas.h"
#include "plataforma/Reloj.h"

#include <QDir>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include <memory>

#include <unistd.h>

namespace {

// Processes running `programa argumento` whose working folder is `carpeta`.
QList<qint64> procesosEn(const QString& carpeta, const QByteArray& linea)
{
    QList<qint64> lista;
    const QString real = QFileInfo(carpeta).canonicalFilePath();
    for (const QString& nombre : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool numero = false;
        const qint64 pid = nombre.toLongLong(&numero);
        if (!numero)
            continue;
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (!cmdline.open(QIODevice::ReadOnly) || cmdline.readAll() != linea)
            continue;
        if (QFileInfo(QStringLiteral("/proc/%1/cwd").arg(pid)).canonicalFilePath() == real && procesoVivo(pid))
            lista << pid;
    }
    return lista;
}

}

// Turns through the real `claude` and `codex` programs, against loopback
// stand-ins of their services, with the real clock.
class TestAgentesReales : public QObject, AsistenteConAgente {
    Q_OBJECT

    std::unique_ptr<HogarTemporal> hogar;
    std::unique_ptr<AgentesReales> agentes;
    QList<QPair<QString, bool>> fines;
    QString proyecto;

    static bool comoRoot() { return geteuid() == 0; }
    static inline const QString sinRespuesta = QStringLiteral("No hubo respuesta:\n");

    void agente(AgenteCLI elegido, NivelPermiso nivel)
    {
        asistente->setAgente(elegido);
        asistente->setNivel(nivel);
    }

    // Sends an instruction and waits for the end of its turn.
    QString turno(const QString& instruccion, int limite = 60000)
    {
        [&] { QVERIFY(asistente->enviar(instruccion)); }();
        [&] { QTRY_COMPARE_WITH_TIMEOUT(fines.size(), 1, limite); }();
        return fines.value(0).first;
    }

    QStringList guardado() const
    {
        QStringList t;
        if (const auto c = almacen->actual())
            for (const Mensaje& m : c->mensajes)
                t << valorCrudo(m.rol) + ':' + m.texto;
        return t;
    }

private slots:
    void initTestCase()
    {
        EXIGIR(AgentesReales::instalados(),
               "Faltan claude y codex reales: instálelos con «bash tools/instalar-agentes.sh build/agentes» "
               "o indique su carpeta en ZUVI_AGENTES.");
        hogar = std::make_unique<HogarTemporal>();
        agentes = std::make_unique<AgentesReales>(*hogar);
        QVERIFY2(agentes->listo(), "el servicio de prueba no arrancó o codex no aceptó la clave");
        proyecto = hogar->en("proyecto");
    }

    void cleanupTestCase()
    {
        agentes.reset();
        hogar.reset();
    }

    void init()
    {
        QDir(proyecto).removeRecursively();
        QDir().mkpath(proyecto);
        QFile::remove(Carpetas::datosApp() + QStringLiteral("/conversaciones.json"));
        agentes->escenario(QJsonObject());
        agentes->vaciarRegistro();
        abrir(Reloj::sistema(), &AgenteFalso::detectar, &TestAgentesReales::comoRoot);
        asistente->setCarpeta(proyecto);
        fines.clear();
        connect(&asistente->turno(), &TurnoAgente::turnoTerminado, this,
                [this](const QString& t, bool normal) { fines << qMakePair(t, normal); });
    }

    void cleanup()
    {
        if (!asistente)
            return;
        terminarProcesos(asistente->turno(), asistente->sesionClaude());
        cerrar();
    }

    void respuestaSimple_data()
    {
        QTest::addColumn<AgenteCLI>("elegido");
        QTest::newRow("Claude") << AgenteCLI::claude;
        QTest::newRow("Codex") << AgenteCLI::codex;
    }

    // The answer streamed by the service is the one shown and stored, and
    // the agent sent the key it was given.
    void respuestaSimple()
    {
        QFETCH(AgenteCLI, elegido);
        agente(elegido, NivelPermiso::responder);
        agentes->escenario(QJsonObject{{"respuesta", "Hola Ana, aquí estoy."}});
        QCOMPARE(turno(QStringLiteral("Hola")), QStringLiteral("Hola Ana, aquí estoy."));
        QCOMPARE(fines.first().second, true);
        QCOMPARE(guardado(), (QStringList{"usuario:Hola", "agente:Hola Ana, aquí estoy."}));
        const auto pedidos = agentes->pedidos();
        QVERIFY(!pedidos.isEmpty());
        QCOMPARE(pedidos.first().value("clave").toString(), QString::fromLatin1(AgentesReales::clave));
        QCOMPARE(pedidos.first().value("ruta").toString(),
                 elegido == AgenteCLI::claude ? QStringLiteral("/v1/messages") : QStringLiteral("/v1/responses"));
        // Codex asks over its WebSocket, as with the real service.
        QCOMPARE(!agentes->pedidos(QStringLiteral("GET")).isEmpty(), elegido == AgenteCLI::codex);
        if (elegido == AgenteCLI::codex)
            QCOMPARE(pedidos.first().value("transporte").toString(), QStringLiteral("websocket"));
    }

    void comandoSegunNivel_data()
    {
        QTest::addColumn<AgenteCLI>("elegido");
        QTest::addColumn<NivelPermiso>("nivel");
        QTest::addColumn<bool>("hecho");
        for (const AgenteCLI a : {AgenteCLI::claude, AgenteCLI::codex}) {
            const QByteArray n = a == AgenteCLI::claude ? "Claude" : "Codex";
            QTest::newRow(n + " responder") << a << NivelPermiso::responder << false;
            QTest::newRow(n + " editar") << a << NivelPermiso::editar << true;
            QTest::newRow(n + " total") << a << NivelPermiso::total << true;
        }
    }

    // The service asks for a command in the project folder; what happens on
    // disk is what the permission level allows.
    void comandoSegunNivel()
    {
        QFETCH(AgenteCLI, elegido);
        QFETCH(NivelPermiso, nivel);
        QFETCH(bool, hecho);
        agente(elegido, nivel);
        agentes->escenario(QJsonObject{{"comando", "touch hecho.txt"}, {"respuesta", "Listo, archivo creado."}});
        const QString texto = turno(QStringLiteral("Crea el archivo"));
        if (TextosTurno::rechazaNivel(elegido, nivel, comoRoot())) {
            // Claude Code refuses this level for root: nothing is started.
            QCOMPARE(texto, sinRespuesta + TextosTurno::raizSinControlTotal());
            QVERIFY(agentes->pedidos().isEmpty());
            QVERIFY(!QFile::exists(proyecto + "/hecho.txt"));
            return;
        }
        QCOMPARE(texto, QStringLiteral("Listo, archivo creado."));
        QCOMPARE(QFile::exists(proyecto + "/hecho.txt"), hecho);
        // The command's outcome went back to the service.
        const auto pedidos = agentes->pedidos();
        QCOMPARE(pedidos.size(), 2);
        QVERIFY(pedidos.last().value("resultado").isString());
    }

    void detenerAcabaConElComando_data() { respuestaSimple_data(); }

    // A stop while the agent's command runs leaves nothing of the turn.
    void detenerAcabaConElComando()
    {
        QFETCH(AgenteCLI, elegido);
        agente(elegido, NivelPermiso::editar);
        agentes->escenario(QJsonObject{{"comando", "sleep 317"}});
        QVERIFY(asistente->enviar(QStringLiteral("Espera un rato")));
        QTRY_VERIFY_WITH_TIMEOUT(!procesosEn(proyecto, QByteArrayLiteral("sleep\0"
                                                                         "317\0"))
                                      .isEmpty(),
                                 60000);
        const QList<qint64> comando = procesosEn(proyecto, QByteArrayLiteral("sleep\0"
                                                                             "317\0"));
        asistente->cancelar();
        QTRY_COMPARE_WITH_TIMEOUT(fines.size(), 1, 30000);
        QCOMPARE(fines.first().first, QStringLiteral("Detenido."));
        for (const qint64 pid : comando)
            QTRY_VERIFY_WITH_TIMEOUT(!procesoVivo(pid), 30000);
        QVERIFY(!asistente->ejecutando());
    }

    // What goes wrong is said in seconds, in one Spanish sentence, never
    // the service's English, while the agent's own retries would take
    // minutes. Rows: the service's scenario, the agent, the most seconds
    // allowed on an idle machine (twice that on a busy one), the end the user reads ("" = still retrying, then
    // stopped), the activity meanwhile and how many model requests the stand-in may have seen by then (fewer than the
    // agent's own retries make).
    void causas_data()
    {
        QTest::addColumn<QJsonObject>("escenario");
        QTest::addColumn<AgenteCLI>("elegido");
        QTest::addColumn<int>("segundos");
        QTest::addColumn<QStringList>("fin");
        QTest::addColumn<QString>("actividad");
        QTest::addColumn<int>("pedidos");
        const QJsonObject otraClave{{"clave", "sk-otra"}};
        QTest::newRow("Claude, clave rechazada")
            << otraClave << AgenteCLI::claude << 10
            << QStringList{sinRespuesta + TextosTurno::sinSesion(AgenteCLI::claude)} << QString() << 2;
        // Refused at the WebSocket's handshake, Codex says why when it
        // falls back to HTTPS, before its retries there.
        // Its line carries the service's body when Codex read it before the
        // connection closed, else the status alone: either way, sign in.
        QTest::newRow("Codex, clave rechazada")
            << otraClave << AgenteCLI::codex << 8
            << QStringList{sinRespuesta
                               + "Codex no tiene una clave de API válida. Inicia sesión de nuevo desde Ajustes → "
                                 "Configuración.",
                           sinRespuesta + TextosTurno::sinSesion(AgenteCLI::codex)}
            << QString() << 2;
        // Claude Code retries a spent limit ten times, waiting what the
        // service says each time: the first retry already names it.
        QTest::newRow("Claude, 429") << QJsonObject{{"estado", 429}} << AgenteCLI::claude << 10 << QStringList{}
                                     << "Claude llegó al límite de uso; reintento 1 de 10…" << 2;
        QTest::newRow("Codex, 429") << QJsonObject{{"estado", 429}} << AgenteCLI::codex << 30
                                    << QStringList{sinRespuesta
                                                   + "Codex llegó al límite de uso de tu cuenta. Espera a que se "
                                                     "renueve o cambia de agente en Ajustes."}
                                    << QString() << 6;
    }

    void causas()
    {
        QFETCH(QJsonObject, escenario);
        QFETCH(AgenteCLI, elegido);
        QFETCH(int, segundos);
        QFETCH(QStringList, fin);
        QFETCH(QString, actividad);
        QFETCH(int, pedidos);
        agente(elegido, NivelPermiso::responder);
        agentes->escenario(escenario);
        QVERIFY(asistente->enviar(QStringLiteral("Hola")));
        // The agent's own start is not the service's doing: the seconds
        // count from its first request.
        QTRY_VERIFY_WITH_TIMEOUT(!agentes->pedidos(QStringLiteral("GET")).isEmpty() || !agentes->pedidos().isEmpty(),
                                 60000);
        if (!actividad.isEmpty()) {
            QTRY_COMPARE_WITH_TIMEOUT(asistente->turno().actividad(), std::optional(actividad), segundos * 2000);
            QVERIFY(asistente->ejecutando());
            QVERIFY2(agentes->pedidos().size() <= pedidos, qPrintable(QString::number(agentes->pedidos().size())));
            // Still running: the user may stop it.
            asistente->cancelar();
            QTRY_COMPARE_WITH_TIMEOUT(fines.size(), 1, 30000);
            QCOMPARE(fines.first().first, QStringLiteral("Detenido."));
            return;
        }
        QTRY_COMPARE_WITH_TIMEOUT(fines.size(), 1, segundos * 2000);
        QVERIFY2(fin.contains(fines.first().first), qPrintable(fines.first().first));
        QVERIFY2(agentes->pedidos().size() <= pedidos, qPrintable(QString::number(agentes->pedidos().size())));
        QCOMPARE(guardado().value(1), QStringLiteral("error:") + fines.first().first);
    }

    void conexionCortada_data() { respuestaSimple_data(); }

    // The connection drops in the middle of the answer: the user reads the
    // answer of the agent's next try (Claude Code asks again without
    // streaming, Codex reconnects).
    void conexionCortada()
    {
        QFETCH(AgenteCLI, elegido);
        agente(elegido, NivelPermiso::responder);
        agentes->escenario(QJsonObject{{"cortes", 1}, {"respuesta", "Aquí está, tras el corte."}});
        QCOMPARE(turno(QStringLiteral("Hola"), 120000), QStringLiteral("Aquí está, tras el corte."));
        QCOMPARE(agentes->pedidos().size(), 2);
    }
};

QTEST_GUILESS_MAIN(TestAgentesReales)
#include "TestAgentesReales.moc"
