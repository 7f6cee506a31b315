#include "app/EtiquetaQuieta.h"

#include "vistas/Resorte.h"

#include <QPaintEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

#include <algorithm>

namespace {

void pintarCopia(QPainter& p, const QPixmap& copia, const QRect& zona)
{
    const qreal dpr = copia.devicePixelRatio();
    p.drawPixmap(zona, copia, QRectF(QPointF(zona.topLeft()) * dpr, QSizeF(zona.size()) * dpr));
}

}

EtiquetaQuieta::EtiquetaQuieta(const QString& texto, QWidget* parent)
    : QLabel(texto, parent), fundido_(new AnimacionResorte(Resorte::respuesta, Resorte::umbralUnidad, this))
{
    fundido_->fijarVista(this);
    fundido_->fijar(1.0);
    connect(fundido_, &QVariantAnimation::valueChanged, this, [this] {
        if (!conCuadros_)
            update();
    });
}

void EtiquetaQuieta::cambiar(const QString& texto)
{
    if (texto == text())
        return;
    anterior_ = copia_;
    setText(texto);
    fundido_->fijar(0.0);
    fundido_->ir(1.0);
}

void EtiquetaQuieta::terminar()
{
    fundido_->fijar(1.0);
    anterior_ = QPixmap();
    update();
}

void EtiquetaQuieta::cuadro()
{
    if (opacidad() != pintada_)
        update();
}

std::pair<double, double> EtiquetaQuieta::opacidades(double avance)
{
    const double x = std::clamp(avance, 0.0, 1.0);
    return {std::max(0.0, 1 - 2 * x), std::max(0.0, 2 * x - 1)};
}

double EtiquetaQuieta::opacidad() const { return fundido_->actual().toDouble(); }

void EtiquetaQuieta::paintEvent(QPaintEvent* e)
{
    const double x = opacidad();
    pintada_ = x;
    QPainter p(this);
    if (x >= 1)
        anterior_ = QPixmap();
    const auto [vieja, nueva] = opacidades(x);
    if (!anterior_.isNull() && anterior_.size() == copia_.size()) {
        if (vieja > 0) {
            p.setOpacity(vieja);
            pintarCopia(p, anterior_, e->rect());
        }
    }
    if (nueva > 0 || anterior_.isNull()) {
        p.setOpacity(anterior_.isNull() ? x : nueva);
        pintarCopia(p, copiaAlDia(), e->rect());
    }
}

const QPixmap& EtiquetaQuieta::copiaAlDia()
{
    const qreal dpr = devicePixelRatioF();
    auto clave = std::tuple(text(), size(), dpr, palette().color(foregroundRole()), font(), alignment(), wordWrap());
    if (copia_.isNull() || clave != hecha_) {
        hecha_ = std::move(clave);
        copia_ = QPixmap(size() * dpr);
        copia_.setDevicePixelRatio(dpr);
        copia_.fill(Qt::transparent);
        QPainter p(&copia_);
        p.setFont(font());
        QStyleOption opcion;
        opcion.initFrom(this);
        // As QLabel lays plain text out.
        int banderas = int(QStyle::visualAlignment(layoutDirection(), alignment())) | Qt::TextForceLeftToRight;
        if (wordWrap())
            banderas |= Qt::TextWordWrap;
        style()->drawItemText(&p, contentsRect(), banderas, opcion.palette, isEnabled(), text(), foregroundRole());
    }
    return copia_;
}
