#include "vistas/Estilo.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOption>

void Estilo::drawPrimitive(PrimitiveElement elemento, const QStyleOption* opcion, QPainter* p, const QWidget* w) const
{
    const bool radio = elemento == PE_IndicatorRadioButton;
    if (!radio && elemento != PE_IndicatorCheckBox) {
        QProxyStyle::drawPrimitive(elemento, opcion, p, w);
        return;
    }
    const QPalette& paleta = opcion->palette;
    const bool activo = opcion->state & State_Enabled;
    const bool marcado = opcion->state & (State_On | State_NoChange);
    // The frame as strong as secondary text; the mark on the accent.
    const QColor borde = activo ? paleta.color(QPalette::PlaceholderText)
                                : paleta.color(QPalette::Disabled, QPalette::WindowText);
    const QColor relleno = !marcado ? paleta.color(QPalette::Base)
                           : activo ? paleta.color(QPalette::Highlight)
                                    : paleta.color(QPalette::Disabled, QPalette::WindowText);
    const QColor marca = activo ? paleta.color(QPalette::HighlightedText) : paleta.color(QPalette::Base);

    const qreal lado = std::min(opcion->rect.width(), opcion->rect.height());
    const QRectF caja = QRectF(opcion->rect.x() + (opcion->rect.width() - lado) / 2,
                               opcion->rect.y() + (opcion->rect.height() - lado) / 2, lado, lado)
                            .adjusted(0.75, 0.75, -0.75, -0.75);
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    p->setPen(QPen(marcado ? relleno : borde, 1.5));
    p->setBrush(relleno);
    if (radio)
        p->drawEllipse(caja);
    else
        p->drawRoundedRect(caja, 3, 3);
    if (marcado) {
        p->setPen(Qt::NoPen);
        p->setBrush(marca);
        if (radio) {
            const qreal r = caja.width() * 0.2;
            p->drawEllipse(caja.center(), r, r);
        } else if (opcion->state & State_NoChange) {
            p->drawRect(QRectF(caja.left() + caja.width() * 0.25, caja.center().y() - 1, caja.width() * 0.5, 2));
        } else {
            QPainterPath visto;
            visto.moveTo(caja.left() + caja.width() * 0.25, caja.top() + caja.height() * 0.52);
            visto.lineTo(caja.left() + caja.width() * 0.43, caja.top() + caja.height() * 0.7);
            visto.lineTo(caja.left() + caja.width() * 0.76, caja.top() + caja.height() * 0.32);
            p->setBrush(Qt::NoBrush);
            p->setPen(QPen(marca, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p->drawPath(visto);
        }
    }
    p->restore();
}

void Estilo::instalar()
{
    // Over the style in use: the proxy takes it as its own, so the
    // application does not delete it when the proxy replaces it.
    if (!dynamic_cast<Estilo*>(QApplication::style()))
        QApplication::setStyle(new Estilo(QApplication::style()));
}
