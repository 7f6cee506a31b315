// The real application killed with SIGKILL while the agent streams an
// answer: the next start finds the answer in the store, all but its last
// second, with the note that it was cut, in the first turn of a new
// conversation and in a later turn of an older one. Quit as the session
// does instead, it leaves no agent running and the next start finds the
// stopped answer and the agent the user chose.
#include "../../bench/EntornoHogar.h"
#include "comun/EjecutableZuvi.h"
#include "comun/ProcesoVivo.h"
#include "core/Codificacion.h"
#include "core/RespuestaEnCurso.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <signal.h>

namespace {

const QString pregunta = QStringLiteral("Cuéntame algo largo");

// Claude's stream of an answer of `n` words, one every 10 ms.
QJsonObject escenarioLento(int n)
{
    QJsonArray pasos{QJsonObject{{"sistema", "init"}}, QJsonObject{{"bloque", "text"}}};
    for (int i = 0; i < n; ++i)
        pasos.append(QJsonObject{{"delta", QStringLiteral("p%1 ").arg(i)}, {"esperar", 10}});
    pasos.append(QJsonObject{{"finBloque", true}});
    pasos.append(QJsonObject{{"resultado", "fin"}});
    return QJsonObject{{"turnos", QJsonArray{pasos}}};
}

// How many words p0, p1, … begin `texto`, in order; -1 when another word
// comes among them.
int palabrasEnOrden(const QString& texto)
{
    const QStringList palabras = texto.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    for (int i = 0; i < palabras.size(); ++i)
        if (palabras[i] != QStringLiteral("p%1").arg(i))
            return -1;
    return int(palabras.size());
}

}

class TestRespuestaTrasCaida : public QObject {
    Q_OBJECT

    QTemporaryDir hogar;

    QString en(const QString& r) const { return hogar.path() + QLatin1Char('/') + r; }
    QString archivoAlmacen() const { return en("datos/ZuviIA/conversaciones.json"); }
    QString archivoRespuesta() const { return en("datos/ZuviIA/respuesta-en-curso.json"); }

    static QByteArray leer(const QString& ruta)
    {
        QFile f(ruta);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    static bool escribir(const QString& ruta, const QByteArray& datos)
    {
        QFile f(ruta);
        return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(datos) == datos.size();
    }

    QProcessEnvironment entorno() const
    {
        auto e = entornoHogar(hogar.path());
        e.insert("QT_QPA_PLATFORM", "offscreen");
        e.insert("ZUVI_FALSO_ESCENARIO", en("escenario.json"));
        e.insert("ZUVI_FALSO_REGISTRO", en("agente.jsonl"));
        return e;
    }

    void arrancar(QProcess& app) const
    {
        app.setProcessEnvironment(entorno());
        app.setProcessChannelMode(QProcess::ForwardedChannels);
        app.start(QStringLiteral(ZUVI_EJECUTABLE));
        QVERIFY(app.waitForStarted(10000));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(en("runtime/zuviia.sock")) || app.state() != QProcess::Running, 60000);
        QCOMPARE(app.state(), QProcess::Running);
    }

    static void terminar(QProcess& app) { terminarZuvi(app); }

    // The store as the next start leaves it once it has taken the
    // answer's file back.
    QList<Conversacion> trasReiniciar() const
    {
        QProcess segunda;
        arrancar(segunda);
        // The merged store is on disk before the answer's file goes.
        if (!QTest::qWaitFor([&] { return !QFile::exists(archivoRespuesta()); }, 60000))
            qWarning("el archivo de la respuesta en curso sigue ahí");
        const QList<Conversacion> lista = enDisco();
        terminar(segunda);
        return lista;
    }

    // Asks the running instance the question, as `zuviia --enviar` does.
    void preguntar(const QStringList& opciones = {}) const
    {
        QProcess enviar;
        enviar.setProcessEnvironment(entorno());
        enviar.start(QStringLiteral(ZUVI_EJECUTABLE), opciones + QStringList{QStringLiteral("--enviar"), pregunta});
        QVERIFY(enviar.waitForFinished(30000));
        QCOMPARE(enviar.exitCode(), 0);
    }

    QList<Conversacion> enDisco() const
    {
        return Codificacion::decodificarConversaciones(leer(archivoAlmacen())).elementos;
    }

    // The pids the stand-in agent wrote at each start, or of each command.
    QList<qint64> pidsDe(const char* evento) const
    {
        QList<qint64> pids;
        for (const QByteArray& linea : leer(en("agente.jsonl")).split('\n')) {
            const QJsonObject o = QJsonDocument::fromJson(linea).object();
            if (o.value("evento").toString() == QLatin1String(evento))
                pids << o.value("pid").toInteger();
        }
        return pids;
    }
    QList<qint64> pidsAgente() const { return pidsDe("inicio"); }

    int palabrasEnCurso() const
    {
        const auto copias = RespuestaEnCurso::decodificar(leer(archivoRespuesta()));
        return copias && !copias->copias.isEmpty() ? palabrasEnOrden(copias->copias.first().texto) : 0;
    }

private slots:
    void initTestCase() { QVERIFY(hogar.isValid()); }

    void init()
    {
        QDir(hogar.path()).removeRecursively();
        for (const char* d : {"datos/ZuviIA", "config", "runtime", ".local/bin", "Proyectos/web"})
            QVERIFY(QDir().mkpath(en(QString::fromLatin1(d))));
        QFile::setPermissions(en("runtime"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QVERIFY(QFile::link(QStringLiteral(ZUVI_AGENTE_FALSO), en(".local/bin/claude")));
        QVERIFY(escribir(en("config/cl.norp.ZuviIA.conf"), "[General]\nconfiguracionCompleta=true\nnivel=editar\n"));
        QVERIFY(escribir(en("escenario.json"), QJsonDocument(escenarioLento(5000)).toJson()));
    }

    void muerteEnPlenaRespuesta_data()
    {
        QTest::addColumn<bool>("conversacionPrevia");
        QTest::newRow("primer turno de una conversación nueva") << false;
        QTest::newRow("turno posterior") << true;
    }

    void muerteEnPlenaRespuesta()
    {
        QFETCH(bool, conversacionPrevia);
        Conversacion previa;
        if (conversacionPrevia) {
            const QDateTime ayer(QDate(2026, 12, 11), QTime(9, 0), Qt::UTC);
            previa.id = QUuid::createUuid();
            previa.titulo = QStringLiteral("La web");
            previa.creada = previa.actualizada = ayer;
            previa.carpeta = en("Proyectos/web");
            previa.mensajes << Mensaje::nuevo(Mensaje::Rol::usuario, QStringLiteral("Hola"), ayer)
                            << Mensaje::nuevo(Mensaje::Rol::agente, QStringLiteral("Hola, dime."), ayer,
                                              AgenteCLI::claude);
            QVERIFY(escribir(archivoAlmacen(), Codificacion::codificar(QList<Conversacion>{previa})));
        }

        QProcess primera;
        arrancar(primera);
        preguntar();

        // The answer's words reach their file while it streams: some, then
        // more, and the kill comes right after that.
        QTRY_VERIFY_WITH_TIMEOUT(palabrasEnCurso() >= 30, 60000);
        const int primeras = palabrasEnCurso();
        QTRY_VERIFY_WITH_TIMEOUT(palabrasEnCurso() > primeras, 30000);
        const int vistas = palabrasEnCurso();
        ::kill(pid_t(primera.processId()), SIGKILL);
        QVERIFY(primera.waitForFinished(10000));

        const QList<Conversacion> lista = trasReiniciar();

        QCOMPARE(lista.size(), 1);
        const Conversacion& c = lista.first();
        const qsizetype antes = conversacionPrevia ? previa.mensajes.size() : 0;
        QCOMPARE(c.mensajes.size(), antes + 2);
        if (conversacionPrevia) {
            QCOMPARE(c.id, previa.id);
            for (qsizetype i = 0; i < antes; ++i)
                QCOMPARE(c.mensajes[i], previa.mensajes[i]);
        }
        QCOMPARE(c.mensajes[antes].texto, pregunta);
        const Mensaje& respuesta = c.mensajes[antes + 1];
        QCOMPARE(respuesta.rol, Mensaje::Rol::agente);
        QCOMPARE(respuesta.agente, AgenteCLI::claude);
        QVERIFY(respuesta.fecha >= c.mensajes[antes].fecha);
        const QString nota = QStringLiteral("\n\n") + RespuestaEnCurso::nota();
        QVERIFY2(respuesta.texto.endsWith(nota), qPrintable(respuesta.texto.right(80)));
        // At least what was on disk when the kill came, in order.
        const int guardadas = palabrasEnOrden(respuesta.texto.chopped(nota.size()));
        QVERIFY2(guardadas >= vistas, qPrintable(QStringLiteral("%1 de %2").arg(guardadas).arg(vistas)));
    }

    // Killed while the agent runs a command, before any word of its answer
    // (as Codex always is): 2 s later nothing the turn started is alive,
    // also what went to a session of its own, and the next start marks the
    // question as cut.
    void muerteEnPlenoComando()
    {
        const QJsonArray pasos{QJsonObject{{"sistema", "init"}}, QJsonObject{{"comando", "sleep 301"}},
                               QJsonObject{{"comando", "sleep 302"}, {"sesionPropia", true}},
                               QJsonObject{{"atascar", true}}};
        QVERIFY(escribir(en("escenario.json"), QJsonDocument(QJsonObject{{"turnos", QJsonArray{pasos}}}).toJson()));
        QProcess primera;
        arrancar(primera);
        preguntar();
        QTRY_COMPARE_WITH_TIMEOUT(pidsDe("comando").size(), 2, 60000);
        QList<qint64> turno = pidsAgente() + pidsDe("comando");
        for (const qint64 pid : turno)
            QVERIFY(procesoVivo(pid));
        // The answer's file already holds the question's empty answer.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(archivoRespuesta()), 30000);

        ::kill(pid_t(primera.processId()), SIGKILL);
        QVERIFY(primera.waitForFinished(10000));
        QTest::qWait(2000);
        for (const qint64 pid : turno)
            QVERIFY2(!procesoVivo(pid), qPrintable(QString::number(pid)));

        const QList<Conversacion> lista = trasReiniciar();
        QCOMPARE(lista.size(), 1);
        const QList<Mensaje> mensajes = lista.first().mensajes.lista();
        QCOMPARE(mensajes.size(), 2);
        QCOMPARE(mensajes[0].texto, pregunta);
        QCOMPARE(mensajes[1].rol, Mensaje::Rol::error);
        QCOMPARE(mensajes[1].texto, RespuestaEnCurso::nota());
    }

    void salidaEnPlenaRespuesta()
    {
        // The user last chose Codex; this question goes to Claude.
        QVERIFY(escribir(en("config/cl.norp.ZuviIA.conf"),
                         "[General]\nconfiguracionCompleta=true\nnivel=editar\nagente=codex\n"));
        QProcess primera;
        arrancar(primera);
        preguntar({QStringLiteral("--agente"), QStringLiteral("claude")});
        QTRY_VERIFY_WITH_TIMEOUT(palabrasEnCurso() >= 30, 60000);
        const QList<qint64> agentes = pidsAgente();
        QCOMPARE(agentes.size(), 1);

        QVERIFY(terminarZuvi(primera));
        QCOMPARE(primera.exitStatus(), QProcess::NormalExit);
        QCOMPARE(primera.exitCode(), 0);
        // Ended with the application, not left streaming into nowhere.
        QVERIFY(!procesoVivo(agentes.first()));

        QProcess segunda;
        arrancar(segunda);
        const QList<Conversacion> lista = enDisco();
        QVERIFY(terminarZuvi(segunda));
        QCOMPARE(segunda.exitCode(), 0);

        QCOMPARE(QSettings(en("config/cl.norp.ZuviIA.conf"), QSettings::IniFormat).value("agente").toString(),
                 "claude");
        QCOMPARE(lista.size(), 1);
        const QList<Mensaje>& mensajes = lista.first().mensajes;
        QCOMPARE(mensajes.size(), 3);
        QCOMPARE(mensajes[0].texto, pregunta);
        // What the agent wrote up to the quit, in order, then the stop's mark.
        QCOMPARE(mensajes[1].agente, AgenteCLI::claude);
        QVERIFY2(palabrasEnOrden(mensajes[1].texto) >= 30, qPrintable(mensajes[1].texto.left(80)));
        QCOMPARE(mensajes[2].texto, QStringLiteral("Detenido."));
        QVERIFY(!QFile::exists(archivoRespuesta()));
    }
};

QTEST_GUILESS_MAIN(TestRespuestaTrasCaida)
#include "TestRespuestaTrasCaida.moc"
