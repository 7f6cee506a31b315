#include "sala/TransicionSala.h"

#include "sala/EtiquetaQuieta.h"
#include "vistas/Resorte.h"

#include <QGraphicsEffect>
#include <QLabel>
#include <QPainter>
#include <QWidget>

#include <utility>

namespace {

constexpr double escalaFuera = 1.02;

// Draws the room as it is, scaled about its centre and faded.
class EfectoSala : public QGraphicsEffect {
public:
    using QGraphicsEffect::QGraphicsEffect;

    void fijar(double presencia)
    {
        presencia_ = presencia;
        update();
    }

    // Keeps drawing the room as it is now, or as `imagen` shows it.
    void detener(bool quieta, const QPixmap& imagen = {})
    {
        quieta_ = quieta;
        fija_ = imagen;
        origenFijo_ = QPoint();
    }

protected:
    void draw(QPainter* p) override
    {
        QPoint origen;
        if (!quieta_ || fija_.isNull()) {
            fija_ = sourcePixmap(Qt::LogicalCoordinates, &origen, QGraphicsEffect::NoPad);
            origenFijo_ = origen;
        }
        const QPixmap& imagen = fija_;
        const QRectF zona(origenFijo_, imagen.deviceIndependentSize());
        const double escala = escalaFuera - (escalaFuera - 1) * presencia_;
        p->save();
        p->setOpacity(p->opacity() * presencia_);
        p->setRenderHint(QPainter::SmoothPixmapTransform);
        p->translate(zona.center());
        p->scale(escala, escala);
        p->translate(-zona.center());
        p->drawPixmap(zona.topLeft(), imagen);
        p->restore();
    }

private:
    double presencia_ = 1;
    bool quieta_ = false;
    QPixmap fija_;
    QPoint origenFijo_;
};

}

TransicionSala::TransicionSala(QWidget* sala)
    : QObject(sala), sala_(sala), animacion_(new AnimacionResorte(Resorte::respuesta, Resorte::umbralUnidad, this))
{
    animacion_->fijar(sala->isVisible() ? 1.0 : 0.0);
    connect(animacion_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { seguir(v.toDouble()); });
}

void TransicionSala::entrar()
{
    if (!sala_)
        return;
    if (!sala_->isVisible())
        animacion_->fijar(0.0);
    saliendo_ = false;
    quieta_ = QPixmap();
    if (auto* efecto = dynamic_cast<EfectoSala*>(sala_->graphicsEffect()))
        efecto->detener(false);
    // Faded out before it first shows.
    animacion_->ir(1.0);
    seguir(animacion_->actual().toDouble());
    sala_->show();
}

void TransicionSala::salir()
{
    if (!sala_ || !sala_->isVisible())
        return;
    saliendo_ = true;
    if (auto* efecto = dynamic_cast<EfectoSala*>(sala_->graphicsEffect())) {
        // Still coming in: a title halfway into another would stay so in
        // the still picture.
        for (QLabel* l : sala_->findChildren<QLabel*>())
            if (auto* e = dynamic_cast<EtiquetaQuieta*>(l))
                e->terminar();
        efecto->detener(true);
    } else {
        // At rest: the room fades as it was at this moment, not as the
        // state that ends it (back to listening) would redraw it.
        quieta_ = sala_->grab();
    }
    // The room on its way out is shown, so it moves even when its window
    // is what is being hidden.
    animacion_->ir(0.0);
    // Already out (left before it began to come in): no move will hide it.
    if (!enCurso())
        seguir(presencia());
}

bool TransicionSala::enCurso() const { return animacion_->state() != QAbstractAnimation::Stopped; }

double TransicionSala::presencia() const { return animacion_->actual().toDouble(); }

void TransicionSala::seguir(double presencia)
{
    if (!sala_)
        return;
    const bool fuera = presencia <= 0 && animacion_->destino().toDouble() <= 0;
    auto* efecto = dynamic_cast<EfectoSala*>(sala_->graphicsEffect());
    if (presencia >= 1 || fuera) {
        // At rest the room draws straight onto the window.
        if (efecto) {
            sala_->setGraphicsEffect(nullptr);
            for (QWidget* w : std::exchange(opacas_, {}))
                if (w)
                    w->setAttribute(Qt::WA_OpaquePaintEvent, true);
        }
        if (fuera)
            sala_->hide();
        else if (animacion_->destino().toDouble() >= 1)
            emit dentro();
        return;
    }
    if (!efecto) {
        // A part that paints itself whole would be drawn past the effect,
        // whole: while faded, each part lets what is beneath show.
        QList<QWidget*> partes = sala_->findChildren<QWidget*>();
        partes << sala_.data();
        for (QWidget* w : partes)
            if (w->testAttribute(Qt::WA_OpaquePaintEvent)) {
                w->setAttribute(Qt::WA_OpaquePaintEvent, false);
                opacas_ << w;
            }
        efecto = new EfectoSala(sala_);
        efecto->detener(saliendo_, saliendo_ ? std::exchange(quieta_, {}) : QPixmap());
        sala_->setGraphicsEffect(efecto);
    }
    efecto->fijar(presencia);
}
