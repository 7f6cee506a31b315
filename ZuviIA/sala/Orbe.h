#pragma once

#include "projects/EstadoSala.h"
#include "vistas/Resorte.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QRegion>
#include <QWidget>

class QPainter;

#include <optional>
#include <vector>

// The living orb of the full-screen room: three turning halos and a
// breathing core whose colours and motion follow the dialogue state and
// the capture level. Every motion is a pure function of the time and the
// state. The orb paints whole squares over the room's background, which
// the room hands it, so nothing beneath it is drawn again at each frame.
class Orbe : public QWidget {
    Q_OBJECT

public:
    static constexpr int lado = 260;

    explicit Orbe(QWidget* parent = nullptr);

    static QList<QColor> colores(EstadoSala::Estado estado);
    static double pulso(EstadoSala::Estado estado, double t);
    static double impulso(EstadoSala::Estado estado, float nivel);
    static double respiro(double t);
    // Turn of halo i at time t, in degrees; neighbours turn apart.
    static double giroHalo(int i, double t);
    // How fast halo i turns, in degrees a second.
    static double velocidadHalo(int i) { return 20 + 15 * i; }
    static double escalaHalo(int i, double pulso, double impulso) { return 0.75 + 0.12 * i + pulso + impulso; }
    static double escalaNucleo(double respiro, double impulso, double pulso)
    {
        return 0.55 * respiro + 0.6 * impulso + pulso;
    }
    // The blur at the edge of halo i, in points.
    static double difusoHalo(int i) { return 18 + 8 * i; }
    static constexpr double radioNucleo = 124;
    // How far from the centre the orb reaches at time t, in points.
    static double radioVisible(EstadoSala::Estado estado, float nivel, double t);
    static bool conArco(EstadoSala::Estado estado) { return estado == EstadoSala::Estado::trabajando; }

    // What the orb shows at a moment.
    struct Pose {
        EstadoSala::Estado estado;
        float nivel;
        double t;
    };
    // At most how many shades (of 255) any channel of any pixel moves from
    // one pose to the other: what a frame drawn for `ahora` would change.
    static double paso(const Pose& antes, const Pose& ahora);
    // A step the eye cannot tell on these soft colours: smaller ones wait
    // for the next frame, so the orb is drawn at the rate its motion needs.
    static constexpr double pasoVisible = 1.5;
    // Soft motion (the halos and the core, with no sharp arc) is drawn at
    // most this often, in seconds: a little under the views' soft frame, so
    // a clock ticking at that frame draws at every tick.
    static constexpr double intervaloSuave = 0.9 * double(Resorte::cuadroSuave.count()) / 1000;

    // The widest vector unit frames are composed with, where the processor
    // has it: each gives the same picture as plain sums square by square.
    enum class Vectores { escalar, sse2, avx2 };
    static void limitarVectores(Vectores v);

    void fijar(EstadoSala::Estado estado, float nivel, double t);
    EstadoSala::Estado estado() const { return estado_; }
    float nivel() const { return nivel_; }
    // The room's background beneath the orb, at any resolution; while its
    // colours blend, the picture in the old colour lies over it at
    // `opacidad`.
    void fijarFondo(const QImage& fondo, const QImage& anterior = QImage(), double opacidad = 0);
    void fijarMezcla(double opacidad);

    QSize sizeHint() const override;

signals:
    void tocado();

protected:
    void paintEvent(QPaintEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    // Where a frame is composed: an image and where the orb's top-left
    // pixel lies in it, the whole orb within it.
    struct Lienzo {
        QImage* imagen;
        QPoint origen;
        // What the painter lets the orb draw, in its own pixels.
        QRegion permitido;
        QRgb* fila(int y) const { return reinterpret_cast<QRgb*>(imagen->scanLine(y + origen.y())) + origen.x(); }
    };
    // The painter's own image when the orb can be composed straight into
    // it, pixel for pixel; none otherwise.
    std::optional<Lienzo> lienzoDe(QPainter& p, qreal dpr) const;

    void prepararImagenes();
    void prepararCuadro(qreal dpr);
    void componer(const QRect& pixeles, qreal dpr, const Lienzo& l);
    void componerHalos(const QRect& pixeles, const Lienzo& l);
    void componerNucleo(const QRect& pixeles, qreal dpr, const Lienzo& l);
    void componerArco(const QRect& pixeles, qreal dpr, const Lienzo& l);

    EstadoSala::Estado estado_ = EstadoSala::Estado::inactivo;
    float nivel_ = 0;
    double t_ = 0;
    // The halos' ring of colours by angle, and the core's colours by the
    // square of the distance from the centre, premultiplied, per colour set.
    std::vector<QRgb> anillo_;
    std::vector<QRgb> nucleo_;
    QList<QColor> hechasCon_;
    std::optional<EstadoSala::Estado> hechoPara_;
    // The frame in pixels, and where it is composed when the painter's
    // image will not take it; each of its squares of two by two pixels'
    // distance and angle from the centre; the background beneath, as
    // handed and at one pixel per square.
    QSize pixeles_;
    qreal dprCuadro_ = 0;
    QImage cuadro_;
    std::vector<float> radios_;
    std::vector<quint16> angulos_;
    QImage fondo_;
    QImage anterior_;
    double opacidadAnterior_ = 0;
    QImage fondoCuadro_;
    // Both pictures at one pixel per square, mixed into fondoCuadro_.
    QImage baseCuadro_;
    QImage anteriorCuadro_;
    // How far the frames drawn since the last one asked for reached, in points.
    double radioPintado_ = 0;
    // The pose of the last frame asked for.
    std::optional<Pose> pedido_;
};
