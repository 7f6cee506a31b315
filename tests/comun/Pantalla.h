#pragma once

#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <QRect>
#include <QScreen>

#include <utility>

// What the X display shows, as another program on it sees it.
namespace Pantalla {

inline QImage captura() { return QGuiApplication::primaryScreen()->grabWindow(0).toImage(); }

// The pixels of `imagen` in `color`, and the box around them.
inline std::pair<int, QRect> buscar(const QImage& imagen, const QColor& color)
{
    int n = 0;
    QRect caja;
    for (int y = 0; y < imagen.height(); ++y)
        for (int x = 0; x < imagen.width(); ++x)
            if (imagen.pixelColor(x, y).rgb() == color.rgb()) {
                ++n;
                caja |= QRect(x, y, 1, 1);
            }
    return {n, caja};
}

}
