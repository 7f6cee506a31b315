// tools/instalar-vosk.sh as a user runs it: what goes wrong is said in one
// Spanish sentence, in the application's "tú", and nothing is announced
// that the script then cannot do.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

namespace {

// A loopback port nobody listens on: a connection to it is refused.
quint16 puertoCerrado()
{
    QTcpServer s;
    if (!s.listen(QHostAddress::LocalHost))
        return 9;
    const quint16 p = s.serverPort();
    s.close();
    return p;
}

// A folder of links to the programs the script needs, and none else: no
// npm, no sudo.
QString soloBasicos(const QString& carpeta)
{
    QDir().mkpath(carpeta);
    for (const char* p : {"bash", "mkdir", "uname", "mktemp", "rm", "id", "tar", "install", "python3", "cat"}) {
        const QString real = QStandardPaths::findExecutable(QLatin1String(p));
        if (!real.isEmpty())
            QFile::link(real, carpeta + QLatin1Char('/') + QLatin1String(p));
    }
    return carpeta;
}

} // namespace

class TestInstalarVosk : public QObject {
    Q_OBJECT

private slots:
    void fallos_data()
    {
        QTest::addColumn<QString>("caso");
        QTest::addColumn<int>("codigo");
        QTest::addColumn<QString>("frase");
        QTest::newRow("sin red para el modelo") << "modelo" << 1 << "revisa tu conexión a internet";
        QTest::newRow("sin red para npm") << "npm" << 2 << "revisa tu conexión a internet";
        QTest::newRow("sin npm ni sudo") << "sin npm" << 2
                                         << "falta npm y no hay sudo: como root, ejecuta «apt-get install npm»";
    }

    void fallos()
    {
        QFETCH(QString, caso);
        QFETCH(int, codigo);
        QFETCH(QString, frase);
        QTemporaryDir temporal;
        QVERIFY(temporal.isValid());
        // Readable by the user the script may run as below.
        QFile::setPermissions(temporal.path(), QFile::Permissions(0x7777));
        const QString destino = temporal.filePath(QStringLiteral("reconocimiento"));
        QDir().mkpath(destino);
        QFile::setPermissions(destino, QFile::Permissions(0x7777));
        const QString cerrado = QStringLiteral("http://127.0.0.1:%1").arg(puertoCerrado());

        QProcessEnvironment entorno;
        entorno.insert("HOME", temporal.path());
        entorno.insert("LC_ALL", "C.UTF-8");
        entorno.insert("PATH", qEnvironmentVariable("PATH"));
        QStringList programa{QStringLiteral("bash"), QStringLiteral(ZUVI_INSTALAR_VOSK), destino};
        if (caso == QLatin1String("modelo")) {
            // The library is there: only the model is fetched, through a
            // proxy that refuses the connection.
            QFile f(destino + QStringLiteral("/libvosk.so"));
            QVERIFY(f.open(QIODevice::WriteOnly));
            entorno.insert("https_proxy", cerrado);
        } else if (caso == QLatin1String("npm")) {
            if (QStandardPaths::findExecutable(QStringLiteral("npm")).isEmpty())
                QFAIL("Hace falta npm (tools/dependencias.sh)");
            entorno.insert("npm_config_registry", cerrado + QLatin1Char('/'));
            entorno.insert("npm_config_fetch_retries", "0");
            entorno.insert("npm_config_cache", temporal.filePath(QStringLiteral("npm")));
        } else {
            entorno.insert("PATH", soloBasicos(temporal.filePath(QStringLiteral("bin"))));
            // As a user who is not root, as the README's path without sudo.
            if (geteuid() == 0) {
                const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
                QVERIFY2(!setpriv.isEmpty(), "Hace falta setpriv (util-linux)");
                programa = QStringList{setpriv, QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                       QStringLiteral("--clear-groups")}
                           + programa;
            }
        }

        QProcess script;
        script.setProcessEnvironment(entorno);
        script.start(programa.takeFirst(), programa);
        QVERIFY(script.waitForFinished(120000));
        const QString salida = QString::fromUtf8(script.readAllStandardOutput());
        const QString error = QString::fromUtf8(script.readAllStandardError()).trimmed();
        QCOMPARE(script.exitCode(), codigo);
        QVERIFY2(error.contains(frase), qPrintable(error));
        // One sentence, nothing of Python's or npm's own.
        QVERIFY2(!error.contains(QLatin1Char('\n')), qPrintable(error));
        for (const char* crudo : {"Error", "Traceback", "npm ERR", "urlopen", "errno"})
            QVERIFY2(!error.contains(QLatin1String(crudo)), qPrintable(error));
        // "tú", as the application speaks.
        static const QRegularExpression usted(QStringLiteral("\\b(ejecute|vuelva|revise|copie|instálelo)\\b"));
        QVERIFY2(!error.contains(usted), qPrintable(error));
        QVERIFY2(!salida.contains(QStringLiteral("Instalando npm")), qPrintable(salida));
    }
};

QTEST_GUILESS_MAIN(TestInstalarVosk)
#include "TestInstalarVosk.moc"
