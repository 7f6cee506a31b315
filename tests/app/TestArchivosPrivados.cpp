// The real application in a fresh home, under the common umask 022: after
// a turn with the agent, nothing it keeps for its user (stores, log,
// settings) can be read by another user, what an older version left open
// is closed, and the project the agent worked in keeps the user's umask.
#include "comun/BusPropio.h"
#include "comun/HogarTemporal.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {

int modo(const QString& ruta)
{
    struct stat s {};
    return ::lstat(QFile::encodeName(ruta).constData(), &s) == 0 ? int(s.st_mode & 0777) : -1;
}

bool escribir(const QString& ruta, const QByteArray& datos, int permisos)
{
    QDir().mkpath(QFileInfo(ruta).path());
    QFile f(ruta);
    return f.open(QIODevice::WriteOnly) && f.write(datos) == datos.size()
           && ::chmod(QFile::encodeName(ruta).constData(), mode_t(permisos)) == 0;
}

// Every folder and file under `carpeta` (itself included) that group or
// others may read, write or enter, with its mode.
QStringList abiertos(const QString& carpeta)
{
    QStringList lista;
    if (modo(carpeta) & 077)
        lista << QStringLiteral("%1 %2").arg(carpeta).arg(modo(carpeta), 0, 8);
    QDirIterator it(carpeta, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString ruta = it.next();
        if (!QFileInfo(ruta).isSymLink() && (modo(ruta) & 077))
            lista << QStringLiteral("%1 %2").arg(ruta).arg(modo(ruta), 0, 8);
    }
    return lista;
}

QByteArray leer(const QString& ruta)
{
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}

class TestArchivosPrivados : public QObject {
    Q_OBJECT

    mode_t umaskPrevio = 0;

private slots:
    void initTestCase() { umaskPrevio = ::umask(022); }
    void cleanupTestCase() { ::umask(umaskPrevio); }

    void trasUnTurnoNadaQuedaALaVista()
    {
        BusPropio bus;
        QVERIFY(!bus.direccion().isEmpty());
        HogarTemporal hogar;
        QTemporaryDir runtime;
        const QString datos = hogar.en(".local/share/ZuviIA");
        const QString estado = hogar.en(".local/state/ZuviIA");
        const QString ajustes = hogar.en(".config/cl.norp.ZuviIA.conf");
        // What an older version left: open folders, a readable log and settings.
        QVERIFY(escribir(ajustes, "[General]\nconfiguracionCompleta=true\nnivel=editar\n", 0644));
        QVERIFY(escribir(estado + "/zuvi.log", "antes\n", 0644));
        QVERIFY(::chmod(QFile::encodeName(estado).constData(), 0755) == 0);
        QVERIFY(QDir().mkpath(datos));
        QVERIFY(::chmod(QFile::encodeName(datos).constData(), 0755) == 0);

        QVERIFY(QDir().mkpath(hogar.en(".local/bin")));
        QVERIFY(QFile::link(QStringLiteral(ZUVI_AGENTE_FALSO), hogar.en(".local/bin/claude")));
        const QString escenario = hogar.en("escenario.json");
        QVERIFY(escribir(escenario, R"({"turnos":[[{"texto":"Listo, quedó guardado."},{"resultado":""}]]})", 0644));

        QProcessEnvironment entorno = bus.en(QProcessEnvironment::systemEnvironment());
        entorno.insert("XDG_RUNTIME_DIR", runtime.path());
        entorno.insert("QT_QPA_PLATFORM", "offscreen");
        entorno.insert("ZUVI_FALSO_ESCENARIO", escenario);
        entorno.insert("ZUVI_FALSO_REGISTRO", hogar.en("agente.jsonl"));
        QProcess app;
        app.setProcessEnvironment(entorno);
        app.setProcessChannelMode(QProcess::MergedChannels);
        app.start(QStringLiteral(ZUVI_EJECUTABLE), {QStringLiteral("--enviar"), QStringLiteral("Guarda una nota"),
                                                    QStringLiteral("--agente"), QStringLiteral("claude")});
        QVERIFY(app.waitForStarted(10000));
        QTRY_VERIFY2_WITH_TIMEOUT(leer(datos + "/conversaciones.json").contains("Listo, quedó guardado."),
                                  app.readAll() + leer(estado + "/zuvi.log"), 60000);
        app.terminate();
        QVERIFY(app.waitForFinished(30000));
        QCOMPARE(app.exitCode(), 0);

        QCOMPARE(abiertos(datos).join(u'\n'), QString());
        QCOMPARE(abiertos(estado).join(u'\n'), QString());
        QCOMPARE(modo(ajustes), 0600);
        QVERIFY(leer(estado + "/zuvi.log").startsWith("antes\n"));
        QVERIFY(leer(ajustes).contains("configuracionCompleta=true"));

        // The folder the agent worked in is the user's own work: umask 022.
        QString carpeta;
        for (const QByteArray& linea : leer(hogar.en("agente.jsonl")).split('\n')) {
            const QJsonObject r = QJsonDocument::fromJson(linea).object();
            if (r.value("evento") == "inicio" && r.contains("carpeta"))
                carpeta = r.value("carpeta").toString();
        }
        QVERIFY(carpeta.startsWith(hogar.en("Zuvi IA/")));
        QCOMPARE(modo(carpeta), 0755);
    }
};

QTEST_GUILESS_MAIN(TestArchivosPrivados)
#include "TestArchivosPrivados.moc"
