// The real application on an X server, with a settings portal of the
// test's own saying the desktop prefers dark windows: the window is drawn
// dark with light text, and turns light when the desktop does. A portal
// that starts after the application is read when it comes.
#include "comun/BusPropio.h"
#include "comun/Capturas.h"
#include "comun/EjecutableZuvi.h"
#include "comun/HogarTemporal.h"
#include "comun/Pantalla.h"
#include "comun/PortalAjustesFalso.h"
#include "comun/ServidorPulsePropio.h"
#include "plataforma/Ajustes.h"
#include "vistas/Tema.h"

#include <QApplication>
#include <QImage>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

class TestTemaOscuro : public QObject {
    Q_OBJECT

    // The pixels in `caja` as light as text on a dark ground.
    static int claros(const QImage& imagen, const QRect& caja)
    {
        int n = 0;
        for (int y = caja.top(); y <= caja.bottom(); ++y)
            for (int x = caja.left(); x <= caja.right(); ++x)
                n += imagen.pixelColor(x, y).lightness() >= 200;
        return n;
    }

private slots:
    void sigueAlEscritorio_data()
    {
        QTest::addColumn<bool>("tarde");
        QTest::newRow("portal antes") << false;
        QTest::newRow("portal después de la ventana") << true;
    }

    void sigueAlEscritorio()
    {
        QFETCH(bool, tarde);
        EXIGIR(ServidorPulsePropio::disponible(), "Sin servidor de sonido propio (pulseaudio o pipewire-pulse)");
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        ServidorPulsePropio servidor;
        QVERIFY(servidor.arrancar());
        AlimentadorTuberia alimentador(servidor.tuberia());
        HogarTemporal hogar;
        QTemporaryDir runtime;
        Ajustes(hogar.en(".config/cl.norp.ZuviIA.conf")).escribir(QStringLiteral("configuracionCompleta"), true);

        const QString apariencia = QStringLiteral("org.freedesktop.appearance");
        const QString esquema = QStringLiteral("color-scheme");
        BusPropio bus;
        QVERIFY(!bus.direccion().isEmpty());
        PortalAjustesFalso portal;
        portal.fijar(apariencia, esquema, 1u);
        if (!tarde)
            QVERIFY(portal.servir(bus.direccion()));

        QProcessEnvironment entorno = hogar.entorno(bus.en(QProcessEnvironment::systemEnvironment()), runtime.path());
        entorno.insert("PULSE_SERVER", servidor.direccion());
        entorno.insert("QT_QPA_PLATFORM", "xcb");
        QProcess app;
        app.setProcessEnvironment(entorno);
        app.setProcessChannelMode(QProcess::MergedChannels);
        app.start(QStringLiteral(ZUVI_EJECUTABLE));
        QVERIFY(app.waitForStarted(10000));
        auto fin = qScopeGuard([&] { terminarZuvi(app); });

        const QColor oscuro = Tema::paleta(true).color(QPalette::Window);
        const QColor claro = Tema::paleta(false).color(QPalette::Window);
        QImage imagen;
        if (tarde) {
            // No portal yet: the application asked, was told nobody has
            // the name, and drew itself light; then the portal starts.
            QByteArray salida;
            QTRY_VERIFY_WITH_TIMEOUT((salida += app.readAll()).contains("Tema: el portal del escritorio no dice"),
                                     60000);
            QTRY_VERIFY_WITH_TIMEOUT(Pantalla::buscar(imagen = Pantalla::captura(), claro).first > 150000, 60000);
            QVERIFY(portal.servir(bus.direccion()));
        }

        // Dark: most of the window is the dark ground, with light text on it.
        QTRY_VERIFY_WITH_TIMEOUT(Pantalla::buscar(imagen = Pantalla::captura(), oscuro).first > 150000, 60000);
        QVERIFY(imagen.save(Capturas::ruta(QStringLiteral("tema-oscuro.png"))));
        const auto [n, ventana] = Pantalla::buscar(imagen, oscuro);
        QVERIFY2(claros(imagen, ventana) > 300, qPrintable(QString::number(claros(imagen, ventana))));
        QVERIFY(Pantalla::buscar(imagen, claro).first < 2000);

        // The desktop turns light: so does the open window.
        portal.fijar(apariencia, esquema, 2u);
        QTRY_VERIFY_WITH_TIMEOUT(Pantalla::buscar(imagen = Pantalla::captura(), claro).first > 150000, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(Pantalla::buscar(imagen = Pantalla::captura(), oscuro).first < 2000, 30000);
        QVERIFY(imagen.save(Capturas::ruta(QStringLiteral("tema-claro.png"))));

        // And dark again.
        portal.fijar(apariencia, esquema, 1u);
        QTRY_VERIFY_WITH_TIMEOUT(Pantalla::buscar(imagen = Pantalla::captura(), oscuro).first > 150000, 30000);
        QVERIFY(imagen.save(Capturas::ruta(QStringLiteral("tema-oscuro-otra-vez.png"))));
        fin.dismiss();
        QVERIFY2(terminarZuvi(app), app.readAll().constData());
    }
};

QTEST_MAIN(TestTemaOscuro)
#include "TestTemaOscuro.moc"
