#include "vistas/SimboloAnimado.h"

#include "plataforma/MovimientoReducido.h"
#include "vistas/Iconos.h"

#include <QPainter>
#include <QVariantAnimation>

#include <cmath>

namespace {

// One round of the variable colour, and the pulse.
constexpr int rondaColor = 1600;
constexpr int duracionPulso = 900;
// The parts the light is not on.
constexpr double tenue = 0.35;
// The strips the symbol is lit by.
constexpr int franjas = 12;
// How deep the pulse dims the symbol.
constexpr double fondoPulso = 0.45;

}

SimboloAnimado::SimboloAnimado(const QString& simbolo, int lado, Efecto efecto, QWidget* parent)
    : QWidget(parent), lado_(lado), efecto_(efecto), animacion_(new QVariantAnimation(this))
{
    setFixedSize(lado, lado);
    setSimbolo(simbolo);
    animacion_->setStartValue(0.0);
    animacion_->setEndValue(1.0);
    animacion_->setDuration(efecto == Efecto::colorVariable ? rondaColor : duracionPulso);
    animacion_->setLoopCount(efecto == Efecto::colorVariable ? -1 : 1);
    connect(animacion_, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    connect(animacion_, &QVariantAnimation::finished, this, qOverload<>(&QWidget::update));
    connect(&MovimientoReducido::compartido(), &MovimientoReducido::reducidoCambiado, this, [this](bool reducido) {
        if (reducido)
            animacion_->stop();
        else if (isVisible())
            empezar();
        update();
    });
}

void SimboloAnimado::setSimbolo(const QString& simbolo)
{
    simbolo_ = simbolo;
    setProperty("simbolo", simbolo);
    icono_ = Iconos::icono(simbolo);
    update();
}

void SimboloAnimado::setColor(const QColor& color)
{
    if (color == color_)
        return;
    color_ = color;
    update();
}

bool SimboloAnimado::animando() const { return animacion_->state() == QAbstractAnimation::Running; }

double SimboloAnimado::fase() const { return animando() ? animacion_->currentValue().toDouble() : 0; }

double SimboloAnimado::luz(double posicion, double fase)
{
    // The light comes in from the leading side, covers the symbol part
    // by part, and leaves it dim for the last fifth of the round.
    const double frente = fase / 0.8;
    return posicion <= frente && frente <= 1 ? 1 : tenue;
}

double SimboloAnimado::pulso(double fase)
{
    fase = std::clamp(fase, 0.0, 1.0);
    return 1 - (1 - fondoPulso) * std::sin(M_PI * fase);
}

void SimboloAnimado::empezar()
{
    if (MovimientoReducido::compartido().reducido())
        return;
    if (efecto_ == Efecto::pulso) {
        // Once per showing of its view, not at every repaint.
        if (pulsado_)
            return;
        pulsado_ = true;
    }
    animacion_->start();
}

void SimboloAnimado::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    empezar();
}

void SimboloAnimado::hideEvent(QHideEvent* e)
{
    QWidget::hideEvent(e);
    animacion_->stop();
}

void SimboloAnimado::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QPixmap imagen = color_.isValid()
                               ? Iconos::pintado(simbolo_, QSize(lado_, lado_), color_, devicePixelRatioF())
                               : icono_.pixmap(QSize(lado_, lado_), devicePixelRatioF());
    if (!animando()) {
        p.drawPixmap(rect(), imagen);
        return;
    }
    const double f = fase();
    if (efecto_ == Efecto::pulso) {
        p.setOpacity(pulso(f));
        p.drawPixmap(rect(), imagen);
        return;
    }
    // Strip by strip, leading to trailing, each at its own light.
    const bool izquierda = layoutDirection() == Qt::LeftToRight;
    const double escala = imagen.width() / double(lado_);
    for (int i = 0; i < franjas; ++i) {
        // Whole pixels, so that neighbouring strips neither gap nor overlap.
        const int desde = int(std::lround(double(i) * imagen.width() / franjas));
        const int hasta = int(std::lround(double(i + 1) * imagen.width() / franjas));
        const double posicion = (i + 0.5) / franjas;
        p.setOpacity(luz(izquierda ? posicion : 1 - posicion, f));
        p.drawPixmap(QRectF(desde / escala, 0, (hasta - desde) / escala, lado_), imagen,
                     QRectF(desde, 0, hasta - desde, imagen.height()));
    }
}
