// The desktop's light or dark preference, read from a settings portal on a
// bus of the test's own and followed as it changes.
#include "comun/BusPropio.h"
#include "comun/PortalAjustesFalso.h"
#include "plataforma/TemaEscritorio.h"

#include <QDBusConnection>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QSignalSpy>
#include <QTest>

class TestTemaEscritorio : public QObject {
    Q_OBJECT

    static inline const QString apariencia = QStringLiteral("org.freedesktop.appearance");
    static inline const QString esquema = QStringLiteral("color-scheme");

private slots:
    void desdePortal_data()
    {
        QTest::addColumn<QVariant>("valor");
        QTest::addColumn<std::optional<bool>>("oscuro");
        const auto envuelto = [](const QVariant& v) { return QVariant::fromValue(QDBusVariant(v)); };
        QTest::newRow("sin preferencia") << QVariant(0u) << std::optional(false);
        QTest::newRow("oscuro") << QVariant(1u) << std::optional(true);
        QTest::newRow("claro") << QVariant(2u) << std::optional(false);
        QTest::newRow("oscuro en una variante") << envuelto(1u) << std::optional(true);
        QTest::newRow("oscuro en dos variantes") << envuelto(envuelto(1u)) << std::optional(true);
        QTest::newRow("valor desconocido") << QVariant(7u) << std::optional<bool>();
        QTest::newRow("otro tipo") << QVariant(QStringLiteral("dark")) << std::optional<bool>();
        QTest::newRow("nada") << QVariant() << std::optional<bool>();
    }

    void desdePortal()
    {
        QFETCH(QVariant, valor);
        QFETCH(std::optional<bool>, oscuro);
        QCOMPARE(TemaEscritorio::desdePortal(valor), oscuro);
    }

    // What the portal answers at start: dark from either version's method,
    // light when it does not know the setting or is not there.
    void alEmpezar_data()
    {
        QTest::addColumn<uint>("version"); // 0: no portal on the bus
        QTest::addColumn<bool>("conValor");
        QTest::addColumn<bool>("oscuro");
        QTest::newRow("versión 2, oscuro") << 2u << true << true;
        QTest::newRow("versión 1, oscuro") << 1u << true << true;
        QTest::newRow("sin el ajuste") << 2u << false << false;
        QTest::newRow("sin portal") << 0u << false << false;
    }

    void alEmpezar()
    {
        QFETCH(uint, version);
        QFETCH(bool, conValor);
        QFETCH(bool, oscuro);
        BusPropio bus;
        QVERIFY(!bus.direccion().isEmpty());
        std::optional<PortalAjustesFalso> portal;
        if (version > 0) {
            portal.emplace(version);
            QVERIFY(portal->servir(bus.direccion()));
            if (conValor)
                portal->fijar(apariencia, esquema, 1u);
        }
        QDBusConnection cliente = QDBusConnection::connectToBus(bus.direccion(), QStringLiteral("cliente"));
        {
            TemaEscritorio tema;
            QSignalSpy cambios(&tema, &TemaEscritorio::oscuroCambiado);
            tema.vigilar(cliente);
            if (oscuro) {
                QTRY_VERIFY_WITH_TIMEOUT(tema.oscuro(), 10000);
                QCOMPARE(cambios.size(), 1);
            } else {
                // The portal's error (or the bus's, without one) has come
                // back once the answer to a call made after it has.
                QDBusMessage ping = QDBusMessage::createMethodCall(
                    QStringLiteral("org.freedesktop.portal.Desktop"), QStringLiteral("/org/freedesktop/portal/desktop"),
                    QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping"));
                ping.setAutoStartService(false);
                QDBusPendingCall r = cliente.asyncCall(ping);
                QTRY_VERIFY_WITH_TIMEOUT(r.isFinished(), 10000);
                QCoreApplication::processEvents();
                QVERIFY(!tema.oscuro());
                QVERIFY(cambios.isEmpty());
            }
        }
        QDBusConnection::disconnectFromBus(QStringLiteral("cliente"));
    }

    // The desktop switching, and a setting of another namespace with the
    // same key, which changes nothing.
    void sigueLosCambios()
    {
        BusPropio bus;
        PortalAjustesFalso portal;
        QVERIFY(portal.servir(bus.direccion()));
        portal.fijar(apariencia, esquema, 0u);
        QDBusConnection cliente = QDBusConnection::connectToBus(bus.direccion(), QStringLiteral("cliente"));
        {
            TemaEscritorio tema;
            QSignalSpy cambios(&tema, &TemaEscritorio::oscuroCambiado);
            tema.vigilar(cliente);
            portal.fijar(apariencia, esquema, 1u);
            QTRY_VERIFY_WITH_TIMEOUT(tema.oscuro(), 10000);
            portal.fijar(QStringLiteral("org.gnome.desktop.interface"), esquema, 2u);
            portal.fijar(apariencia, esquema, 2u);
            QTRY_VERIFY_WITH_TIMEOUT(!tema.oscuro(), 10000);
            QCOMPARE(cambios.size(), 2);
            QCOMPARE(cambios.at(0).at(0).toBool(), true);
            QCOMPARE(cambios.at(1).at(0).toBool(), false);
        }
        QDBusConnection::disconnectFromBus(QStringLiteral("cliente"));
    }
};

QTEST_GUILESS_MAIN(TestTemaEscritorio)
#include "TestTemaEscritorio.moc"
