#include "comun/HogarTemporal.h"
#include "setup/Segador.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/prctl.h>

Q_DECLARE_METATYPE(std::optional<Segador::Registro>)

namespace {

// Alive and not a zombie waiting for a parent to reap it.
bool vivo(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray texto = stat.readAll();
    return texto.mid(texto.lastIndexOf(')') + 2, 1) != "Z";
}

// Stopped by a signal: a pending SIGSTOP has really taken hold.
bool detenido(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray texto = stat.readAll();
    return texto.mid(texto.lastIndexOf(')') + 2, 1) == "T";
}

QByteArray leerArchivo(const QString& ruta)
{
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}

class TestSegador : public QObject {
    Q_OBJECT

private slots:
    // Orphans come back to this test rather than to the machine's init,
    // which may end an adopted group on its own and hide what the next
    // start's cleanup does.
    void initTestCase() { QCOMPARE(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0); }

    void leer_data()
    {
        QTest::addColumn<QByteArray>("contenido");
        QTest::addColumn<std::optional<Segador::Registro>>("registro");
        const std::optional<Segador::Registro> nada;
        QTest::newRow("completo") << QByteArray("4242\n/tmp/zuviia-instalador-a1\n77\n")
                                  << std::optional(Segador::Registro{4242, "/tmp/zuviia-instalador-a1", 77});
        QTest::newRow("sin carpeta temporal")
            << QByteArray("4242\n\n77\n") << std::optional(Segador::Registro{4242, QString(), 77});
        QTest::newRow("a medio escribir") << QByteArray("4242\n/tmp/x") << nada;
        QTest::newRow("grupo que no es número") << QByteArray("cuarenta\n/tmp/x\n77\n") << nada;
        QTest::newRow("grupo de init") << QByteArray("1\n/tmp/x\n77\n") << nada;
        QTest::newRow("vacío") << QByteArray() << nada;
    }
    void leer()
    {
        QFETCH(QByteArray, contenido);
        QTEST(Segador::leer(contenido), "registro");
    }

    // An application that runs an install script is killed with SIGKILL.
    // Its reaper ends the script's group and removes its temporary folder;
    // when the reaper dies too, the next start's cleanup does it.
    void huerfanos_data()
    {
        QTest::addColumn<bool>("segadorVivo");
        QTest::newRow("el segador limpia") << true;
        QTest::newRow("el segador muere: limpia el siguiente inicio") << false;
    }
    void huerfanos()
    {
        QFETCH(bool, segadorVivo);
        HogarTemporal hogar;
        QTemporaryDir runtime;
        QDir().mkpath(hogar.en("tmp"));
        const QString carpeta = runtime.path() + QStringLiteral("/ZuviIA/grupos");
        const QString pidDormido = hogar.en("dormido.pid");

        QProcess app;
        QProcessEnvironment entorno = QProcessEnvironment::systemEnvironment();
        entorno.insert("HOME", hogar.ruta());
        entorno.insert("XDG_RUNTIME_DIR", runtime.path());
        entorno.insert("TMPDIR", hogar.en("tmp"));
        entorno.insert("SHELL", "/bin/sh");
        app.setProcessEnvironment(entorno);
        app.setProcessChannelMode(QProcess::ForwardedChannels);
        app.start(QStringLiteral(ZUVI_APP_CON_SCRIPT), {pidDormido});
        QVERIFY(app.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(pidDormido), 20000);
        const pid_t dormido = pid_t(leerArchivo(pidDormido).trimmed().toInt());
        QVERIFY(vivo(dormido));
        const QStringList registros = QDir(carpeta).entryList(QDir::Files);
        QCOMPARE(registros.size(), 1);
        const auto registro = Segador::leer(leerArchivo(carpeta + '/' + registros.first()));
        QVERIFY(registro);
        QCOMPARE(registro->app, pid_t(app.processId()));
        QVERIFY(QFileInfo(registro->temporal).isDir());
        QVERIFY(registro->temporal.startsWith(hogar.en("tmp/zuviia-instalador-")));
        // Nothing is done for an application that still runs.
        QCOMPARE(Segador::rematar(carpeta), 0);
        QVERIFY(vivo(dormido));

        // A stopped reaper takes no signal but SIGKILL: it dies without
        // cleaning up, as if it had been killed with the application.
        // Wait for the stop to land: a SIGTERM from the application's death
        // would otherwise be taken first, SIGTERM ranking before SIGSTOP.
        if (!segadorVivo) {
            ::kill(registro->grupo, SIGSTOP);
            QTRY_VERIFY(detenido(registro->grupo));
        }
        ::kill(pid_t(app.processId()), SIGKILL);
        QVERIFY(app.waitForFinished());
        if (!segadorVivo) {
            ::kill(registro->grupo, SIGKILL);
            QTRY_VERIFY(!vivo(registro->grupo));
            QVERIFY(vivo(dormido));
            QVERIFY(QFileInfo(registro->temporal).isDir());
            QCOMPARE(Segador::rematar(carpeta), 1);
        }
        QTRY_VERIFY(!vivo(dormido));
        QTRY_VERIFY(!QFileInfo::exists(registro->temporal));
        QTRY_VERIFY(QDir(carpeta).entryList(QDir::Files).isEmpty());
        QCOMPARE(Segador::rematar(carpeta), 0);
    }
};

QTEST_GUILESS_MAIN(TestSegador)
#include "TestSegador.moc"
