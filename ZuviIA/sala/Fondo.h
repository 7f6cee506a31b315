#pragma once

#include "projects/EstadoSala.h"

#include <QColor>
#include <QImage>
#include <QPointF>

// The full-screen room's background: a dark night with two slow glows,
// one in the state's colour. A pure function of the size, state and time.
namespace Fondo {

QColor colorEstado(EstadoSala::Estado estado);
// How far the state's glow reaches from its centre, in points.
constexpr double radioEstado = 650;
// The glows' centres as unit points of the view.
QPointF centroEstado(double t);
QPointF centroMorado(double t);

// At `escala` of the size in points: the glows are smooth, so a smaller
// picture scaled up looks the same and costs far less.
// `color` is the state's colour, or a blend on its way to it.
QImage pintar(QSize tamano, const QColor& color, double t, double escala = 1);
// `imagen` smoothly scaled to `pixeles`, on the calling thread.
QImage escalar(const QImage& imagen, QSize pixeles);
// The colour `fraccion` of the way from `desde` to `hasta`, channel by channel.
QColor mezcla(const QColor& desde, const QColor& hasta, double fraccion);

}
