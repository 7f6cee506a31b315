#include "vistas/Paleta.h"

#include <QColor>
#include <QPalette>
#include <QWidget>

namespace Paleta {

void colorear(QWidget* w, const QColor& color)
{
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, color);
    p.setColor(QPalette::Text, color);
    w->setPalette(p);
}

void segmentos(QWidget* picker)
{
    picker->setStyleSheet(
        QStringLiteral("QToolButton, QPushButton { border: 1px solid palette(mid); background: palette(window); "
                       "color: palette(window-text); padding: 4px 12px; }"
                       "QToolButton:checked, QPushButton:checked { background: palette(highlight); "
                       "color: palette(highlighted-text); border-color: palette(highlight); }"));
}

}
