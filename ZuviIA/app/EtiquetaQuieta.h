#pragma once

#include <QFont>
#include <QLabel>
#include <QPixmap>

#include <tuple>

class AnimacionResorte;

// A plain-text label drawn once per text, size and look, then copied: the
// orb beneath it paints its square sixty times a second, and laying the
// text out again each time would cost more than the orb. A new text fades
// in as the old one fades out.
class EtiquetaQuieta : public QLabel {
public:
    EtiquetaQuieta(const QString& texto, QWidget* parent);

    void cambiar(const QString& texto);
    // How far the new text has come in, 0 to 1.
    double opacidad() const;

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    const QPixmap& copiaAlDia();

    AnimacionResorte* fundido_;
    QPixmap anterior_;
    QPixmap copia_;
    std::tuple<QString, QSize, qreal, QColor, QFont, Qt::Alignment, bool> hecha_;
};
