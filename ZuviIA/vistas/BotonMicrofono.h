#pragma once

#include "vistas/Entorno.h"
#include "projects/EstadoSala.h"

#include <QAbstractButton>
#include <QColor>
#include <QHash>
#include <QImage>
#include <QPixmap>
#include <QRegion>

#include <chrono>
#include <optional>

class AnimacionResorte;
class QVariantAnimation;

// The round microphone button. Continuous: starts, interrupts and pauses
// projects mode in the window. Dictation: push-to-talk of the assistant.
// While listening, a soft ring swells with the microphone level.
class BotonMicrofono : public QAbstractButton {
    Q_OBJECT

public:
    BotonMicrofono(const Entorno& entorno, int tamano, bool continuo, QWidget* parent = nullptr);

    enum class Accion { interrumpir, pausar, activar, detenerDictado, iniciarDictado };
    // What a press does.
    static Accion decision(bool continuo, bool activo, EstadoSala::Estado estado, bool dictando);
    // The listening flag: the room in continuous mode, dictation otherwise.
    static bool escuchando(bool continuo, bool activo, bool dictando) { return continuo ? activo : dictando; }
    static QString simbolo(bool continuo, bool escuchando);
    static QString ayuda(bool continuo, bool escuchando);
    static QString etiqueta(bool escuchando);
    static QColor color(bool continuo, bool escuchando);
    // The ring's diameter over the button's; none while not listening.
    static std::optional<double> escalaAnillo(bool escuchando, float nivel);
    // What the ring's edge covers moving from radius `desde` to `hasta`
    // (points, either order) around `centro`: a stack of bands with the
    // hole the smaller circle leaves, a pixel wider on each side.
    static QRegion franjaAnillo(QPointF centro, double desde, double hasta);

    int tamano() const { return tamano_; }
    bool continuo() const { return continuo_; }
    bool escuchandoAhora() const;
    float nivel() const;
    // The level the ring shows now, easing to nivel().
    double nivelMostrado() const;
    // How far the new symbol has replaced the old one, 0 to 1.
    double reemplazo() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* e) override;
    bool hitButton(const QPoint& pos) const override;

private:
    void pulsar();
    void seguir();
    // The ring's radius shown now, in points; 0 without a ring.
    double radioAnillo() const;
    void moverAnillo();
    void prepararDisco(const QColor& principal, qreal dpr);
    void componer(const QRect& pixeles, qreal dpr);
    QPixmap simboloPintado(const QString& nombre, int lado, qreal dpr);

    Entorno entorno_;
    int tamano_;
    bool continuo_;
    QVariantAnimation* anillo_;
    AnimacionResorte* cambio_;
    QString simboloAnterior_;
    QString simboloActual_;
    // Listening as last told by the tooltip, the accessible name and the symbol's property.
    std::optional<bool> escuchaDicha_;
    // The shadow and the disc, drawn once per colour and pixel ratio; the
    // button's pixels, composed from it and the ring where they change.
    QImage disco_;
    QColor colorDisco_;
    QImage cuadro_;
    // The ring's radius last asked to be drawn, in points: the one every
    // paint shows, and when it was asked for.
    double radioPedido_ = 0;
    std::chrono::milliseconds pedidoEn_ = std::chrono::milliseconds::min();
    // Each symbol as last drawn, with the side, pixel ratio and icon theme
    // it was drawn for: a paint reaching the symbol need not draw it again.
    struct Simbolo {
        QPixmap pixmap;
        int lado = 0;
        qreal dpr = 0;
        QString tema;
    };
    QHash<QString, Simbolo> simbolos_;
};
