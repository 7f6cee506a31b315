#include "plataforma/MovimientoReducido.h"

#include <QDBusVariant>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

Q_DECLARE_METATYPE(std::optional<bool>)

// The desktop's wish for less motion, as GNOME and KDE say it.
class TestMovimientoReducido : public QObject {
    Q_OBJECT

    static void escribir(const QString& ruta, const QByteArray& texto)
    {
        QFile f(ruta);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(texto);
    }

private slots:
    void kdeglobals_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<std::optional<bool>>("reducido");
        QTest::newRow("instantáneo") << "[General]\nfoo=1\n[KDE]\nAnimationDurationFactor=0\n" << std::optional(true);
        QTest::newRow("lento") << "[KDE]\nAnimationDurationFactor=2\n" << std::optional(false);
        QTest::newRow("con espacios") << "[KDE]\n AnimationDurationFactor = 0.0 \n" << std::optional(true);
        QTest::newRow("otro grupo") << "[KDE Action Restrictions]\nAnimationDurationFactor=0\n"
                                    << std::optional<bool>();
        QTest::newRow("sin clave") << "[KDE]\nSingleClick=false\n" << std::optional<bool>();
        QTest::newRow("ilegible") << "[KDE]\nAnimationDurationFactor=rápido\n" << std::optional<bool>();
        QTest::newRow("vacío") << "" << std::optional<bool>();
    }

    void kdeglobals()
    {
        QFETCH(QString, texto);
        QTEST(MovimientoReducido::desdeKdeglobals(texto), "reducido");
    }

    void portal_data()
    {
        QTest::addColumn<QString>("espacio");
        QTest::addColumn<QString>("clave");
        QTest::addColumn<QVariant>("valor");
        QTest::addColumn<std::optional<bool>>("gnome");
        QTest::addColumn<std::optional<bool>>("kde");
        const QString gnome = QStringLiteral("org.gnome.desktop.interface");
        const QString kde = QStringLiteral("org.kde.kdeglobals.KDE");
        const QString clave = QStringLiteral("enable-animations");
        const QString factor = QStringLiteral("AnimationDurationFactor");
        const std::optional<bool> nada;
        // The portal's Read wraps the value twice, its signal once.
        const QVariant dosVeces = QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusVariant(false))));
        QTest::newRow("gnome sin animaciones") << gnome << clave << dosVeces << std::optional(true) << nada;
        QTest::newRow("gnome con animaciones")
            << gnome << clave << QVariant::fromValue(QDBusVariant(true)) << std::optional(false) << nada;
        QTest::newRow("kde instantáneo") << kde << factor << QVariant::fromValue(QDBusVariant(0.0)) << nada
                                         << std::optional(true);
        QTest::newRow("kde normal") << kde << factor << QVariant(1.0) << nada << std::optional(false);
        QTest::newRow("otra clave") << gnome << QStringLiteral("color-scheme")
                                    << QVariant(QStringLiteral("prefer-dark")) << nada << nada;
        QTest::newRow("tipo extraño") << gnome << clave << QVariant(QStringLiteral("false")) << nada << nada;
    }

    void portal()
    {
        QFETCH(QString, espacio);
        QFETCH(QString, clave);
        QFETCH(QVariant, valor);
        const auto l = MovimientoReducido::desdePortal(espacio, clave, valor);
        QTEST(l.gnome, "gnome");
        QTEST(l.kde, "kde");
    }

    // KDE's file is read at start and followed as the desktop rewrites it.
    void sigueKdeglobals()
    {
        QTemporaryDir dir;
        const QString ruta = dir.filePath(QStringLiteral("kdeglobals"));
        escribir(ruta, "[KDE]\nAnimationDurationFactor=0\n");
        MovimientoReducido m;
        QSignalSpy cambios(&m, &MovimientoReducido::reducidoCambiado);
        m.vigilar(ruta);
        QVERIFY(m.reducido());

        escribir(ruta, "[KDE]\nAnimationDurationFactor=1\n");
        QTRY_VERIFY(!m.reducido());
        // Replaced by a new file, as KDE saves it.
        QVERIFY(QFile::remove(ruta));
        escribir(ruta + QStringLiteral(".nuevo"), "[KDE]\nAnimationDurationFactor=0\n");
        QVERIFY(QFile::rename(ruta + QStringLiteral(".nuevo"), ruta));
        QTRY_VERIFY(m.reducido());
        QCOMPARE(cambios.size(), 3);
    }
};

QTEST_MAIN(TestMovimientoReducido)
#include "TestMovimientoReducido.moc"
