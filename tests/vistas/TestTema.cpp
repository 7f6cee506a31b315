// The dark palette's contrast, and which colours a view took from the
// palette follow it when the desktop switches.
#include "vistas/Tema.h"
#include "comun/Legible.h"

#include <QApplication>
#include <QTest>

class TestTema : public QObject {
    Q_OBJECT

private slots:
    // Text, secondary text, links, chosen and disabled text stay readable
    // on every ground of either palette, and the accent is the same in
    // both (style sheets take it once).
    void contrastes_data()
    {
        QTest::addColumn<bool>("oscuro");
        QTest::addColumn<int>("grupo");
        QTest::addColumn<int>("texto");
        QTest::addColumn<int>("fondo");
        const int activo = QPalette::Active, desactivado = QPalette::Disabled;
        for (bool oscuro : {false, true}) {
            const char* nombre = oscuro ? "oscura" : "clara";
            QTest::addRow("%s: texto en ventana", nombre)
                << oscuro << activo << int(QPalette::WindowText) << int(QPalette::Window);
            QTest::addRow("%s: texto en campo", nombre)
                << oscuro << activo << int(QPalette::Text) << int(QPalette::Base);
            QTest::addRow("%s: botón", nombre)
                << oscuro << activo << int(QPalette::ButtonText) << int(QPalette::Button);
            QTest::addRow("%s: enlace", nombre) << oscuro << activo << int(QPalette::Link) << int(QPalette::Base);
            QTest::addRow("%s: elegido", nombre)
                << oscuro << activo << int(QPalette::HighlightedText) << int(QPalette::Highlight);
            QTest::addRow("%s: secundario en ventana", nombre)
                << oscuro << activo << int(QPalette::PlaceholderText) << int(QPalette::Window);
            QTest::addRow("%s: secundario en campo", nombre)
                << oscuro << activo << int(QPalette::PlaceholderText) << int(QPalette::Base);
            QTest::addRow("%s: desactivado en ventana", nombre)
                << oscuro << desactivado << int(QPalette::WindowText) << int(QPalette::Window);
            QTest::addRow("%s: botón desactivado", nombre)
                << oscuro << desactivado << int(QPalette::ButtonText) << int(QPalette::Button);
        }
        QTest::addRow("oscura: secundario en tarjeta")
            << true << activo << int(QPalette::PlaceholderText) << int(QPalette::AlternateBase);
    }

    void contrastes()
    {
        QFETCH(bool, oscuro);
        QFETCH(int, grupo);
        QFETCH(int, texto);
        QFETCH(int, fondo);
        const QPalette p = Tema::paleta(oscuro);
        const auto g = QPalette::ColorGroup(grupo);
        const double c = Legible::contraste(p.color(g, QPalette::ColorRole(texto)),
                                            p.color(g, QPalette::ColorRole(fondo)));
        QVERIFY2(c >= 4.5, qPrintable(QString::number(c)));
        QCOMPARE(Tema::esOscura(p), oscuro);
        QCOMPARE(p.color(QPalette::Highlight), Tema::paleta(!oscuro).color(QPalette::Highlight));
    }

    // A notice's orange and purple and a success's green read as text on the window
    // and the fields of the palette they are for, and the chosen segment
    // (the accent) stands out from the window as a state.
    void tonos_data()
    {
        QTest::addColumn<bool>("oscuro");
        QTest::addColumn<int>("fondo");
        for (bool oscuro : {false, true}) {
            const char* nombre = oscuro ? "oscura" : "clara";
            QTest::addRow("%s: en ventana", nombre) << oscuro << int(QPalette::Window);
            QTest::addRow("%s: en campo", nombre) << oscuro << int(QPalette::Base);
        }
    }

    void tonos()
    {
        QFETCH(bool, oscuro);
        QFETCH(int, fondo);
        const QPalette p = Tema::paleta(oscuro);
        const QColor suelo = p.color(QPalette::ColorRole(fondo));
        for (Tema::Tono t : {Tema::Tono::naranja, Tema::Tono::verde, Tema::Tono::morado})
            QVERIFY2(Legible::contraste(Tema::tono(t, oscuro), suelo) >= 4.5, qPrintable(Tema::tono(t, oscuro).name()));
        QVERIFY(Legible::contraste(p.color(QPalette::Highlight), p.color(QPalette::Window)) >= 3);
    }

    void trasladar_data()
    {
        QTest::addColumn<bool>("haciaOscura");
        QTest::addColumn<int>("rol");
        QTest::addColumn<QColor>("color");
        QTest::addColumn<QColor>("esperado");
        const QPalette clara = Tema::paleta(false), oscura = Tema::paleta(true);
        const auto c = [](const QPalette& p, QPalette::ColorRole r) { return p.color(QPalette::Active, r); };
        QTest::newRow("secundario como texto")
            << true << int(QPalette::WindowText) << c(clara, QPalette::PlaceholderText)
            << c(oscura, QPalette::PlaceholderText);
        QTest::newRow("el texto de su rol")
            << true << int(QPalette::Text) << c(clara, QPalette::Text) << c(oscura, QPalette::Text);
        QTest::newRow("de vuelta a la clara")
            << false << int(QPalette::WindowText) << c(oscura, QPalette::PlaceholderText)
            << c(clara, QPalette::PlaceholderText);
        QTest::newRow("naranja") << true << int(QPalette::WindowText) << QColor(0xff, 0x95, 0x00)
                                 << QColor(0xff, 0x95, 0x00);
        QTest::newRow("tono de aviso") << true << int(QPalette::WindowText) << Tema::tono(Tema::Tono::naranja, false)
                                       << Tema::tono(Tema::Tono::naranja, true);
        // The room's white text equals the light palette's field, not its text.
        QTest::newRow("blanco de la sala")
            << true << int(QPalette::WindowText) << QColor(Qt::white) << QColor(Qt::white);
        QTest::newRow("fondo propio de la sala")
            << true << int(QPalette::Window) << QColor(8, 10, 23) << QColor(8, 10, 23);
    }

    void trasladar()
    {
        QFETCH(bool, haciaOscura);
        QFETCH(int, rol);
        QFETCH(QColor, color);
        QFETCH(QColor, esperado);
        const QPalette antes = Tema::paleta(!haciaOscura), despues = Tema::paleta(haciaOscura);
        QCOMPARE(Tema::trasladar(color, QPalette::Active, QPalette::ColorRole(rol), antes, despues), esperado);
    }
};

QTEST_MAIN(TestTema)
#include "TestTema.moc"
