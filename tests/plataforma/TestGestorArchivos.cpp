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

    // Without a file manager the folder goes to the first opener installed;
    // with none, the caller gets the path to show.
    void abridores_data()
    {
        QTest::addColumn<QStringList>("instalados");
        QTest::addColumn<QString>("usado");
        QTest::newRow("xdg-open primero") << QStringList{"xdg-open", "gio"} << "xdg-open /tmp/estado/Zuvi IA";
        QTest::newRow("solo gio") << QStringList{"gio"} << "gio open /tmp/estado/Zuvi IA";
        QTest::newRow("ninguno") << QStringList{} << QString();
    }

    void abridores()
    {
        QFETCH(QStringList, instalados);
        QFETCH(QString, usado);
        QTemporaryDir programas;
        const QString registro = programas.filePath(QStringLiteral("usado"));
        for (const QString& nombre : instalados) {
            QFile guion(programas.filePath(nombre));
            QVERIFY(guion.open(QIODevice::WriteOnly));
            guion.write(QStringLiteral("#!/bin/sh\necho %1 \"$@\" > '%2'\n").arg(nombre, registro).toUtf8());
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
