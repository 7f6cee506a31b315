#pragma once

#include <QPointer>
#include <QVariantAnimation>

#include <chrono>

class QWidget;

// The one motion of the views: a critically damped spring. It leaves at
// once, slows as it nears its target and never passes it.
namespace Resorte {

// Response in seconds of what the views show, hide or change.
constexpr double respuesta = 0.5;
// Of the full-screen room's colours.
constexpr double respuestaFondo = 1.2;
// A move ends within half a pixel; an opacity or a colour within 1/255.
constexpr double umbralPixel = 0.5;
constexpr double umbralUnidad = 1.0 / 255;
// Soft motion (a glow, a level's ring) is drawn at most once in each such
// span: at 30 frames a second it looks as smooth as at 60, at half the cost.
constexpr std::chrono::milliseconds cuadroSuave{33};

// The fraction of the way covered `t` seconds after the change, leaving
// at `velocidad` (in ways per second; 0 from rest):
// 1 − (1 + (ω − velocidad)·t)·e^(−ωt), with ω = 2π / response.
double fraccion(double periodo, double t, double velocidad = 0);
// Its speed then, in ways per second.
double rapidez(double periodo, double t, double velocidad = 0);
// Seconds until a change of `distancia` is within `umbral` of its target
// and stays there; 0 when it already is.
double asentamiento(double periodo, double distancia, double umbral, double velocidad = 0);
// How far apart two values are, in their own unit: points for sizes,
// points and rectangles, 0 to 1 per channel for colours.
double distancia(const QVariant& desde, const QVariant& hasta);
// Whether a change of `vista` (of no view in particular when null) is worth
// moving: the desktop has not asked for less motion, and the view is on
// screen and drawing, not covered by a room that draws nothing beneath it.
// Otherwise the change lands at once, with no frames for nobody.
bool seMueve(const QWidget* vista);

}

// A QVariantAnimation that moves as the spring does. `ir()` sends it to a
// new target from wherever it is now, mid-way or not, keeping the speed
// of a number that was moving; it ends when it is
// within the threshold, and at once when Resorte::seMueve says no.
class AnimacionResorte : public QVariantAnimation {
public:
    AnimacionResorte(double respuesta, double umbral, QObject* parent = nullptr);

    // The view whose visibility decides whether it moves at all.
    void fijarVista(QWidget* vista) { vista_ = vista; }
    // To `hasta`, moving from the value shown now.
    void ir(const QVariant& hasta);
    // To `valor` at once.
    void fijar(const QVariant& valor);
    // Where it is now, or the value it rests at.
    QVariant actual() const { return actual_; }
    QVariant destino() const { return destino_; }
    // Its speed now, in the value's unit per second; 0 at rest and for
    // values that are not numbers.
    double velocidad() const;

protected:
    QVariant interpolated(const QVariant& desde, const QVariant& hasta, qreal progreso) const override;
    void updateCurrentTime(int ms) override;

private:
    bool quieta() const;

    double respuesta_;
    double umbral_;
    QPointer<QWidget> vista_;
    QVariant actual_;
    QVariant destino_;
    // The speed it left at, in ways per second.
    double salida_ = 0;
};
