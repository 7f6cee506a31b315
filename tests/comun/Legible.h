#pragma once

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QColor>
#include <QComboBox>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QStringList>
#include <QWidget>

#include <algorithm>
#include <cmath>

// What a reader meets on screen: controls cut by the window's edge, and
// how far a text or symbol stands out from what lies under it.
namespace Legible {

// WCAG's relative luminance and contrast ratio.
inline double luminancia(const QColor& c)
{
    const auto canal = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * canal(c.redF()) + 0.7152 * canal(c.greenF()) + 0.0722 * canal(c.blueF());
}

inline double contraste(const QColor& a, const QColor& b)
{
    const double la = luminancia(a), lb = luminancia(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The colour most of `caja` is drawn in: the ground under its text.
inline QColor fondo(const QImage& imagen, const QRect& caja)
{
    QHash<QRgb, int> cuentas;
    const QRect zona = caja & imagen.rect();
    for (int y = zona.top(); y <= zona.bottom(); ++y)
        for (int x = zona.left(); x <= zona.right(); ++x)
            ++cuentas[imagen.pixel(x, y) | 0xff000000];
    QRgb mas = 0;
    int n = -1;
    for (auto it = cuentas.cbegin(); it != cuentas.cend(); ++it)
        if (it.value() > n)
            n = it.value(), mas = it.key();
    return QColor::fromRgb(mas);
}

// The contrast of the pixel of `caja` that stands out most from its ground:
// a glyph's stem is drawn in its full colour, so this is the text's own
// contrast, whatever the edges' antialiasing. The ground is read inside
// the box's edge, where a button's frame would outnumber its gradient.
inline double destaca(const QImage& imagen, const QRect& caja)
{
    const int borde = std::min(3, std::min(caja.width(), caja.height()) / 6);
    const QColor suelo = fondo(imagen, caja.adjusted(borde, borde, -borde, -borde));
    double mejor = 1;
    const QRect zona = caja & imagen.rect();
    for (int y = zona.top(); y <= zona.bottom(); ++y)
        for (int x = zona.left(); x <= zona.right(); ++x)
            mejor = std::max(mejor, contraste(suelo, QColor::fromRgb(imagen.pixel(x, y))));
    return mejor;
}

// The controls and texts under `ventana` that are shown but not whole
// within it: cut by the window's edge or by a part that holds them. What
// lies inside a scroll area counts as whole: it scrolls into view; the
// scroll area itself must be whole.
inline QStringList cortados(QWidget* ventana)
{
    QStringList lista;
    const auto control = [](QWidget* w) {
        return qobject_cast<QAbstractButton*>(w) || qobject_cast<QLabel*>(w) || qobject_cast<QComboBox*>(w)
               || qobject_cast<QLineEdit*>(w) || qobject_cast<QSlider*>(w) || qobject_cast<QAbstractScrollArea*>(w);
    };
    for (QWidget* w : ventana->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(ventana) || !control(w) || w->width() <= 0 || w->height() <= 0 || w->isWindow())
            continue;
        if (auto* l = qobject_cast<QLabel*>(w); l && l->text().isEmpty() && l->pixmap().isNull())
            continue;
        QRect visible = w->rect();
        QWidget* hijo = w;
        for (QWidget* padre = w->parentWidget(); padre; hijo = padre, padre = padre->parentWidget()) {
            visible = QRect(hijo->mapToParent(visible.topLeft()), visible.size()) & padre->rect();
            if (padre == ventana || qobject_cast<QAbstractScrollArea*>(padre->parentWidget()))
                break;
        }
        const bool enDesplazable = [&] {
            for (QWidget* p = w->parentWidget(); p && p != ventana; p = p->parentWidget())
                if (qobject_cast<QAbstractScrollArea*>(p))
                    return true;
            return false;
        }();
        if (visible.size() != w->size() && !enDesplazable)
            lista << QStringLiteral("%1 %2 «%3»: se ve %4x%5 de %6x%7")
                         .arg(QString::fromLatin1(w->metaObject()->className()), w->objectName(),
                              qobject_cast<QAbstractButton*>(w) ? qobject_cast<QAbstractButton*>(w)->text()
                              : qobject_cast<QLabel*>(w)        ? qobject_cast<QLabel*>(w)->text().left(30)
                                                                : QString())
                         .arg(visible.width())
                         .arg(visible.height())
                         .arg(w->width())
                         .arg(w->height());
    }
    return lista;
}

}
