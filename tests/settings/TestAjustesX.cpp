#include "BancoAjustes.h"
#include "comun/Capturas.h"
#include "comun/Legible.h"
#include "comun/BordesVentana.h"
#include "app/BandejaZuvi.h"
#include "vistas/Iconos.h"
#include "app/MenuZuvi.h"
#include "ventana/VentanaPrincipal.h"
#include "app/ZuviIAApp.h"
#include "settings/AjustesView.h"
#include "setup/Instalador.h"

#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>

// The settings window on a real X server (Xvfb), opened the ways a user
// opens it; a screenshot of every section goes to $ZUVI_CAPTURAS when set.
class TestAjustesX : public QObject {
    Q_OBJECT

    BancoAjustes b;
    // After the bench: the model installer reads its home.
    BordesVentana bordes;
    // The setup assistant's installer, over the bench's models.
    std::unique_ptr<Instalador> instalador;
    QTemporaryDir runtime;

    static void capturar(QWidget* ventana, const QString& nombre)
    {
        QTest::qWait(300); // the first frames are painted
        const QPixmap imagen = ventana->screen()->grabWindow(ventana->winId());
        QVERIFY(!imagen.isNull());
        QVERIFY(imagen.save(Capturas::ruta(nombre)));
    }

    // An application over the bench, its socket in the test's runtime folder.
    Entorno entornoApp()
    {
        instalador = std::make_unique<Instalador>(*b.ajustes, Reloj::sistema(), *b.voz, b.permisos,
                                                  b.hogar.en("recursos"), b.hogar.ruta(), Instalador::Bordes{});
        Entorno e = bordes.sobre(
            Entorno{*b.ajustes, b.reloj, *b.almacen, *b.perfiles, *b.estadoIA, *b.asistente, *b.modo});
        e.instalador = instalador.get();
        e.escucha = b.escucha.get();
        e.accesibilidad = &b.permisos;
        e.locutor = b.locutor.get();
        return e;
    }

    ZuviIAApp::Opciones opcionesApp()
    {
        ZuviIAApp::Opciones o;
        o.socket = runtime.path() + QStringLiteral("/zuviia.sock");
        o.ajustes = [this] { return b.entorno(); };
        return o;
    }

private slots:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        Iconos::prepararTema();
    }

    void cleanup()
    {
        instalador.reset();
        b.cerrarTodo();
    }

    // Ctrl+, in the menu, the toolbar's "Ajustes" and the tray all
    // bring the one settings window, which opens with no section chosen.
    void abrir()
    {
        b.abrirCon();
        ZuviIAApp app(entornoApp(), opcionesApp());
        QVERIFY(app.arrancar());
        VentanaPrincipal* v = app.mostrarVentana();
        QVERIFY(QTest::qWaitForWindowActive(v));
        QTest::keyClick(v, Qt::Key_Comma, Qt::ControlModifier);
        AjustesView* ajustes = nullptr;
        const auto abiertas = [] {
            QList<AjustesView*> l;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* a = qobject_cast<AjustesView*>(w); a && a->isVisible())
                    l << a;
            return l;
        };
        QTRY_COMPARE(abiertas().size(), 1);
        ajustes = abiertas().first();
        QVERIFY(QTest::qWaitForWindowExposed(ajustes));
        QCOMPARE(ajustes->size(), QSize(780, 560));
        QCOMPARE(ajustes->seccion(), std::nullopt);
        QCOMPARE(ajustes->windowTitle(), QStringLiteral("Inteligencia artificial"));
        capturar(ajustes, QStringLiteral("ajustes-abierto.png"));

        auto* configuracion = v->barraHerramientas()->findChild<QToolButton*>("configuracion");
        QVERIFY(configuracion && configuracion->isEnabled());
        configuracion->click();
        app.bandeja()->menu()->findChild<QAction*>("ajustes")->trigger();
        QCOMPARE(abiertas(), QList<AjustesView*>{ajustes});
        ajustes->close();
        QTRY_VERIFY(abiertas().isEmpty());
    }

    // "Buscar actualizaciones…" starts a visible check and shows its outcome
    // where it is told: the settings' updates section.
    void buscarActualizaciones()
    {
        b.abrirCon({{"configuracionCompleta", true}});
        int busquedas = 0;
        ZuviIAApp::Opciones o = opcionesApp();
        o.buscarActualizaciones = [&] { ++busquedas; };
        ZuviIAApp app(entornoApp(), o);
        QVERIFY(app.arrancar());
        VentanaPrincipal* v = app.mostrarVentana();
        QVERIFY(QTest::qWaitForWindowExposed(v));
        v->menuBar()->findChild<QAction*>("buscarActualizaciones")->trigger();
        QCOMPARE(busquedas, 1);
        AjustesView* ajustes = app.mostrarAjustes();
        QVERIFY(QTest::qWaitForWindowExposed(ajustes));
        QCOMPARE(ajustes->seccion(), std::optional(AjustesView::Seccion::actualizaciones));
        QVERIFY(ajustes->vista()->findChild<QWidget*>("estado"));
        ajustes->close();
    }

    // With only the settings open, "Abrir" the setup assistant shows it in
    // a main window it brings up.
    void abrirAsistenteSinVentana()
    {
        b.abrirCon({{"configuracionCompleta", true}});
        ZuviIAApp app(entornoApp(), opcionesApp());
        QVERIFY(app.arrancar());
        AjustesView* ajustes = app.mostrarAjustes();
        QVERIFY(QTest::qWaitForWindowExposed(ajustes));
        QVERIFY(app.ventanas().isEmpty());
        ajustes->lista()
            ->item(int(AjustesView::secciones().indexOf(AjustesView::Seccion::avanzado)))
            ->setSelected(true);
        ajustes->vista()->findChild<QPushButton*>("abrirAsistente")->click();
        QCOMPARE(b.ajustes->valor("configuracionCompleta"), QVariant(false));
        QCOMPARE(app.ventanas().size(), 1);
        QVERIFY(app.ventanas().first()->mostrandoConfiguracion());
        QVERIFY(QTest::qWaitForWindowExposed(app.ventanas().first()));
        QVERIFY(ajustes->isVisible());
        ajustes->close();
    }

    void secciones()
    {
        b.abrirCon({{"velocidadVoz", 1.3f}, {"nivel", "editar"}, {"instruccionesExtra", "Somos el equipo de Norp."}});
        AjustesView v(b.entorno());
        v.show();
        QVERIFY(QTest::qWaitForWindowExposed(&v));
        for (AjustesView::Seccion s : AjustesView::secciones()) {
            v.lista()->item(int(AjustesView::secciones().indexOf(s)))->setSelected(true);
            QCOMPARE(v.mostrada(), s);
            const QString nombre = AjustesView::datos(s).etiqueta.toLower().replace(' ', '-');
            capturar(&v, QStringLiteral("ajustes-%1.png").arg(nombre));
            // Whole in its window: what does not fit scrolls.
            const QStringList cortados = Legible::cortados(&v);
            QVERIFY2(cortados.isEmpty(), qPrintable(nombre + QLatin1Char('\n') + cortados.join(QLatin1Char('\n'))));
        }
    }

    // The neural voice ready, after a design the service did not answer.
    void vozNeural()
    {
        b.abrirCon();
        BancoAjustes::instalarVoz(1); // nothing listens there
        b.voz->arrancar();
        QTRY_VERIFY(b.voz->estado().listaParaHablar());
        b.diseno->disenar("Voz de mujer joven");
        QTRY_VERIFY(b.diseno->error().has_value());
        AjustesView v(b.entorno());
        v.show();
        QVERIFY(QTest::qWaitForWindowExposed(&v));
        v.lista()->item(1)->setSelected(true);
        capturar(&v, QStringLiteral("ajustes-voz-neural.png"));
    }
};

QTEST_MAIN(TestAjustesX)
#include "TestAjustesX.moc"
