#include "plataforma/Privado.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The mode bits of `ruta` itself, never of what a link points at.
int modo(const QString& ruta)
{
    struct stat s {};
    return ::lstat(QFile::encodeName(ruta).constData(), &s) == 0 ? int(s.st_mode & 07777) : -1;
}

bool hacer(const QString& ruta, int permisos)
{
    return QDir().mkpath(ruta) && ::chmod(QFile::encodeName(ruta).constData(), mode_t(permisos)) == 0;
}

bool escribir(const QString& ruta, int permisos)
{
    QFile f(ruta);
    return f.open(QIODevice::WriteOnly) && f.write("x") == 1
           && ::chmod(QFile::encodeName(ruta).constData(), mode_t(permisos)) == 0;
}

// The unprivileged account the system keeps for this: what another user owns.
constexpr uid_t otroUsuario = 65534;

}

// Folders 0700 and files 0600 for what the application keeps, whatever
// the umask, without following links or touching what it does not own.
class TestPrivado : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    mode_t umaskPrevio = 0;

    QString en(const QString& r) const { return dir.filePath(r); }

private slots:
    void initTestCase() { umaskPrevio = ::umask(022); }
    void cleanupTestCase() { ::umask(umaskPrevio); }

    void carpetaNuevaYVieja()
    {
        // New: the missing parents keep the umask; the folder is closed.
        QVERIFY(Privado::carpeta(en("nueva/share/ZuviIA")));
        QCOMPARE(modo(en("nueva/share/ZuviIA")), 0700);
        QCOMPARE(modo(en("nueva/share")), 0755);

        // Left open by an older version: it and the files in it are closed,
        // what lies deeper or behind a link is not touched.
        QVERIFY(hacer(en("vieja/sub"), 0755));
        QVERIFY(escribir(en("vieja/conversaciones.json"), 0644));
        QVERIFY(escribir(en("vieja/sub/otro"), 0644));
        QVERIFY(escribir(en("fuera"), 0644));
        QVERIFY(QFile::link(en("fuera"), en("vieja/enlace")));
        QVERIFY(::chmod(QFile::encodeName(en("vieja")).constData(), 0755) == 0);
        QVERIFY(Privado::carpeta(en("vieja")));
        QCOMPARE(modo(en("vieja")), 0700);
        QCOMPARE(modo(en("vieja/conversaciones.json")), 0600);
        QCOMPARE(modo(en("vieja/sub")), 0755);
        QCOMPARE(modo(en("vieja/sub/otro")), 0644);
        QCOMPARE(modo(en("fuera")), 0644);

        // A link in the folder's place: neither it nor its target changes.
        QVERIFY(hacer(en("destino"), 0755));
        QVERIFY(escribir(en("destino/dentro"), 0644));
        QVERIFY(QFile::link(en("destino"), en("enlazada")));
        QVERIFY(!Privado::carpeta(en("enlazada")));
        QCOMPARE(modo(en("destino")), 0755);
        QCOMPARE(modo(en("destino/dentro")), 0644);
    }

    void archivos()
    {
        // A new file written atomically is private from its first byte on.
        QVERIFY(hacer(en("a"), 0755));
        QSaveFile nuevo(en("a/perfiles.json"));
        QVERIFY(nuevo.open(QIODevice::WriteOnly));
        QVERIFY(Privado::restringir(nuevo));
        nuevo.write("[]");
        QVERIFY(nuevo.commit());
        QCOMPARE(modo(en("a/perfiles.json")), 0600);

        // Created empty for a writer that keeps the mode it finds.
        Privado::crear(en("a/ajustes.conf"));
        QCOMPARE(modo(en("a/ajustes.conf")), 0600);
        QSaveFile encima(en("a/ajustes.conf"));
        QVERIFY(encima.open(QIODevice::WriteOnly));
        encima.write("[General]\n");
        QVERIFY(encima.commit());
        QCOMPARE(modo(en("a/ajustes.conf")), 0600);
        // An existing one is never emptied.
        Privado::crear(en("a/ajustes.conf"));
        QCOMPARE(QFileInfo(en("a/ajustes.conf")).size(), qint64(10));

        // Tightened in place; a link is not followed.
        QVERIFY(escribir(en("a/zuvi.log"), 0644));
        Privado::archivo(en("a/zuvi.log"));
        QCOMPARE(modo(en("a/zuvi.log")), 0600);
        QVERIFY(escribir(en("ajeno"), 0644));
        QVERIFY(QFile::link(en("ajeno"), en("a/enlace.log")));
        Privado::archivo(en("a/enlace.log"));
        QCOMPARE(modo(en("ajeno")), 0644);
    }

    // The folder of the instance socket outside $XDG_RUNTIME_DIR.
    void carpetaConfiable_data()
    {
        QTest::addColumn<QString>("preparar");
        QTest::addColumn<QString>("motivo");
        QTest::newRow("no existe") << ""
                                   << "";
        QTest::newRow("abierta, propia") << "0755"
                                         << "";
        QTest::newRow("enlace a una propia") << "enlace"
                                             << "es un enlace";
        QTest::newRow("de otro usuario") << "ajena"
                                         << "es de otro usuario (uid 65534)";
        QTest::newRow("un archivo") << "archivo"
                                    << "no es una carpeta";
    }

    void carpetaConfiable()
    {
        QFETCH(QString, preparar);
        QFETCH(QString, motivo);
        const QString carpeta = en(QStringLiteral("zuviia-%1").arg(QTest::currentDataTag()));
        if (preparar == "0755") {
            QVERIFY(hacer(carpeta, 0755));
        } else if (preparar == "enlace") {
            QVERIFY(hacer(carpeta + "-destino", 0700));
            QVERIFY(QFile::link(carpeta + "-destino", carpeta));
        } else if (preparar == "ajena") {
            QVERIFY(hacer(carpeta, 0700));
            if (::chown(QFile::encodeName(carpeta).constData(), otroUsuario, otroUsuario) != 0)
                QSKIP("Hace falta ser root para dar la carpeta a otro usuario");
        } else if (preparar == "archivo") {
            QVERIFY(escribir(carpeta, 0600));
        }
        const auto obtenido = Privado::carpetaConfiable(carpeta);
        QCOMPARE(obtenido.value_or(QString()), motivo);
        if (motivo.isEmpty())
            QCOMPARE(modo(carpeta), 0700);
    }
};

QTEST_GUILESS_MAIN(TestPrivado)
#include "TestPrivado.moc"
