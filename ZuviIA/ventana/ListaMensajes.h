#pragma once

#include "plataforma/Reloj.h"

#include <QScrollArea>
#include <QList>
#include <QUuid>

#include <chrono>
#include <optional>
#include <vector>

class Almacen;
class AsistenteVoz;
class AnimacionResorte;
class BurbujaMensaje;
class QToolButton;
class QVBoxLayout;
struct Mensaje;

// The messages of one conversation in a scrolling column. A conversation
// opens with only the messages that fill the view built; the rest of the
// last batch, and earlier batches as the reader scrolls near the top, are
// built a few at a time on later event-loop turns, keeping what is in view
// in place. It follows the store's changes of that conversation: new
// bubbles are appended, only a changed text is drawn again, and the changes
// are drawn at most once per event-loop turn and once per frame. While the
// reader is at the end, a change of the last message's text keeps the end
// in view; a reader who scrolled up keeps the place, and "↓ Ir al final"
// brings the end back.
class ListaMensajes : public QScrollArea {
    Q_OBJECT

public:
    // A streamed answer brings fragments far faster than a screen shows
    // them: they are drawn together, at most this often.
    static constexpr std::chrono::milliseconds entreDibujos{33};
    // Messages built at a time: when a conversation opens, and each time
    // the reader nears the top of what is built.
    static constexpr int lote = 24;
    // Messages built in one event-loop turn once the view is filled: each
    // costs a few milliseconds, and a turn should stay well under a frame.
    static constexpr int porVuelta = 1;

    ListaMensajes(Almacen& almacen, AsistenteVoz& voz, Reloj& reloj, QWidget* parent = nullptr);

    // The conversation shown; none empties the list. Shows its end at once.
    void mostrar(const std::optional<QUuid>& conversacion);
    std::optional<QUuid> conversacion() const { return conversacion_; }

    // The bubbles built, of the messages from primera() to the last.
    const std::vector<BurbujaMensaje*>& burbujas() const { return burbujas_; }
    qsizetype primera() const { return inicio_; }
    // Draws pending changes now instead of on the next event-loop turn.
    void sincronizar();

    // The end is kept in view as the last message grows.
    bool siguiendo() const { return siguiendo_; }
    QToolButton* botonFinal() const { return botonFinal_; }
    // Shows the end and follows it from now on, moving there where the
    // reader sees it.
    void irAlFinal();

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void programar();
    void seguirTurno();
    void alCambiarRango(int minimo, int maximo);
    void seguirFinal();
    void vaciar();
    void construir(const QList<Mensaje>& mensajes);
    void llenarVista(const QList<Mensaje>& mensajes);
    BurbujaMensaje* crearBurbuja(const Mensaje& mensaje, int posicion);
    bool cercaDeArriba() const;
    void anteponerSiHaceFalta();
    void anteponer();
    void programarLote();
    void anteponerLote();
    void colocar();
    void alMoverLector();
    void setSiguiendo(bool valor);
    void seguirBoton();
    void colocarBoton();

    Almacen& almacen_;
    AsistenteVoz& voz_;
    Reloj& reloj_;
    std::optional<QUuid> conversacion_;
    QWidget* contenido_ = nullptr;
    QVBoxLayout* capa_ = nullptr;
    std::vector<BurbujaMensaje*> burbujas_;
    // The index of the first built message in the conversation.
    qsizetype inicio_ = 0;
    // The batch being built reaches down to this message.
    qsizetype objetivo_ = 0;
    bool anteponiendo_ = false;
    bool loteProgramado_ = false;
    bool programado_ = false;
    Temporizador dibujo_;
    std::optional<std::chrono::milliseconds> ultimoDibujo_;
    // The reader is at the end: changes keep it in view.
    bool siguiendo_ = true;
    // The last message changed while the reader was elsewhere.
    bool novedades_ = false;
    QToolButton* botonFinal_ = nullptr;
    QUuid idUltimo_;
    qsizetype largoUltimo_ = -1;
    AnimacionResorte* bajada_ = nullptr;
    bool deUna_ = true;
    // irAlFinal lays the column out before it moves.
    bool encaminando_ = false;
};
