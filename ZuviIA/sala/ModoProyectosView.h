#pragma once

#include "vistas/Entorno.h"
#include "core/Modelos.h"
#include "plataforma/Reloj.h"
#include "projects/EstadoSala.h"

#include <QColor>
#include <QImage>
#include <QWidget>

#include <optional>
#include <vector>

class EtiquetaQuieta;
class Orbe;
class QLabel;
class QPushButton;
class QScrollArea;

// The full-screen room over the main window's content: the living orb,
// what the room is doing, the last answer, and a footer with the
// microphone, the agent, notices, the spoken commands and "Salir". It
// animates and updates its texts only while shown.
class ModoProyectosView : public QWidget {
    Q_OBJECT

public:
    ModoProyectosView(const Entorno& entorno, QWidget* parent = nullptr);

    // Without audio from the microphone the room never says it listens.
    static QString titulo(EstadoSala::Estado estado, const QString& transcripcion,
                          const std::optional<QString>& actividad, const std::optional<QString>& persona,
                          bool sinMicrofono = false);
    static QString subtitulo(const std::optional<QString>& aviso, bool salidaEnSilencio, const QString& transcripcion,
                             const QString& ultimaFrase);
    static std::optional<QString> ultimaRespuesta(const std::optional<Conversacion>& actual);
    static QString pista(bool modoGrupo);
    // The footer's white, over the room's background: readable (4.5:1) where
    // the background is brightest.
    static constexpr double opacidadPista = 0.7;
    // Seconds since 2001-01-01 00:00:00 UTC: the time every motion follows.
    static double segundos(const QDateTime& momento);

    QLabel* tituloEtiqueta() const { return titulo_; }
    QLabel* subtituloEtiqueta() const { return subtitulo_; }
    QLabel* respuesta() const { return respuesta_; }
    QWidget* tarjeta() const;
    QLabel* persona() const { return persona_; }
    QLabel* pistaEtiqueta() const { return pista_; }
    QLabel* microfono() const { return microfono_; }
    QLabel* agente() const { return agente_; }
    QWidget* musica() const { return musica_; }
    QWidget* tocarOrbe() const { return tocar_; }
    QPushButton* salir() const { return salir_; }
    Orbe* orbe() const { return orbe_; }
    bool animando() const { return cuadro_.pendiente(); }
    // The state's colour the background shows now: on a change of state it
    // blends into the new one with the room's slow spring.
    QColor colorFondo() const;

    // One frame: the orb now, the background when its turn has come.
    void cuadro();

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    bool eventFilter(QObject* objeto, QEvent* e) override;

private:
    void construir();
    QWidget* construirPie();
    void actualizar();
    QImage pintura(const QColor& color, double t) const;
    void pintarFondo(double t);
    double fraccionMezcla() const;
    void seguirMezcla();
    void darFondoAlOrbe();
    double tiempo();
    // The capture level the orb shows now.
    float nivelOrbe();

    Entorno entorno_;
    Orbe* orbe_ = nullptr;
    QWidget* marco_ = nullptr;
    QLabel* persona_ = nullptr;
    QLabel* titulo_ = nullptr;
    QLabel* subtitulo_ = nullptr;
    QScrollArea* tarjeta_ = nullptr;
    QWidget* tarjetaPanel_ = nullptr;
    QLabel* respuesta_ = nullptr;
    QLabel* microfono_ = nullptr;
    QLabel* agente_ = nullptr;
    QLabel* simboloAgente_ = nullptr;
    QWidget* musica_ = nullptr;
    QWidget* tocar_ = nullptr;
    QLabel* pista_ = nullptr;
    QPushButton* salir_ = nullptr;
    // The labels whose fades are drawn at the room's frames.
    std::vector<EtiquetaQuieta*> etiquetas_;
    QImage fondo_;
    // The background's blend: from, to, and when it set off.
    struct Mezcla {
        QColor desde;
        QColor hasta;
        std::chrono::milliseconds inicio{0};
    };
    Mezcla mezcla_;
    // The picture in the colour the blend left from, and how much of it
    // still shows; none at rest.
    QImage fondoDesde_;
    double opacidadDesde_ = 0;
    // The moments both pictures show.
    double momentoFondo_ = 0;
    double momentoDesde_ = 0;
    std::chrono::milliseconds ultimoFondo_{0};
    struct Origen {
        double segundos;
        std::chrono::milliseconds monotono;
    };
    std::optional<Origen> origen_;
    struct Rampa {
        float desde;
        float hasta;
        std::chrono::milliseconds inicio;
    };
    std::optional<Rampa> rampa_;
    Temporizador cuadro_;
};
