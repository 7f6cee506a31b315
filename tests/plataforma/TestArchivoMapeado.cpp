#include "plataforma/ArchivoMapeado.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {

QByteArray contenido()
{
    QByteArray datos;
    for (int i = 0; datos.size() < 4 << 20; ++i)
        datos += "{\"id\":" + QByteArray::number(i) + "},\n";
    return datos;
}

void escribir(const QString& ruta, const QByteArray& datos)
{
    QFile f(ruta);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(datos), datos.size());
}

// The kernel shows a lease whose holder was asked to let go as BREAKING.
bool arriendoRoto(const QString& ruta)
{
    struct stat st {};
    if (stat(QFile::encodeName(ruta).constData(), &st) != 0)
        return false;
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    const QByteArray inodo = ':' + QByteArray::number(qulonglong(st.st_ino)) + ' ';
    for (const QByteArray& linea : locks.readAll().split('\n')) {
        if (linea.contains("LEASE") && linea.contains("BREAKING") && linea.contains(inodo))
            return true;
    }
    return false;
}

}

class TestArchivoMapeado : public QObject {
    Q_OBJECT

private slots:
    void losMismosBytes_data()
    {
        QTest::addColumn<QByteArray>("datos");
        QTest::newRow("vacío") << QByteArray();
        QTest::newRow("una línea") << QByteArray("[]\n");
        QTest::newRow("varias páginas") << contenido();
    }

    void losMismosBytes()
    {
        QFETCH(QByteArray, datos);
        QTemporaryDir dir;
        const QString ruta = dir.filePath(QStringLiteral("lista.json"));
        escribir(ruta, datos);
        QFile f(ruta);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const ArchivoMapeado mapa(f);
        QCOMPARE(mapa.datos(), datos);
    }

    // A program that truncates the file in place while we read it waits for
    // us: the pages under the reader never go away.
    void quienTruncaEspera()
    {
        QTemporaryDir dir;
        const QString ruta = dir.filePath(QStringLiteral("lista.json"));
        const QByteArray datos = contenido();
        escribir(ruta, datos);
        QFile f(ruta);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QProcess truncar;
        {
            const ArchivoMapeado mapa(f);
            if (!mapa.mapeado())
                QSKIP("este sistema de archivos no da arriendos de lectura");
            // A shell's ">" truncates on open and blocks there (truncate(1) would
            // open without blocking and give up at once).
            truncar.start(QStringLiteral("/bin/sh"),
                          {QStringLiteral("-c"), QStringLiteral(": > \"$1\""), QStringLiteral("sh"), ruta});
            QVERIFY(truncar.waitForStarted());
            QTRY_VERIFY_WITH_TIMEOUT(arriendoRoto(ruta), 20000);
            QCOMPARE(truncar.state(), QProcess::Running);
            // Every page is still there to read.
            QCOMPARE(mapa.datos(), datos);
        }
        QVERIFY(truncar.waitForFinished(20000));
        QCOMPARE(truncar.readAllStandardError(), QByteArray());
        QCOMPARE(truncar.exitCode(), 0);
        QCOMPARE(QFile(ruta).size(), 0);
    }

    // A file someone else has open for writing gets no lease: read it in.
    void conOtroEscritorSeLee()
    {
        QTemporaryDir dir;
        const QString ruta = dir.filePath(QStringLiteral("lista.json"));
        const QByteArray datos = contenido();
        escribir(ruta, datos);
        QFile escritor(ruta);
        QVERIFY(escritor.open(QIODevice::ReadWrite));
        QFile f(ruta);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const ArchivoMapeado mapa(f);
        QVERIFY(!mapa.mapeado());
        QCOMPARE(mapa.datos(), datos);
    }
};

QTEST_GUILESS_MAIN(TestArchivoMapeado)
#include "TestArchivoMapeado.moc"
