#include "sala/EtiquetaQuieta.h"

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

EtiquetaQuieta::EtiquetaQuieta(const QString& texto, QWidget* parent) : QLabel(texto, parent) {}

void EtiquetaQuieta::cambiar(const QString& texto, std::chrono::milliseconds ahora)
{
    if (texto == text())
        return;
    anterior_ = copia_;
    setText(texto);
    inicio_ = ahora;
    // Unseen, or with less motion asked for, the new text is there at once.
    avance_ = Resorte::seMueve(this) ? 0 : 1;
}

void EtiquetaQuieta::terminar()
{
    avance_ = 1;
    anterior_ = QPixmap();
    update();
}

void EtiquetaQuieta::cuadro(std::chrono::milliseconds ahora)
{
    if (avance_ >= 1)
        return;
    const double segundos = double((ahora - inicio_).count()) / 1000.0;
    avance_ = segundos >= Resorte::asentamiento(Resorte::respuesta, 1, Resorte::umbralUnidad)
                  ? 1
                  : std::clamp(Resorte::fraccion(Resorte::respuesta, segundos), 0.0, 1.0);
    update();
}

std::pair<double, double> EtiquetaQuieta::opacidades(double avance)
{
    const double x = std::clamp(avance, 0.0, 1.0);
    return {std::max(0.0, 1 - 2 * x), std::max(0.0, 2 * x - 1)};
}

void EtiquetaQuieta::paintEvent(QPaintEvent* e)
{
    const double x = opacidad();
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
