#pragma once

#include <QFont>
#include <QLabel>
#include <QPixmap>

#include <chrono>
#include <tuple>
#include <utility>

// A plain-text label drawn once per text, size and look, then copied: the
// orb beneath it paints its square sixty times a second, and laying the
// text out again each time would cost more than the orb. The old text
// fades out, then the new one in: two texts never lie over each other.
// The fade moves with the room's frames, on the room's clock: a clock of
// its own, a few milliseconds off the room's, would wake the window's
// thread and draw and send the window twice a frame.
class EtiquetaQuieta : public QLabel {
public:
    EtiquetaQuieta(const QString& texto, QWidget* parent);

    // To `texto`, its fade starting at `ahora` on the room's clock.
    void cambiar(const QString& texto, std::chrono::milliseconds ahora);
    // Ends a change at once, on the new text.
    void terminar();
    // A frame of the room at `ahora`: the fade moves on and is drawn there.
    void cuadro(std::chrono::milliseconds ahora);
    // How far the change has come, 0 to 1.
    double opacidad() const { return avance_; }
    // At `avance` of a change, the old text's and the new one's opacity.
    static std::pair<double, double> opacidades(double avance);

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    const QPixmap& copiaAlDia();

    std::chrono::milliseconds inicio_{0};
    double avance_ = 1;
    QPixmap anterior_;
    QPixmap copia_;
    std::tuple<QString, QSize, qreal, QColor, QFont, Qt::Alignment, bool> hecha_;
};
