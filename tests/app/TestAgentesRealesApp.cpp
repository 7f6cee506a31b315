// The real zuviia with the real claude and codex, against loopback stand-ins
// of their services, with the real clock: work that takes longer than the
// watchdog's three minutes of silence ends with its answer, a tree that
// does nothing is still closed, and a kill -9 of the application in the
// middle of a command leaves no process of the turn alive and the question
// marked as cut at the next start.
#include "comun/AgentesReales.h"
#include "comun/EjecutableZuvi.h"
#include "comun/HogarTemporal.h"
#include "comun/Requisitos.h"
#include "core/Codificacion.h"
#include "core/RespuestaEnCurso.h"
#include "core/EjecutorProceso.h"
#include "plataforma/VidaHijo.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QProcess>
#include <QTest>

#include <memory>

#include <signal.h>
#include <unistd.h>

namespace {

const QString pregunta = QStringLiteral("Haz el trabajo largo");

// One home with its own stand-in and its own zuviia.
struct Hogar {
    std::unique_ptr<HogarTemporal> hogar;
    std::unique_ptr<AgentesReales> agentes;
    QString agente;
    QProcess app;

    // Whatever runs below the app (a namespace's shell) goes with it.
    ~Hogar()
    {
        for (const VidaHijo::Proceso& p : VidaHijo::arbol(pid_t(app.processId())))
            ::kill(p.pid, SIGKILL);
        app.waitForFinished(10000);
    }
    Hogar(const Hogar&) = delete;
    Hogar& operator=(const Hogar&) = delete;

    explicit Hogar(AgenteCLI elegido)
        : hogar(std::make_unique<HogarTemporal>()), agentes(std::make_unique<AgentesReales>(*hogar)),
          agente(elegido == AgenteCLI::codex ? "codex" : "claude")
    {
        QDir().mkpath(hogar->en("runtime"));
        QFile::setPermissions(hogar->en("runtime"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QDir().mkpath(hogar->en("proyecto"));
        QFile conf(hogar->en(".config/cl.norp.ZuviIA.conf"));
        if (conf.open(QIODevice::WriteOnly))
            conf.write(QStringLiteral("[General]\nconfiguracionCompleta=true\nnivel=editar\nagente=%1\n")
                           .arg(agente)
                           .toUtf8());
    }

    QProcessEnvironment entorno() const
    {
        return agentes->entorno(hogar->entorno(QProcessEnvironment::systemEnvironment(), hogar->en("runtime")));
    }
    QString almacen() const { return hogar->en(".local/share/ZuviIA/conversaciones.json"); }
    QString enCurso() const { return hogar->en(".local/share/ZuviIA/respuesta-en-curso.json"); }

    // Starts zuviia (through `envoltorio` when given) and waits for its
    // instance socket.
    bool arrancar(const QStringList& envoltorio = {})
    {
        app.setProcessEnvironment(entorno());
        app.setProcessChannelMode(QProcess::ForwardedChannels);
        app.setWorkingDirectory(hogar->en("proyecto"));
        if (envoltorio.isEmpty())
            app.start(QStringLiteral(ZUVI_EJECUTABLE), {});
        else
            app.start(envoltorio.first(), envoltorio.mid(1) + QStringList{QStringLiteral(ZUVI_EJECUTABLE)});
        return app.waitForStarted(10000)
               && QTest::qWaitFor([&] { return QFile::exists(hogar->en("runtime/zuviia.sock")); }, 60000);
    }

    bool enviar() const
    {
        QProcess p;
        p.setProcessEnvironment(entorno());
        p.start(QStringLiteral(ZUVI_EJECUTABLE),
                {QStringLiteral("--agente"), agente, QStringLiteral("--enviar"), pregunta});
        return p.waitForFinished(30000) && p.exitCode() == 0;
    }

    // The turn's end as the store on disk has it: the message after the
    // question, once there is one.
    std::optional<Mensaje> respuesta() const
    {
        QFile f(almacen());
        if (!f.open(QIODevice::ReadOnly))
            return std::nullopt;
        const auto lista = Codificacion::decodificarConversaciones(f.readAll()).elementos;
        if (lista.isEmpty())
            return std::nullopt;
        const QList<Mensaje> mensajes = lista.first().mensajes.lista();
        for (qsizetype i = 0; i + 1 < mensajes.size(); ++i)
            if (mensajes[i].texto == pregunta && !mensajes[i + 1].texto.isEmpty())
                return mensajes[i + 1];
        return std::nullopt;
    }
};

// What a process runs, from /proc.
QByteArray lineaDe(pid_t pid)
{
    QFile f(QStringLiteral("/proc/%1/cmdline").arg(pid));
    return f.open(QIODevice::ReadOnly) ? f.readAll().replace('\0', ' ').trimmed() : QByteArray();
}

}

class TestAgentesRealesApp : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        EXIGIR(AgentesReales::instalados(),
               "Faltan claude y codex reales: instálalos con «bash tools/instalar-agentes.sh "
               "build/agentes» o indica su carpeta en ZUVI_AGENTES.");
    }

    // Longer than the watchdog's three minutes without a word: a model that
    // thinks (its service streams its reasoning) and a command with a long
    // timeout end with their answer; a tree that does nothing is closed.
    // The rows run side by side, each zuviia in a home of its own.
    void trabajoLargo()
    {
        struct Fila {
            const char* escenario;
            AgenteCLI agente;
            QJsonObject servicio;
            int segundos; // the most the turn may take
            QString fin;  // what the user finds after the question
            Mensaje::Rol rol;
        };
        const QList<Fila> filas{
            {"Codex, respuesta que tarda 200 s", AgenteCLI::codex,
             QJsonObject{{"pensar", 200}, {"respuesta", "Terminé el análisis."}}, 300,
             QStringLiteral("Terminé el análisis."), Mensaje::Rol::agente},
            {"Claude, comando de 200 s", AgenteCLI::claude,
             QJsonObject{{"comando", "sleep 200"}, {"limite", 600000}, {"respuesta", "Listo, terminó."}}, 300,
             QStringLiteral("Listo, terminó."), Mensaje::Rol::agente},
            {"Codex, árbol quieto", AgenteCLI::codex, QJsonObject{{"pensar", 400}, {"callado", true}}, 300,
             QStringLiteral("No hubo respuesta:\nEl agente dejó de responder."), Mensaje::Rol::error},
        };
        std::vector<std::unique_ptr<Hogar>> hogares;
        for (const Fila& f : filas) {
            auto h = std::make_unique<Hogar>(f.agente);
            QVERIFY2(h->agentes->listo(), f.escenario);
            h->agentes->escenario(f.servicio);
            QVERIFY2(h->arrancar(), f.escenario);
            QVERIFY2(h->enviar(), f.escenario);
            hogares.push_back(std::move(h));
        }
        for (qsizetype i = 0; i < filas.size(); ++i) {
            const Fila& f = filas[i];
            Hogar& h = *hogares[size_t(i)];
            QTRY_VERIFY2_WITH_TIMEOUT(h.respuesta().has_value(), f.escenario, f.segundos * 1000);
            const Mensaje m = *h.respuesta();
            QVERIFY2(m.texto == f.fin, qPrintable(QStringLiteral("%1: %2").arg(f.escenario, m.texto)));
            QCOMPARE(m.rol, f.rol);
            QVERIFY(terminarZuvi(h.app));
        }
    }

    void caidaEnPlenoComando_data()
    {
        QTest::addColumn<AgenteCLI>("agente");
        QTest::addColumn<QJsonObject>("servicio");
        // Claude Code refuses "setsid" and "&" below full control (which it
        // refuses to root): it leaves its first command in the background.
        QTest::newRow("Claude") << AgenteCLI::claude
                                << QJsonObject{{"fondo", "sleep 302"}, {"comando", "sleep 301"}, {"limite", 600000}};
        QTest::newRow("Codex") << AgenteCLI::codex
                               << QJsonObject{{"comando", "setsid sleep 302 & sleep 301"}, {"limite", 600000}};
    }

    // A kill -9 of zuviia while its agent runs a command, another one left
    // in a session of its own or in the background: 2 s later no process of the turn is alive, and
    // the next start marks the question as cut. zuviia runs in a PID
    // namespace of its own under a shell that outlives it, so whatever
    // the turn left would still be found there.
    void caidaEnPlenoComando()
    {
        QFETCH(AgenteCLI, agente);
        QFETCH(QJsonObject, servicio);
        Hogar h(agente);
        QVERIFY(h.agentes->listo());
        h.agentes->escenario(servicio);
        QStringList envoltorio{QStringLiteral("unshare")};
        if (::geteuid() != 0)
            envoltorio << QStringLiteral("--user") << QStringLiteral("--map-root-user");
        envoltorio << QStringLiteral("--pid") << QStringLiteral("--fork") << QStringLiteral("--kill-child")
                   << QStringLiteral("--mount-proc") << QStringLiteral("/bin/sh") << QStringLiteral("-c")
                   << QStringLiteral("\"$0\" & wait $!; sleep 120");
        QVERIFY(h.arrancar(envoltorio));
        QVERIFY(h.enviar());

        const pid_t raiz = pid_t(h.app.processId());
        const auto marcados = [raiz] {
            QList<pid_t> lista;
            for (const VidaHijo::Proceso& p : VidaHijo::arbol(raiz))
                for (const auto& [pid, valor] : VidaHijo::conVariable(EjecutorProceso::variableMarca))
                    if (pid == p.pid)
                        lista << pid;
            return lista;
        };
        const auto con = [raiz](const QByteArray& linea) {
            for (const VidaHijo::Proceso& p : VidaHijo::arbol(raiz))
                if (lineaDe(p.pid).endsWith(linea))
                    return p.pid;
            return pid_t(0);
        };
        QTRY_VERIFY2_WITH_TIMEOUT(con("sleep 301") && con("sleep 302"),
                                  qPrintable(QStringLiteral("pedidos: %1").arg(h.agentes->pedidos().size())), 90000);
        pid_t zuvi = 0;
        for (const VidaHijo::Proceso& p : VidaHijo::arbol(raiz))
            if (p.programa == "zuviia")
                zuvi = p.pid;
        QVERIFY(zuvi > 0);
        QVERIFY(!marcados().isEmpty());

        ::kill(zuvi, SIGKILL);
        QTest::qWait(2000);
        QVERIFY2(marcados().isEmpty(), qPrintable(QString::number(marcados().size())));
        QVERIFY(!con("sleep 301") && !con("sleep 302"));
        h.app.kill();
        h.app.waitForFinished(10000);

        // The next start finds the question cut, whatever had streamed.
        QVERIFY(h.arrancar());
        QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(h.enCurso()), 60000);
        const auto m = h.respuesta();
        QVERIFY(terminarZuvi(h.app));
        QVERIFY(m.has_value());
        QCOMPARE(m->texto, RespuestaEnCurso::nota());
        QCOMPARE(m->rol, Mensaje::Rol::error);
    }
};

QTEST_GUILESS_MAIN(TestAgentesRealesApp)
#include "TestAgentesRealesApp.moc"
