// The real application with the fake agent in a fresh home, a turn running
// a command in a session of its own: a quit leaves the turn as "Detenido."
// and no process of it behind; a kill -9 leaves none once the application
// starts again.
#include "comun/EjecutableZuvi.h"
#include "comun/ProcesoVivo.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

class TestFinDelAgente : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> hogar;

    QString en(const QString& ruta) const { return hogar->path() + QLatin1Char('/') + ruta; }

    QProcessEnvironment entorno() const
    {
        auto e = QProcessEnvironment::systemEnvironment();
        e.insert("HOME", hogar->path());
        e.insert("XDG_DATA_HOME", en("datos"));
        e.insert("XDG_CONFIG_HOME", en("config"));
        e.insert("XDG_STATE_HOME", en("estado"));
        e.insert("XDG_CACHE_HOME", en("cache"));
        e.insert("XDG_RUNTIME_DIR", en("runtime"));
        e.insert("QT_QPA_PLATFORM", "offscreen");
        // A bus of its own that is not there: nothing shared is claimed.
        e.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + en("sin-bus"));
        e.insert("ZUVI_FALSO_REGISTRO", en("agente.jsonl"));
        e.insert("ZUVI_FALSO_ESCENARIO", en("escenario.json"));
        e.insert("ZUVI_FALSO_SESIONES", en("sesiones.json"));
        return e;
    }

    void escribir(const QString& ruta, const QByteArray& datos) const
    {
        QDir().mkpath(QFileInfo(en(ruta)).path());
        QFile f(en(ruta));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(datos);
    }

    QList<QJsonObject> eventos(const QString& evento) const
    {
        QList<QJsonObject> lista;
        QFile f(en("agente.jsonl"));
        if (f.open(QIODevice::ReadOnly))
            for (const QByteArray& linea : f.readAll().split('\n')) {
                const QJsonObject r = QJsonDocument::fromJson(linea).object();
                if (r.value("evento").toString() == evento)
                    lista << r;
            }
        return lista;
    }

    // Every process the turn's agent started, itself included.
    QList<qint64> delTurno() const
    {
        QList<qint64> pids;
        for (const QString& evento : {QStringLiteral("inicio"), QStringLiteral("comando")})
            for (const QJsonObject& r : eventos(evento))
                pids << r.value("pid").toInteger();
        return pids;
    }

    static bool algunoVivo(const QList<qint64>& pids)
    {
        return std::any_of(pids.begin(), pids.end(), [](qint64 pid) { return procesoVivo(pid); });
    }

    // A turn of `agente` that starts two commands, one in a session of its
    // own, and then works on without a word.
    void arrancarTurno(QProcess& app, const QString& agente)
    {
        QDir().mkpath(en(".local/bin"));
        QDir().mkpath(en("runtime"));
        QFile::setPermissions(en("runtime"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QFile::link(QStringLiteral(ZUVI_AGENTE_FALSO), en(".local/bin/claude"));
        QFile::link(QStringLiteral(ZUVI_AGENTE_FALSO), en(".local/bin/codex"));
        escribir("config/cl.norp.ZuviIA.conf", "[General]\nconfiguracionCompleta=true\nnivel=editar\n");
        escribir("escenario.json", R"({"turnos":[[{"sistema":"init"},{"comando":"sleep 300","sesionPropia":true},
            {"comando":"sleep 301"},{"atascar":true}]]})");
        app.setProcessEnvironment(entorno());
        app.setProcessChannelMode(QProcess::ForwardedChannels);
        app.start(QStringLiteral(ZUVI_EJECUTABLE), {"--enviar", "Compila todo", "--agente", agente});
        QVERIFY(app.waitForStarted(10000));
        QTRY_VERIFY_WITH_TIMEOUT(eventos("comando").size() == 2 || app.state() == QProcess::NotRunning, 60000);
        QCOMPARE(eventos("comando").size(), 2);
    }

    static void terminar(QProcess& app) { terminarZuvi(app); }

    // The agent's message of the one conversation, as stored.
    QString respuestaGuardada() const
    {
        QFile f(en("datos/ZuviIA/conversaciones.json"));
        if (!f.open(QIODevice::ReadOnly))
            return QString();
        return QString::fromUtf8(f.readAll());
    }

private slots:
    // A fresh home for each case.
    void init()
    {
        hogar = std::make_unique<QTemporaryDir>();
        QVERIFY(hogar->isValid());
    }

    void salirDuranteElTurno_data()
    {
        QTest::addColumn<QString>("agente");
        QTest::newRow("Codex") << "codex";
        QTest::newRow("Claude") << "claude";
    }

    void salirDuranteElTurno()
    {
        QFETCH(QString, agente);
        QProcess app;
        arrancarTurno(app, agente);
        const QList<qint64> pids = delTurno();
        terminar(app);
        QCOMPARE(app.exitStatus(), QProcess::NormalExit);
        QTRY_VERIFY_WITH_TIMEOUT(!algunoVivo(pids), 10000);
        QVERIFY2(respuestaGuardada().contains(QStringLiteral("\"Detenido.\"")), qPrintable(respuestaGuardada()));
    }

    void matarLaAppNoDejaAgentes()
    {
        QProcess app;
        arrancarTurno(app, QStringLiteral("codex"));
        const QList<qint64> pids = delTurno();
        app.kill();
        app.waitForFinished();
        // The agent itself dies with the application; what it started in a
        // session of its own is ended by the next start.
        QTRY_VERIFY_WITH_TIMEOUT(!procesoVivo(pids.value(0)), 10000);
        QProcess otra;
        otra.setProcessEnvironment(entorno());
        otra.setProcessChannelMode(QProcess::ForwardedChannels);
        otra.start(QStringLiteral(ZUVI_EJECUTABLE));
        QVERIFY(otra.waitForStarted(10000));
        QTRY_VERIFY_WITH_TIMEOUT(!algunoVivo(pids), 60000);
        terminar(otra);
    }
};

QTEST_GUILESS_MAIN(TestFinDelAgente)
#include "TestFinDelAgente.moc"
