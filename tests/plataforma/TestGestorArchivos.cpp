#include "plataforma/GestorArchivos.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

namespace {

const QString servicio = QStringLiteral("org.freedesktop.FileManager1");

// A file manager on the test's session bus that records what it was asked.
class GestorFalso : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    QList<QStringList> pedidos;

public slots:
    void ShowItems(const QStringList& uris, const QString&) { pedidos << uris; }
};

}

class TestGestorArchivos : public QObject {
    Q_OBJECT

    QList<QUrl> abiertas;
    GestorArchivos::AbrirCarpeta abrir()
    {
        return [this](const QUrl& u) { abiertas << u; };
    }

private slots:
    void init() { abiertas.clear(); }

    void conGestorSeMuestraElArchivo()
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        QVERIFY(bus.isConnected());
        GestorFalso gestor;
        QVERIFY(bus.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &gestor,
                                   QDBusConnection::ExportAllSlots));
        QVERIFY(bus.registerService(servicio));
        GestorArchivos::mostrar(QStringLiteral("/tmp/estado/ZuviIA/zuvi.log"), abrir());
        QTRY_COMPARE(gestor.pedidos.size(), 1);
        QCOMPARE(gestor.pedidos[0], QStringList{"file:///tmp/estado/ZuviIA/zuvi.log"});
        QTest::qWait(50);
        QCOMPARE(abiertas, QList<QUrl>());
        bus.unregisterService(servicio);
        bus.unregisterObject(QStringLiteral("/org/freedesktop/FileManager1"));
    }

    // Nobody answers on the bus: the folder opens instead.
    void sinGestorSeAbreLaCarpeta()
    {
        QVERIFY(!QDBusConnection::sessionBus().interface()->isServiceRegistered(servicio));
        GestorArchivos::mostrar(QStringLiteral("/tmp/estado/ZuviIA/zuvi.log"), abrir());
        QTRY_COMPARE(abiertas, QList<QUrl>{QUrl::fromLocalFile("/tmp/estado/ZuviIA")});
    }

    // Without a file manager on the bus the folder goes to the first opener
    // installed that knows an application for folders (as xdg-mime and
    // gio mime answer); with none, the caller gets the path to show.
    void abridores_data()
    {
        QTest::addColumn<QStringList>("instalados");
        QTest::addColumn<QString>("gestor");
        QTest::addColumn<QString>("usado");
        const QString nautilus = "org.gnome.Nautilus.desktop";
        QTest::newRow("xdg-open primero")
            << QStringList{"xdg-open", "xdg-mime", "gio"} << nautilus << "xdg-open /tmp/estado/Zuvi IA";
        QTest::newRow("solo gio") << QStringList{"gio"} << nautilus << "gio open /tmp/estado/Zuvi IA";
        QTest::newRow("xdg-open sin gestor, gio tampoco")
            << QStringList{"xdg-open", "xdg-mime", "gio"} << QString() << QString();
        QTest::newRow("ninguno") << QStringList{} << nautilus << QString();
    }

    void abridores()
    {
        QFETCH(QStringList, instalados);
        QFETCH(QString, gestor);
        QFETCH(QString, usado);
        QTemporaryDir programas;
        const QString registro = programas.filePath(QStringLiteral("usado"));
        // As the real ones answer: xdg-mime prints the desktop file alone,
        // gio mime a sentence that ends with it, or says there is none.
        const QString xdgMime = QStringLiteral("#!/bin/sh\necho '%1'\n").arg(gestor);
        const QString gioMime =
            gestor.isEmpty()
                ? QStringLiteral("echo 'No hay aplicaciones predeterminadas para «inode/directory»'")
                : QStringLiteral("echo 'Aplicación predeterminada para «inode/directory»: %1'").arg(gestor);
        for (const QString& nombre : instalados) {
            QFile guion(programas.filePath(nombre));
            QVERIFY(guion.open(QIODevice::WriteOnly));
            const QString registrar = QStringLiteral("echo %1 \"$@\" > '%2'").arg(nombre, registro);
            if (nombre == "xdg-mime")
                guion.write(xdgMime.toUtf8());
            else if (nombre == "gio")
                guion.write(QStringLiteral("#!/bin/sh\nif [ \"$1\" = mime ]; then %1; exit 0; fi\n%2\n")
                                .arg(gioMime, registrar)
                                .toUtf8());
            else
                guion.write(QStringLiteral("#!/bin/sh\n%1\n").arg(registrar).toUtf8());
            guion.close();
            guion.setPermissions(guion.permissions() | QFileDevice::ExeUser);
        }
        const auto restaurar = qScopeGuard([path = qgetenv("PATH")] { qputenv("PATH", path); });
        qputenv("PATH", programas.path().toUtf8());
        QObject contexto;
        std::optional<QString> sinAbridor;
        GestorArchivos::conAbridor(&contexto, [&](const QString& c) { sinAbridor = c; })(QUrl(carpetaUrl()));
        if (usado.isEmpty()) {
            QTRY_COMPARE(sinAbridor, std::optional<QString>(QStringLiteral("/tmp/estado/Zuvi IA")));
            QVERIFY(!QFile::exists(registro));
            return;
        }
        QTRY_VERIFY(QFileInfo(registro).size() > 0);
        QFile leido(registro);
        QVERIFY(leido.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(leido.readAll()).trimmed(), usado);
        QCOMPARE(sinAbridor, std::nullopt);
    }

private:
    static QString carpetaUrl() { return QUrl::fromLocalFile(QStringLiteral("/tmp/estado/Zuvi IA")).toString(); }
};

QTEST_GUILESS_MAIN(TestGestorArchivos)
#include "TestGestorArchivos.moc"
