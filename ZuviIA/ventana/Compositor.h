#pragma once

#include "vistas/Entorno.h"
#include "projects/EstadoSala.h"
#include "plataforma/Receptor.h"

#include <QIcon>
#include <QWidget>

#include <memory>
#include <optional>

class Ajustes;
class AsistenteVoz;
class BotonMicrofono;
class QAction;
class QLabel;
class QPlainTextEdit;
class QToolButton;

// The strip under the messages: the silent-output warning, the live
// transcript of projects mode, the input capsule (microphone, text, send or
// stop) and the status row. The text lives in the assistant's `texto`.
class Compositor : public QWidget {
    Q_OBJECT

public:
    explicit Compositor(const Entorno& entorno, QWidget* parent = nullptr);
    ~Compositor() override;

    // The status row's state text.
    // Active without audio from the microphone is not listening.
    static QString estadoTexto(bool activo, EstadoSala::Estado estado, bool sinMicrofono = false);
    // The placeholder of the text field.
    static QString indicacion(bool activo, bool sinMicrofono = false);
    // The send button is enabled unless the text is only spaces and tabs.
    static bool puedeEnviar(const QString& texto);
    // The warning over the field while answers are read aloud: no output
    // at all, or one muted or turned down; none when they can be heard.
    static std::optional<QString> avisoSonido(bool leer, bool haySalida, bool silenciada);
    // One orange line at a time: the assistant's notice is the newest, but
    // a reading that failed is already explained by the sound's state.
    enum class Linea { ninguna, sonido, voz };
    static Linea lineaAviso(bool sonido, bool voz, bool vozDeLectura);
    // The send button's symbol: a circle filled with `activo` (`inactivo`
    // while disabled) and a white up arrow.
    static constexpr int ladoEnviar = 26;
    static QIcon iconoEnviar(const QColor& activo, const QColor& inactivo);

    QPlainTextEdit* campo() const { return campo_; }
    BotonMicrofono* microfono() const { return boton_; }
    // Ctrl+. while a turn runs; the window may list it in a menu.
    QAction* detener() const { return detener_; }
    // "Leyendo… ■": shown while an answer is read aloud; stops it.
    QToolButton* lectura() const { return lectura_; }

private:
    void enviar();
    void seguirTexto();
    void rechazarPegado(const QString& texto);
    void seguirTurno();
    void seguirModo();
    void seguirAviso();
    void seguirEstado();
    void ajustarAltura();

    AsistenteVoz& voz_;
    ModoProyectos& modo_;
    Ajustes& ajustes_;
    QLabel* avisoSilencio_ = nullptr;
    QLabel* avisoVoz_ = nullptr;
    QLabel* transcripcion_ = nullptr;
    QWidget* capsula_ = nullptr;
    QPlainTextEdit* campo_ = nullptr;
    BotonMicrofono* boton_ = nullptr;
    QToolButton* enviar_ = nullptr;
    QToolButton* parar_ = nullptr;
    QAction* enviarAtajo_ = nullptr;
    QAction* detener_ = nullptr;
    QToolButton* lectura_ = nullptr;
    QLabel* punto_ = nullptr;
    QLabel* estado_ = nullptr;
    QWidget* musica_ = nullptr;
    QLabel* simboloMicrofono_ = nullptr;
    QLabel* microfono_ = nullptr;
    QLabel* simboloAgente_ = nullptr;
    QLabel* agente_ = nullptr;
    QLabel* nivel_ = nullptr;
    // The output watch outlives this strip.
    ReceptorPropio<Compositor> receptor_{*this};
};
