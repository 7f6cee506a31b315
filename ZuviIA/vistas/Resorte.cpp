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

double omega(double respuesta) { return 2 * std::numbers::pi / respuesta; }

// What is left of the way after u = ωt, having left at `b` = 1 − speed / ω:
// (1 + b·u)·e^(−u).
double resto(double u, double b) { return (1 + b * u) * std::exp(-u); }

double inclinacion(double respuesta, double velocidad) { return 1 - velocidad / omega(respuesta); }

// Where |resto| falls to `objetivo` between `bajo`, above it, and `alto`,
// within it, where it only falls: halve the interval.
double biseccion(double bajo, double alto, double b, double objetivo)
{
    for (int i = 0; i < 60; ++i) {
        const double medio = (bajo + alto) / 2;
        (std::abs(resto(medio, b)) > objetivo ? bajo : alto) = medio;
    }
    return alto;
}

}

double fraccion(double periodo, double t, double velocidad)
{
    if (t <= 0)
        return 0;
    return 1 - resto(omega(periodo) * t, inclinacion(periodo, velocidad));
}

double rapidez(double periodo, double t, double velocidad)
{
    const double w = omega(periodo);
    if (t <= 0)
        return velocidad;
    // The derivative of the fraction: (v + ω(ω − v)t)·e^(−ωt).
    return (velocidad + w * (w - velocidad) * t) * std::exp(-w * t);
}

double asentamiento(double periodo, double distancia, double umbral, double velocidad)
{
    distancia = std::abs(distancia);
    if (distancia <= umbral || umbral <= 0)
        return 0;
    const double objetivo = umbral / distancia;
    const double b = inclinacion(periodo, velocidad);
    // Past its one turn (going on away before coming back, or passing the
    // target and coming back), what is left only falls.
    const double vuelta = b > 1 || b < 0 ? 1 - 1 / b : 0;
    if (std::abs(resto(vuelta, b)) <= objetivo)
        // Fast enough to pass the target, it is within the threshold
        // before it gets there, and never that far again.
        return biseccion(0, -1 / b, b, objetivo) / omega(periodo);
    double alto = std::max(1.0, 2 * vuelta);
    while (std::abs(resto(alto, b)) > objetivo)
        alto *= 2;
    return biseccion(vuelta, alto, b, objetivo) / omega(periodo);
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

namespace {

bool numero(const QVariant& v)
{
    switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Float:
    case QMetaType::Double:
        return true;
    default:
        return false;
    }
}

}

bool Resorte::seMueve(const QWidget* vista)
{
    return !MovimientoReducido::compartido().reducido() && (!vista || (vista->isVisible() && vista->updatesEnabled()));
}

bool AnimacionResorte::quieta() const { return !Resorte::seMueve(vista_); }

void AnimacionResorte::ir(const QVariant& hasta)
{
    if (hasta == destino_ && (state() != Stopped || actual_ == hasta))
        return;
    destino_ = hasta;
    const QVariant desde = actual_;
    // A number on its way keeps its speed: the new move leaves at the
    // speed the old one had, in ways of the new one per second.
    const double camino = numero(desde) && numero(hasta) ? hasta.toDouble() - desde.toDouble() : 0;
    const double ahora = velocidad();
    salida_ = camino != 0 ? ahora / camino : 0;
    const double segundos = desde.isValid()
                                ? Resorte::asentamiento(respuesta_, Resorte::distancia(desde, hasta), umbral_, salida_)
                                : 0;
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

double AnimacionResorte::velocidad() const
{
    if (state() == Stopped || !numero(startValue()) || !numero(endValue()))
        return 0;
    return (endValue().toDouble() - startValue().toDouble())
           * Resorte::rapidez(respuesta_, currentTime() / 1000.0, salida_);
}

QVariant AnimacionResorte::interpolated(const QVariant& desde, const QVariant& hasta, qreal progreso) const
{
    if (progreso >= 1)
        return hasta;
    const double x = Resorte::fraccion(respuesta_, progreso * duration() / 1000.0, salida_);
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
