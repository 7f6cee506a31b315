#include "comun/HogarTemporal.h"
#include "comun/RelojFalso.h"
#include "plataforma/Ajustes.h"
#include "plataforma/Carpetas.h"

#include <QDir>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <thread>
#include <unistd.h>

namespace {

QByteArray leer(const QString& ruta)
{
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The copies set aside beside `archivo`.
QStringList copias(const QString& archivo)
{
    const QFileInfo info(archivo);
    QStringList rutas;
    for (const QString& nombre : info.dir().entryList({info.fileName() + ".ilegible-*"}, QDir::Files))
        rutas << info.dir().filePath(nombre);
    return rutas;
}

}

using namespace std::chrono_literals;

class TestAjustes : public QObject {
    Q_OBJECT

private slots:
    void lecturasConRespaldo_data()
    {
        QTest::addColumn<QVariant>("guardado");
        QTest::addColumn<bool>("booleano");
        QTest::addColumn<QString>("texto");
        QTest::addColumn<double>("real");

        // Fallbacks: booleano true, texto "nada", real 1.15.
        QTest::newRow("nada guardado") << QVariant() << true << "nada" << 1.15;
        QTest::newRow("bool falso") << QVariant(false) << false << "false" << 1.15;
        QTest::newRow("bool verdadero") << QVariant(true) << true << "true" << 1.15;
        QTest::newRow("texto que no es bool") << QVariant("sí") << true << "sí" << 1.15;
        QTest::newRow("numero") << QVariant(0.9) << true << "0.9" << 0.9;
        QTest::newRow("texto numerico") << QVariant("1.5") << true << "1.5" << 1.5;
    }

    void lecturasConRespaldo()
    {
        QFETCH(QVariant, guardado);
        HogarTemporal hogar;
        {
            Ajustes escritor(Ajustes::archivoPorDefecto());
            if (guardado.isValid())
                escritor.escribir("clave", guardado);
        }
        // A fresh object reads what the file kept, as the next run would.
        Ajustes lector(Ajustes::archivoPorDefecto());
        QTEST(lector.booleano("clave", true), "booleano");
        // INI keeps no types across runs, so only texts promise a text back.
        if (guardado.typeId() == QMetaType::QString || !guardado.isValid())
            QTEST(lector.texto("clave", "nada"), "texto");
        QTEST(lector.real("clave", 1.15), "real");
    }

    void archivoDanado_data()
    {
        QTest::addColumn<QByteArray>("contenido"); // "<carpeta>": a folder in its place
        QTest::addColumn<bool>("sinPermiso");
        QTest::addColumn<int>("caso");           // -1: fine, else Dano::Caso
        QTest::addColumn<QStringList>("leidas"); // "clave=valor" read back

        const int apartado = int(Ajustes::Dano::Caso::apartado);
        const int ilegible = int(Ajustes::Dano::Caso::ilegible);
        const QByteArray cabeza = "[General]\nconfiguracionCompleta=true\n";
        QTest::newRow("sano") << cabeza + "nivel=editar\nideas=\"a, b\"\n"
                              << false << -1 << QStringList{"configuracionCompleta=true", "nivel=editar"};
        QTest::newRow("NUL en un valor") << QByteArray("[General]\nnivel=edi") + '\0'
                                                + "tar\nconfiguracionCompleta=true\n"
                                         << false << apartado << QStringList{"configuracionCompleta=true"};
        QTest::newRow("basura") << cabeza
                                       + "\xff\xfe\x01\x80"
                                         "basura\nagente=codex\n"
                                << false << apartado << QStringList{"configuracionCompleta=true", "agente=codex"};
        QTest::newRow("cortado") << cabeza + "agente=codex\nrevisada=@DateTime(\\0\\0\\0" << false << apartado
                                 << QStringList{"configuracionCompleta=true", "agente=codex"};
        QTest::newRow("comillas sin cerrar")
            << cabeza + "nombre=\"Ana\nagente=codex\n"
            << false << apartado << QStringList{"configuracionCompleta=true", "agente=codex"};
        QTest::newRow("enorme") << cabeza + QByteArray(Ajustes::tamanoMaximo, 'x') + "\n"
                                << false << apartado << QStringList{};
        QTest::newRow("una carpeta") << QByteArray("<carpeta>") << false << ilegible << QStringList{};
        QTest::newRow("sin permiso de lectura") << cabeza << true << ilegible << QStringList{};
    }

    // A file that does not read as settings is never written over: a
    // damaged one is copied aside byte for byte and what could be read is
    // kept; one that cannot be read at all is left alone for the run.
    void archivoDanado()
    {
        QFETCH(QByteArray, contenido);
        QFETCH(bool, sinPermiso);
        QFETCH(int, caso);
        QFETCH(QStringList, leidas);
        HogarTemporal hogar;
        RelojFalso reloj;
        const QString archivo = Ajustes::archivoPorDefecto();
        if (contenido == "<carpeta>") {
            QVERIFY(QDir().mkpath(archivo));
        } else {
            QFile f(archivo);
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write(contenido) == contenido.size());
        }
        if (sinPermiso) {
            if (::geteuid() == 0)
                QSKIP("root lee cualquier archivo");
            QVERIFY(QFile::setPermissions(archivo, {}));
        }

        auto ajustes = std::make_unique<Ajustes>(archivo, reloj);
        const auto dano = ajustes->dano();
        QCOMPARE(dano ? int(dano->caso) : -1, caso);
        QCOMPARE(ajustes->archivo(), archivo);
        for (const QString& par : leidas)
            QCOMPARE(ajustes->texto(par.section('=', 0, 0)), par.section('=', 1));
        if (dano)
            QVERIFY(!dano->motivo.isEmpty());

        // A change made after it, written at the end.
        ajustes->escribir("agente", "claude");
        ajustes.reset();
        if (caso == int(Ajustes::Dano::Caso::apartado)) {
            QCOMPARE(copias(archivo), QStringList{dano->copia});
            QCOMPARE(leer(dano->copia), contenido);
            // Set aside once: the next start reads the file as it now is.
            Ajustes siguiente(archivo, reloj);
            QCOMPARE(siguiente.dano(), std::nullopt);
            QCOMPARE(siguiente.texto("agente"), "claude");
        } else if (caso == int(Ajustes::Dano::Caso::ilegible)) {
            QCOMPARE(copias(archivo), QStringList());
            if (sinPermiso) {
                QFile::setPermissions(archivo, QFile::ReadOwner | QFile::WriteOwner);
                QCOMPARE(leer(archivo), contenido);
            } else {
                QVERIFY(QFileInfo(archivo).isDir());
            }
        } else {
            QCOMPARE(copias(archivo), QStringList());
        }
    }

    // A write that fails is said once, with the file and why.
    void escrituraQueFalla()
    {
        HogarTemporal hogar;
        RelojFalso reloj;
        QFile(hogar.en("no-es-carpeta")).open(QIODevice::WriteOnly);
        Ajustes ajustes(hogar.en("no-es-carpeta/zuvi.conf"), reloj);
        QCOMPARE(ajustes.dano(), std::nullopt);
        QSignalSpy avisos(&ajustes, &Ajustes::danoCambiado);
        ajustes.escribir("nivel", "editar");
        reloj.avanzar(Ajustes::pausaEscritura);
        QCOMPARE(avisos.size(), 1);
        QVERIFY(ajustes.dano().has_value());
        QCOMPARE(ajustes.dano()->caso, Ajustes::Dano::Caso::sinGuardar);
        QVERIFY(!ajustes.dano()->motivo.isEmpty());
        // What this run keeps is still read back.
        QCOMPARE(ajustes.texto("nivel"), "editar");
        ajustes.descartarDano();
        ajustes.escribir("nivel", "total");
        reloj.avanzar(Ajustes::pausaEscritura);
        QCOMPARE(avisos.size(), 2);
        QCOMPARE(ajustes.dano(), std::nullopt);
    }

    void legibles_data()
    {
        QTest::addColumn<QByteArray>("datos");
        QTest::addColumn<QByteArray>("quedan"); // "=": the whole file reads
        QTest::newRow("vacío") << QByteArray() << QByteArray("=");
        QTest::newRow("como lo escribe QSettings")
            << QByteArray("[General]\nfecha=@DateTime(\\0\\0\\0\\x10)\nlista=a, b\nnombre=\"con \\\"comillas\\\"\"\n"
                          "; nota\n\n[otra]\nx=1\r\n")
            << QByteArray("=");
        QTest::newRow("sin fin de línea") << QByteArray("[General]\nx=1") << QByteArray("[General]\n");
        QTest::newRow("tipo sin cerrar") << QByteArray("x=@Variant(\\0\ny=2\n") << QByteArray("y=2\n");
        QTest::newRow("sin clave") << QByteArray("=1\nsolo texto\n[sin cerrar\ny=2\n") << QByteArray("y=2\n");
        QTest::newRow("UTF-8 roto") << QByteArray("x=\xc3\ny=ñ\n") << QByteArray("y=ñ\n");
    }

    void legibles()
    {
        QFETCH(QByteArray, datos);
        QFETCH(QByteArray, quedan);
        QCOMPARE(Ajustes::legibles(datos), quedan == "=" ? std::nullopt : std::optional(quedan));
    }

    void archivoEnLaCarpetaDeConfiguracion()
    {
        HogarTemporal hogar;
        QCOMPARE(Ajustes::archivoPorDefecto(), hogar.en(".config/cl.norp.ZuviIA.conf"));
        Ajustes(Ajustes::archivoPorDefecto()).escribir("modoGrupo", true);
        QVERIFY(QFile::exists(hogar.en(".config/cl.norp.ZuviIA.conf")));
    }

    void cambiadoEnCadaEscritura()
    {
        HogarTemporal hogar;
        Ajustes a(Ajustes::archivoPorDefecto());
        QSignalSpy espia(&a, &Ajustes::cambiado);
        a.escribir("nivel", "total");
        a.escribir("nivel", "total");
        a.quitar("nivel");
        QCOMPARE(espia.count(), 3);
        QCOMPARE(espia.at(0).at(0).toString(), QStringLiteral("nivel"));
        QVERIFY(!a.contiene("nivel"));
    }

    // Writes reach every reader of the process at once and the file at most
    // once a second; what is pending is written when the object goes.
    void escribeElArchivoComoMuchoUnaVezPorSegundo()
    {
        HogarTemporal hogar;
        RelojFalso reloj;
        const QString ruta = Ajustes::archivoPorDefecto();
        auto enDisco = [&] {
            QFile f(ruta);
            return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
        };
        auto a = std::make_unique<Ajustes>(ruta, reloj);
        // (Opening the file again would write it: QSettings syncs on open.)
        const Ajustes lector(ruta, reloj);
        QSignalSpy espia(a.get(), &Ajustes::cambiado);
        a->escribir("nivel", "editar");
        QCOMPARE(espia.count(), 1);
        QCOMPARE(lector.texto("nivel"), QStringLiteral("editar"));
        QTest::qWait(50); // QSettings' own write would come on this pass
        QVERIFY(!enDisco().contains("editar"));
        reloj.avanzar(500ms);
        a->escribir("modoGrupo", true);
        QTest::qWait(50);
        QVERIFY(!enDisco().contains("modoGrupo"));
        reloj.avanzar(500ms);
        QVERIFY(enDisco().contains("nivel=editar"));
        QVERIFY(enDisco().contains("modoGrupo=true"));

        a->quitar("nivel");
        a->escribir("agente", "codex");
        QTest::qWait(50);
        QVERIFY(enDisco().contains("nivel=editar"));
        a.reset();
        QVERIFY(!enDisco().contains("nivel"));
        QVERIFY(enDisco().contains("agente=codex"));
    }

    // A write from another thread is paced the same way.
    void escrituraDesdeOtroHilo()
    {
        HogarTemporal hogar;
        RelojFalso reloj;
        Ajustes a(Ajustes::archivoPorDefecto(), reloj);
        std::thread([&] { a.escribir("micUID", "usb"); }).join();
        QCOMPARE(a.texto("micUID"), QStringLiteral("usb"));
        QTRY_COMPARE(reloj.pendientes(), 1);
        reloj.avanzar(1s);
        QFile f(Ajustes::archivoPorDefecto());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(f.readAll().contains("micUID=usb"));
    }

    void listasYFechas()
    {
        HogarTemporal hogar;
        const QDateTime cuando(QDate(2026, 12, 10), QTime(15, 30, 0), Qt::UTC);
        {
            Ajustes a(Ajustes::archivoPorDefecto());
            a.escribir("uno", QStringList{"Ana"});
            a.escribir("varios", QStringList{"Ana", "José"});
            a.escribir("desde", cuando);
        }
        Ajustes a(Ajustes::archivoPorDefecto());
        QCOMPARE(a.listaTextos("uno"), QStringList{"Ana"});
        QCOMPARE(a.listaTextos("varios"), (QStringList{"Ana", "José"}));
        QCOMPARE(a.listaTextos("nada"), QStringList{});
        QCOMPARE(a.fecha("desde"), std::optional<QDateTime>(cuando));
        QVERIFY(!a.fecha("uno").has_value());
    }

    void carpetasXdg()
    {
        HogarTemporal hogar;
        QCOMPARE(Carpetas::datosApp(), hogar.en(".local/share/ZuviIA"));
        QCOMPARE(Carpetas::estadoApp(), hogar.en(".local/state/ZuviIA"));
        // XDG says a relative value is ignored.
        qputenv("XDG_DATA_HOME", "relativa");
        qunsetenv("XDG_STATE_HOME");
        QCOMPARE(Carpetas::datos(), hogar.en(".local/share"));
        QCOMPARE(Carpetas::estado(), hogar.en(".local/state"));
        QVERIFY(QFileInfo(Carpetas::recursos()).isDir());
        QVERIFY(!Carpetas::desdePrefijoInstalado());
    }
};

QTEST_GUILESS_MAIN(TestAjustes)
#include "TestAjustes.moc"
