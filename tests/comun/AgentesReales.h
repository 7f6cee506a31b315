#pragma once

#include "comun/HogarTemporal.h"
#include "comun/LineasJson.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThreadPool>

// The agents' real command-line tools (tools/instalar-agentes.sh) in a
// temporary home, talking to loopback stand-ins of their services
// (tools/servicios_agentes.py) through the settings a user has: Claude
// Code's ANTHROPIC_BASE_URL and key with its own retries, Codex's built-in
// provider pointed at the stand-in (openai_base_url) and an API-key
// sign-in. Codex's home (CODEX_HOME) lies in the build tree: under a
// temporary folder Codex makes no sandbox helper, and its commands fail.
// The scenario format is described in the stand-in.
class AgentesReales {
public:
    static constexpr const char* clave = "sk-prueba-zuvi";

    // Where the two programs are: ZUVI_AGENTES, else the build's own copy.
    static QString carpeta()
    {
        const QString elegida = qEnvironmentVariable("ZUVI_AGENTES");
        return elegida.isEmpty() ? QStringLiteral(ZUVI_AGENTES_CONSTRUCCION) : elegida;
    }
    static bool instalados()
    {
        return QFileInfo(carpeta() + "/claude").isExecutable() && QFileInfo(carpeta() + "/codex").isExecutable();
    }

    explicit AgentesReales(const HogarTemporal& hogar)
        : escenario_(hogar.en("servicio-escenario.json")), registro_(hogar.en("servicio-registro.jsonl")),
          codex_(QStringLiteral(ZUVI_FUERA_DE_TEMPORAL "/codex-XXXXXX"))
    {
        escenario(QJsonObject());
        servicio_.setProgram(QStringLiteral("python3"));
        servicio_.setArguments({QStringLiteral(ZUVI_SERVICIOS_AGENTES), "--clave", clave, "--escenario", escenario_,
                                "--registro", registro_});
        servicio_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        servicio_.start();
        if (servicio_.waitForStarted(10000) && servicio_.waitForReadyRead(10000))
            puerto_ = servicio_.readLine().trimmed().toInt();

        const QString bin = hogar.en(".local/bin");
        QDir().mkpath(bin);
        for (const char* programa : {"claude", "codex"})
            QFile::link(carpeta() + '/' + programa, bin + '/' + programa);

        QThreadPool::globalInstance()->waitForDone();
        qputenv("CODEX_HOME", codex_.path().toUtf8());
        QFile config(codex_.path() + "/config.toml");
        if (config.open(QIODevice::WriteOnly))
            config.write(QStringLiteral("openai_base_url = \"%1/v1\"\n").arg(url()).toUtf8());
        config.close();
        QProcess ingreso;
        ingreso.start(carpeta() + "/codex", {"login", "--with-api-key"});
        ingreso.write(QByteArray(clave) + '\n');
        ingreso.closeWriteChannel();
        ingreso.waitForFinished(60000);
        ingresoCodex_ = ingreso.exitStatus() == QProcess::NormalExit && ingreso.exitCode() == 0;

        // setenv may move the environment while a pool thread starts a program.
        QThreadPool::globalInstance()->waitForDone();
        qputenv("ANTHROPIC_BASE_URL", url().toUtf8());
        qputenv("ANTHROPIC_API_KEY", clave);
        qputenv("DISABLE_TELEMETRY", "1");
        qputenv("CLAUDE_CODE_DISABLE_NONESSENTIAL_TRAFFIC", "1");
    }
    ~AgentesReales()
    {
        QThreadPool::globalInstance()->waitForDone();
        for (const char* nombre : {"ANTHROPIC_BASE_URL", "ANTHROPIC_API_KEY", "DISABLE_TELEMETRY",
                                   "CLAUDE_CODE_DISABLE_NONESSENTIAL_TRAFFIC", "CODEX_HOME"})
            qunsetenv(nombre);
        servicio_.kill();
        servicio_.waitForFinished(10000);
    }
    AgentesReales(const AgentesReales&) = delete;
    AgentesReales& operator=(const AgentesReales&) = delete;

    // `base` with what this stand-in's agents read, for a zuviia started
    // beside others that each talk to a stand-in of their own.
    QProcessEnvironment entorno(QProcessEnvironment base) const
    {
        base.insert("ANTHROPIC_BASE_URL", url());
        base.insert("ANTHROPIC_API_KEY", QString::fromLatin1(clave));
        base.insert("DISABLE_TELEMETRY", "1");
        base.insert("CLAUDE_CODE_DISABLE_NONESSENTIAL_TRAFFIC", "1");
        base.insert("CODEX_HOME", codex_.path());
        return base;
    }

    // The stand-in answers and Codex is signed in with the key.
    bool listo() const { return puerto_ > 0 && ingresoCodex_ && codex_.isValid(); }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(puerto_); }

    void escenario(const QJsonObject& escenario) const
    {
        QFile f(escenario_);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(QJsonDocument(escenario).toJson());
    }
    void vaciarRegistro() const { QFile::remove(registro_); }

    // The requests the stand-ins received, in order: `metodo` "POST" for
    // the model's, "GET" for Codex's WebSocket.
    QList<QJsonObject> pedidos(const QString& metodo = QStringLiteral("POST")) const
    {
        QList<QJsonObject> lista;
        for (const QJsonObject& o : lineasJson(registro_))
            if (o.value("metodo") == metodo)
                lista << o;
        return lista;
    }

private:
    QString escenario_;
    QString registro_;
    QTemporaryDir codex_;
    QProcess servicio_;
    int puerto_ = 0;
    bool ingresoCodex_ = false;
};
