#include "vistas/IndicadorActividad.h"

#include "vistas/Fundido.h"
#include "vistas/Resorte.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVariantAnimation>

namespace {

// A small arc turning once a second.
class Rueda : public QWidget {
public:
    explicit Rueda(QWidget* parent) : QWidget(parent), giro_(new QVariantAnimation(this))
    {
        setFixedSize(14, 14);
        giro_->setStartValue(0);
        giro_->setEndValue(360);
        giro_->setDuration(1000);
        giro_->setLoopCount(-1);
        connect(giro_, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    }

    bool girando() const { return giro_->state() == QAbstractAnimation::Running; }

protected:
    // Turns only while on screen: a hidden spinner would wake the window
    // every frame for nothing.
    void showEvent(QShowEvent*) override { giro_->start(); }
    void hideEvent(QHideEvent*) override { giro_->stop(); }

    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPen pluma(palette().color(QPalette::PlaceholderText), 2);
        pluma.setCapStyle(Qt::RoundCap);
        p.setPen(pluma);
        p.drawArc(QRectF(rect()).adjusted(2, 2, -2, -2), -giro_->currentValue().toInt() * 16, 270 * 16);
    }

private:
    QVariantAnimation* giro_;
};

}

IndicadorActividad::IndicadorActividad(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("indicadorActividad"));
    auto* fila = new QHBoxLayout(this);
    fila->setContentsMargins(0, 0, 0, 0);
    fila->setSpacing(8);
    rueda_ = new Rueda(this);
    fila->addWidget(rueda_);
    texto_ = new QLabel(this);
    texto_->setObjectName(QStringLiteral("textoActividad"));
    texto_->setTextFormat(Qt::PlainText);
    texto_->setForegroundRole(QPalette::PlaceholderText);
    fila->addWidget(texto_);
    fila->addStretch(1);

    fundido_ = new AnimacionResorte(Resorte::respuesta, Resorte::umbralUnidad, this);
    fundido_->fijarVista(texto_);
    fundido_->fijar(1.0);
    connect(fundido_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        const double x = v.toDouble();
        // Whole, the phrase draws straight, with no effect in the way.
        if (x >= 1) {
            texto_->setGraphicsEffect(nullptr);
            return;
        }
        auto* opacidad = qobject_cast<QGraphicsOpacityEffect*>(texto_->graphicsEffect());
        if (!opacidad) {
            opacidad = new QGraphicsOpacityEffect(texto_);
            texto_->setGraphicsEffect(opacidad);
        }
        opacidad->setOpacity(x);
    });
}

void IndicadorActividad::setTexto(const QString& texto)
{
    if (texto_->text() == texto)
        return;
    // The old phrase fades out as the new one fades in.
    Fundido::cruzar(texto_);
    texto_->setText(texto);
    fundido_->fijar(0.0);
    fundido_->ir(1.0);
}

double IndicadorActividad::opacidadTexto() const { return fundido_->actual().toDouble(); }

bool IndicadorActividad::girando() const { return static_cast<const Rueda*>(rueda_)->girando(); }

QString IndicadorActividad::texto() const { return texto_->text(); }
