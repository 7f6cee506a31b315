#pragma once

#include <QFont>
#include <QLabel>
#include <QPixmap>

#include <tuple>
#include <utility>

class AnimacionResorte;

// A plain-text label drawn once per text, size and look, then copied: the
// orb beneath it paints its square sixty times a second, and laying the
// text out again each time would cost more than the orb. The old text
// fades out, then the new one in: two texts never lie over each other.
class EtiquetaQuieta : public QLabel {
public:
    EtiquetaQuieta(const QString& texto, QWidget* parent);

    void cambiar(const QString& texto);
    // Ends a change at once, on the new text.
    void terminar();
    // In a view that draws frames of its own, the fade is drawn at those
    // frames, through cuadro(), rather than at the fade's own ticks: two
    // clocks a few milliseconds apart would draw and send the window
    // twice a frame.
    void seguirCuadros() { conCuadros_ = true; }
    // A frame of that view: draws again what the fade has moved since.
    void cuadro();
    // How far the change has come, 0 to 1.
    double opacidad() const;
    // At `avance` of a change, the old text's and the new one's opacity.
    static std::pair<double, double> opacidades(double avance);

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    const QPixmap& copiaAlDia();

    AnimacionResorte* fundido_;
    bool conCuadros_ = false;
    double pintada_ = -1;
    QPixmap anterior_;
    QPixmap copia_;
    std::tuple<QString, QSize, qreal, QColor, QFont, Qt::Alignment, bool> hecha_;
};
