#include "app/Fondo.h"

#include <QPainter>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>

namespace Fondo {

QColor colorEstado(EstadoSala::Estado estado)
{
    switch (estado) {
    case EstadoSala::Estado::hablando:
        return QColor(50, 173, 230);
    case EstadoSala::Estado::trabajando:
        return QColor(255, 149, 0);
    default:
        return QColor(0, 122, 255);
    }
}

QPointF centroEstado(double t) { return {0.5 + 0.15 * std::sin(t / 7), 0.45 + 0.1 * std::cos(t / 9)}; }

QPointF centroMorado(double t) { return {0.2 + 0.1 * std::cos(t / 11), 0.8}; }

QColor mezcla(const QColor& desde, const QColor& hasta, double fraccion)
{
    const auto canal = [fraccion](float a, float b) { return float(a + (b - a) * std::clamp(fraccion, 0.0, 1.0)); };
    return QColor::fromRgbF(canal(desde.redF(), hasta.redF()), canal(desde.greenF(), hasta.greenF()),
                            canal(desde.blueF(), hasta.blueF()), canal(desde.alphaF(), hasta.alphaF()));
}

QImage pintar(QSize tamano, const QColor& color, double t, double escala)
{
    QImage img((QSizeF(tamano) * escala).toSize().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    img.fill(QColor::fromRgbF(0.03f, 0.04f, 0.09f));
    QPainter p(&img);
    p.setPen(Qt::NoPen);
    p.scale(escala, escala);
    auto brillo = [&](QPointF unidad, QColor tono, double opacidad, double radio) {
        const QPointF centro(unidad.x() * tamano.width(), unidad.y() * tamano.height());
        QRadialGradient g(centro, radio);
        tono.setAlphaF(float(opacidad));
        g.setColorAt(10 / radio, tono);
        tono.setAlphaF(0);
        g.setColorAt(1, tono);
        p.setBrush(g);
        p.drawEllipse(centro, radio, radio);
    };
    brillo(centroEstado(t), color, 0.35, radioEstado);
    brillo(centroMorado(t), QColor(175, 82, 222), 0.18, 500);
    return img;
}

}
