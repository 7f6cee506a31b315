#include "vistas/Tema.h"

#include "plataforma/TemaEscritorio.h"
#include "vistas/Iconos.h"

#include <QApplication>
#include <QGuiApplication>
#include <QDBusConnection>
#include <QLabel>
#include <QStyle>

namespace Tema {

namespace {

void colores(QPalette& p, QPalette::ColorGroup grupo, const QColor& texto, const QColor& boton)
{
    p.setColor(grupo, QPalette::WindowText, texto);
    p.setColor(grupo, QPalette::Text, texto);
    p.setColor(grupo, QPalette::ButtonText, texto);
    p.setColor(grupo, QPalette::Button, boton);
}

// The accent, deep enough for white text on it and to tell a chosen
// segment from the window in either palette.
const QColor acento(0x2a, 0x6f, 0xb0);

}

QColor tono(Tono t, bool oscuro)
{
    switch (t) {
    case Tono::naranja:
        return oscuro ? QColor(0xff, 0x9f, 0x0a) : QColor(0x9c, 0x4f, 0x00);
    case Tono::morado:
        return oscuro ? QColor(0xc1, 0x7c, 0xf0) : QColor(0x8a, 0x3d, 0xb8);
    case Tono::verde:
        break;
    }
    return oscuro ? QColor(0x32, 0xd7, 0x4b) : QColor(0x18, 0x70, 0x30);
}

QColor tono(Tono t) { return tono(t, esOscura(QGuiApplication::palette())); }

QPalette paleta(bool oscuro)
{
    QPalette p = QApplication::style()->standardPalette();
    for (auto grupo : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(grupo, QPalette::Highlight, acento);
        p.setColor(grupo, QPalette::HighlightedText, Qt::white);
    }
    // A control that cannot be used still says what it is.
    if (!oscuro) {
        p.setColor(QPalette::PlaceholderText, QColor(0x63, 0x63, 0x66));
        for (auto rol : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            p.setColor(QPalette::Disabled, rol, QColor(0x6a, 0x6a, 0x6a));
        return p;
    }
    p.setColor(QPalette::Window, QColor(0x1e, 0x1e, 0x20));
    p.setColor(QPalette::Base, QColor(0x28, 0x28, 0x2b));
    p.setColor(QPalette::AlternateBase, QColor(0x32, 0x32, 0x36));
    p.setColor(QPalette::ToolTipBase, QColor(0x32, 0x32, 0x36));
    p.setColor(QPalette::ToolTipText, QColor(0xeb, 0xeb, 0xf0));
    p.setColor(QPalette::PlaceholderText, QColor(0x9a, 0x9a, 0xa1));
    p.setColor(QPalette::BrightText, QColor(0xff, 0x6b, 0x60));
    p.setColor(QPalette::Link, QColor(0x4d, 0xa3, 0xff));
    p.setColor(QPalette::LinkVisited, QColor(0xbf, 0x8c, 0xff));
    // The bevels Fusion draws buttons, frames and separators with.
    p.setColor(QPalette::Light, QColor(0x58, 0x58, 0x5d));
    p.setColor(QPalette::Midlight, QColor(0x46, 0x46, 0x4b));
    p.setColor(QPalette::Mid, QColor(0x3a, 0x3a, 0x3e));
    p.setColor(QPalette::Dark, QColor(0x14, 0x14, 0x16));
    p.setColor(QPalette::Shadow, QColor(0x00, 0x00, 0x00));
    for (auto grupo : {QPalette::Active, QPalette::Inactive})
        colores(p, grupo, QColor(0xeb, 0xeb, 0xf0), QColor(0x3a, 0x3a, 0x3e));
    colores(p, QPalette::Disabled, QColor(0xaa, 0xaa, 0xb0), QColor(0x2a, 0x2a, 0x2d));
    p.setColor(QPalette::Disabled, QPalette::Base, QColor(0x22, 0x22, 0x25));
    p.setColor(QPalette::Disabled, QPalette::Window, QColor(0x1e, 0x1e, 0x20));
    return p;
}

QColor trasladar(const QColor& color, QPalette::ColorGroup grupo, QPalette::ColorRole rol, const QPalette& antes,
                 const QPalette& despues)
{
    for (QPalette::ColorRole desde : {rol, QPalette::PlaceholderText})
        if (antes.color(grupo, desde) == color)
            return despues.color(grupo, desde);
    for (Tono t : {Tono::naranja, Tono::verde, Tono::morado})
        if (tono(t, esOscura(antes)) == color)
            return tono(t, esOscura(despues));
    return color;
}

namespace {

// The colours `w` set for itself, taken from `antes`, in `despues`.
void trasladarPropios(QWidget* w, const QPalette& antes, const QPalette& despues)
{
    QPalette propia = w->palette();
    bool cambio = false;
    for (auto grupo : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        for (int r = 0; r < QPalette::NColorRoles; ++r) {
            const auto rol = QPalette::ColorRole(r);
            if (!propia.isBrushSet(grupo, rol))
                continue;
            const QColor nuevo = trasladar(propia.color(grupo, rol), grupo, rol, antes, despues);
            if (nuevo != propia.color(grupo, rol)) {
                propia.setColor(grupo, rol, nuevo);
                cambio = true;
            }
        }
    if (cambio)
        w->setPalette(propia);
}

}

void aplicar(const QPalette& p)
{
    const QPalette antes = QApplication::palette();
    QApplication::setPalette(p);
    for (QWidget* w : QApplication::allWidgets()) {
        if (auto* l = qobject_cast<QLabel*>(w); l && l->property("simboloTema").isValid())
            Iconos::redibujar(l);
        if (w->testAttribute(Qt::WA_SetPalette))
            trasladarPropios(w, antes, p);
    }
    // Style sheets take "palette(…)" and the palette of what they style
    // when they are applied.
    for (QWidget* w : QApplication::allWidgets())
        if (!w->styleSheet().isEmpty())
            w->setStyleSheet(w->styleSheet());
}

bool esOscura(const QPalette& p)
{
    return p.color(QPalette::Window).lightness() < p.color(QPalette::WindowText).lightness();
}

void seguirEscritorio()
{
    TemaEscritorio& tema = TemaEscritorio::compartido();
    // The style's own light palette has an accent too pale for white text.
    aplicar(paleta(tema.oscuro()));
    QObject::connect(&tema, &TemaEscritorio::oscuroCambiado, qApp, [](bool oscuro) { aplicar(paleta(oscuro)); });
    tema.vigilar(QDBusConnection::sessionBus());
}

}
