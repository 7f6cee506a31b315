#include "sala/TarjetaSala.h"

#include <QPaintEvent>
#include <QPainter>

void TarjetaSala::paintEvent(QPaintEvent* e)
{
    const qreal dpr = devicePixelRatioF();
    if (copia_.size() != size() * dpr || copia_.devicePixelRatio() != dpr) {
        copia_ = QPixmap(size() * dpr);
        copia_.setDevicePixelRatio(dpr);
        copia_.fill(Qt::transparent);
        QPainter p(&copia_);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, 18));
        p.drawRoundedRect(QRectF(rect()), 16, 16);
    }
    // Clipped to one rectangle at a time, Qt copies the picture straight.
    QPainter p(this);
    for (const QRect& zona : e->region()) {
        p.setClipRect(zona);
        p.drawPixmap(QPointF(0, 0), copia_);
    }
}
