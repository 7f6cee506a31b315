#include "sala/Fondo.h"

#include <QPainter>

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

namespace {

// A glow in the picture's pixels: from its centre out to `inicio` it shows
// its colour at `opacidad`, which then fades linearly to nothing at `radio`,
// as a radial gradient with those two stops does.
struct Brillo {
    float x, y;
    float inicio, radio;
    float opacidad;
    float rojo, verde, azul;
};

Brillo brillo(QPointF unidad, const QColor& tono, double opacidad, double radio, QSize tamano, double escala)
{
    return {float(unidad.x() * tamano.width() * escala),
            float(unidad.y() * tamano.height() * escala),
            float(10 * escala),
            float(radio * escala),
            float(opacidad),
            float(tono.red()),
            float(tono.green()),
            float(tono.blue())};
}

// How much of the glow lies over a pixel `d2` (its squared distance) away.
float cubre(const Brillo& b, float d2)
{
    if (d2 >= b.radio * b.radio)
        return 0;
    const float d = std::sqrt(d2);
    return d <= b.inicio ? b.opacidad : b.opacidad * (b.radio - d) / (b.radio - b.inicio);
}

}

QImage pintar(QSize tamano, const QColor& color, double t, double escala)
{
    // Pixel by pixel, on the calling thread: Qt's painter would spread each
    // glow's fill over its thread pool, waking every thread of it.
    QImage img((QSizeF(tamano) * escala).toSize().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    const QRgb noche = QColor::fromRgbF(0.03f, 0.04f, 0.09f).rgb();
    const Brillo brillos[] = {brillo(centroEstado(t), color, 0.35, radioEstado, tamano, escala),
                              brillo(centroMorado(t), QColor(175, 82, 222), 0.18, 500, tamano, escala)};
    for (int y = 0; y < img.height(); ++y) {
        auto* fila = reinterpret_cast<QRgb*>(img.scanLine(y));
        const float py = float(y) + 0.5f;
        for (int x = 0; x < img.width(); ++x) {
            const float px = float(x) + 0.5f;
            float rojo = float(qRed(noche)), verde = float(qGreen(noche)), azul = float(qBlue(noche));
            // Back to front, each glow over what lies beneath.
            for (const Brillo& b : brillos) {
                const float a = cubre(b, (px - b.x) * (px - b.x) + (py - b.y) * (py - b.y));
                rojo += (b.rojo - rojo) * a;
                verde += (b.verde - verde) * a;
                azul += (b.azul - azul) * a;
            }
            fila[x] = qRgb(int(rojo + 0.5f), int(verde + 0.5f), int(azul + 0.5f));
        }
    }
    return img;
}

QImage escalar(const QImage& imagen, QSize pixeles)
{
    QImage escalada(pixeles, QImage::Format_RGB32);
    QPainter p(&escalada);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // In strips of 64 rows: Qt spreads a fill of more over its thread pool,
    // waking every thread of it for a picture this cheap.
    constexpr int franja = 64;
    for (int y = 0; y < pixeles.height(); y += franja) {
        p.setClipRect(QRect(0, y, pixeles.width(), franja));
        p.drawImage(QRectF(QPointF(), QSizeF(pixeles)), imagen);
    }
    return escalada;
}

}
