// The dark palette's contrast, and which colours a view took from the
// palette follow it when the desktop switches.
#include "vistas/Tema.h"

#include <QApplication>
#include <QTest>

#include <cmath>

class TestTema : public QObject {
    Q_OBJECT

    // WCAG's relative luminance and contrast ratio.
    static double luminancia(const QColor& c)
    {
        const auto canal = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * canal(c.redF()) + 0.7152 * canal(c.greenF()) + 0.0722 * canal(c.blueF());
    }
    static double contraste(const QColor& a, const QColor& b)
    {
        const double la = luminancia(a), lb = luminancia(b);
        return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
    }

private slots:
    // Text, secondary text and links stay readable on every ground of
    // either palette, and the accent is the same in both (style sheets
    // take it once).
    void contrastes_data()
    {
        QTest::addColumn<bool>("oscuro");
        QTest::addColumn<int>("texto");
        QTest::addColumn<int>("fondo");
        for (bool oscuro : {false, true}) {
            const char* nombre = oscuro ? "oscura" : "clara";
            QTest::addRow("%s: texto en ventana", nombre)
                << oscuro << int(QPalette::WindowText) << int(QPalette::Window);
            QTest::addRow("%s: texto en campo", nombre) << oscuro << int(QPalette::Text) << int(QPalette::Base);
            QTest::addRow("%s: botón", nombre) << oscuro << int(QPalette::ButtonText) << int(QPalette::Button);
            QTest::addRow("%s: enlace", nombre) << oscuro << int(QPalette::Link) << int(QPalette::Base);
        }
        QTest::addRow("oscura: secundario en ventana")
            << true << int(QPalette::PlaceholderText) << int(QPalette::Window);
        QTest::addRow("oscura: secundario en campo") << true << int(QPalette::PlaceholderText) << int(QPalette::Base);
        QTest::addRow("oscura: secundario en tarjeta")
            << true << int(QPalette::PlaceholderText) << int(QPalette::AlternateBase);
    }

    void contrastes()
    {
        QFETCH(bool, oscuro);
        QFETCH(int, texto);
        QFETCH(int, fondo);
        const QPalette p = Tema::paleta(oscuro);
        const double c = contraste(p.color(QPalette::ColorRole(texto)), p.color(QPalette::ColorRole(fondo)));
        QVERIFY2(c >= 4.5, qPrintable(QString::number(c)));
        QCOMPARE(Tema::esOscura(p), oscuro);
        QCOMPARE(p.color(QPalette::Highlight), Tema::paleta(!oscuro).color(QPalette::Highlight));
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
