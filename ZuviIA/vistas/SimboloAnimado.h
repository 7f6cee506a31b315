#pragma once

#include <QIcon>
#include <QWidget>

class QVariantAnimation;

// A symbol that moves: the variable-colour effect lights the symbol's
// parts one after another, from the leading side, over and over; the
// pulse dims it once and brings it back. It moves only while on screen,
// and not at all when the desktop asked for less motion.
class SimboloAnimado : public QWidget {
    Q_OBJECT

public:
    enum class Efecto { colorVariable, pulso };

    SimboloAnimado(const QString& simbolo, int lado, Efecto efecto, QWidget* parent = nullptr);

    void setSimbolo(const QString& simbolo);
    // Drawn in `color`; an invalid colour leaves the palette's.
    void setColor(const QColor& color);
    QString simbolo() const { return simbolo_; }
    bool animando() const;
    // Where the effect is, 0 to 1 along one round.
    double fase() const;

    // The opacity of the part at `posicion` (0 leading, 1 trailing) when the
    // light is at `fase` of its round: lit parts whole, the rest dimmed.
    static double luz(double posicion, double fase);
    // The symbol's opacity `fase` of the way through the pulse.
    static double pulso(double fase);

protected:
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    void empezar();

    QString simbolo_;
    int lado_;
    Efecto efecto_;
    QIcon icono_;
    QColor color_;
    QVariantAnimation* animacion_;
    bool pulsado_ = false;
};
