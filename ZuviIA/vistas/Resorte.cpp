#include "vistas/Resorte.h"

#include "plataforma/MovimientoReducido.h"

#include <QColor>
#include <QLineF>
#include <QRectF>
#include <QSignalBlocker>
#include <QWidget>

#include <cmath>
#include <numbers>

namespace Resorte {

namespace {

double omega(double respuesta)
{
    return 2 * std::numbers::pi / respuesta;
}

// What is left of the way after u = ωt.
double resto(double u)
{
    return (1 + u) * std::exp(-u);
}

}

double fraccion(double respuesta, double t)
{
    if (t <= 0)
        return 0;
    return 1 - resto(omega(respuesta) * t);
}

double asentamiento(double respuesta, double distancia, double umbral)
{
    distancia = std::abs(distancia);
    if (distancia <= umbral || umbral <= 0)
        return 0;
    const double objetivo = umbral / distancia;
    // What is left falls steadily with u: halve the interval.
    double bajo = 0;
    double alto = 1;
    while (resto(alto) > objetivo)
        alto *= 2;
    for (int i = 0; i < 60; ++i) {
        const double medio = (bajo + alto) / 2;
        (resto(medio) > objetivo ? bajo : alto) = medio;
    }
    return alto / omega(respuesta);
}

double distancia(const QVariant& desde, const QVariant& hasta)
{
    switch (hasta.metaType().id()) {
    case QMetaType::QColor: {
        const QColor a = desde.value<QColor>();
        const QColor b = hasta.value<QColor>();
        return std::max({std::abs(a.redF() - b.redF()), std::abs(a.greenF() - b.greenF()),
                         std::abs(a.blueF() - b.blueF()), std::abs(a.alphaF() - b.alphaF())});
    }
    case QMetaType::QPoint:
    case QMetaType::QPointF:
        return QLineF(desde.toPointF(), hasta.toPointF()).length();
    case QMetaType::QRect:
    case QMetaType::QRectF: {
        const QRectF a = desde.toRectF();
        const QRectF b = hasta.toRectF();
        return std::max({std::abs(a.left() - b.left()), std::abs(a.top() - b.top()), std::abs(a.right() - b.right()),
                         std::abs(a.bottom() - b.bottom())});
    }
    default:
        return std::abs(hasta.toDouble() - desde.toDouble());
    }
}

}

AnimacionResorte::AnimacionResorte(double respuesta, double umbral, QObject* parent)
    : QVariantAnimation(parent), respuesta_(respuesta), umbral_(umbral)
{
    connect(this, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { actual_ = v; });
    connect(&MovimientoReducido::compartido(), &MovimientoReducido::reducidoCambiado, this, [this](bool reducido) {
        if (reducido && state() != Stopped)
            fijar(destino_);
    });
}

bool AnimacionResorte::quieta() const
{
    return MovimientoReducido::compartido().reducido() || (vista_ && !vista_->isVisible());
}

void AnimacionResorte::ir(const QVariant& hasta)
{
    if (hasta == destino_ && (state() != Stopped || actual_ == hasta))
        return;
    destino_ = hasta;
    const QVariant desde = actual_;
    const double segundos = desde.isValid() ? Resorte::asentamiento(respuesta_, Resorte::distancia(desde, hasta), umbral_) : 0;
    if (segundos <= 0 || quieta()) {
        fijar(hasta);
        return;
    }
    {
        // Qt would show the old move's time on the new ends meanwhile.
        const QSignalBlocker callada(this);
        stop();
        setStartValue(desde);
        setEndValue(hasta);
        setDuration(std::max(1, int(std::ceil(segundos * 1000))));
        setCurrentTime(0);
    }
    start();
}

void AnimacionResorte::fijar(const QVariant& valor)
{
    stop();
    destino_ = valor;
    if (actual_ == valor)
        return;
    actual_ = valor;
    emit valueChanged(valor);
}

QVariant AnimacionResorte::interpolated(const QVariant& desde, const QVariant& hasta, qreal progreso) const
{
    if (progreso >= 1)
        return hasta;
    const double x = Resorte::fraccion(respuesta_, progreso * duration() / 1000.0);
    return QVariantAnimation::interpolated(desde, hasta, x);
}

void AnimacionResorte::updateCurrentTime(int ms)
{
    // Hidden mid-way, or the desktop asked for less motion: it is there.
    if (state() == Running && ms < duration() && quieta()) {
        fijar(destino_);
        return;
    }
    QVariantAnimation::updateCurrentTime(ms);
}
