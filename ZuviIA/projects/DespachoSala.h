#pragma once

#include "core/Modelos.h"
#include "plataforma/Reloj.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <optional>

// Dispatch to the agent: the instructions said while it works, the
// acknowledgement on its way and the room's nods and activity notes, with
// the texts each of them says.
class DespachoSala {
public:
    struct Pendiente {
        QString texto;
        std::optional<QString> mostrar;
        std::optional<Perfil> hablante;
    };

    // What the assistant gets for one instruction: the text for the agent,
    // what the conversation shows and who signs it.
    struct Envio {
        QString instruccion;
        std::optional<QString> mostrado;
        std::optional<QString> firmante;
    };

    // How the room answers a finished turn.
    enum class Fin {
        soloPendiente,  // nothing said: the next instruction noted goes
        decirRespuesta, // nothing streamed: the whole answer is said
        vaciarCola,     // the streamed answer drains, then the next one goes
    };

    // `alAzar` answers an index in [0, n) for the random phrases; empty
    // takes the first.
    explicit DespachoSala(std::function<int(int n)> alAzar = {}) : alAzar_(std::move(alAzar)) {}

    // Said for an instruction noted while the agent works.
    static QString anotado();
    // The phrases that acknowledge an instruction, naming `persona` in two.
    static QStringList acuses(const std::optional<Perfil>& persona);
    // In a meeting the agent reads who asks and the notes taken since the
    // last instruction (15 at most); the conversation shows what was said.
    static Envio envio(const QString& texto, const std::optional<QString>& mostrar,
                       const std::optional<Conversacion>& actual, const std::optional<Perfil>& hablante);
    // Someone is talking: words on screen, or a voice under 1 s ago.
    static bool alguienHabla(const QString& transcripcion, const QDateTime& ultimaVoz, const QDateTime& ahora);
    // The agent's activity as said aloud; none for "Pensando".
    static std::optional<QString> fraseDeActividad(const QString& actividad);
    static Fin fin(bool enVoz, bool detenido, const QString& respuesta, bool recibioFragmento);
    // The answer said whole: speakable when the turn went well.
    static QString respuesta(const QString& texto, bool ok);
    static QString problema();
    // The first sentence of a turn that ended aside, with its title.
    static QString fondoTerminado(const QString& titulo, const QString& texto);

    // A phrase of `n`, in range whatever the chooser answers.
    int elegir(int n) const;

    // Instructions said while a turn runs, sent in order when it ends.
    std::size_t anotar(Pendiente pendiente);
    std::optional<Pendiente> siguiente();
    // The ones not sent go; answers how many.
    std::size_t descartarPendientes();
    bool hayPendientes() const { return !pendientes_.empty(); }
    QStringList textos() const;

    // A turn starts at `ahora`: its activity notes count from then and an
    // acknowledgement of the last one goes.
    void empiezaTurno(const QDateTime& ahora);
    // The running turn went aside for the instruction about to be sent.
    void anunciarFondo() { anunciarFondo_ = true; }
    bool tomarAnuncioFondo() { return std::exchange(anunciarFondo_, false); }

    void programarAcuse(Temporizador tarea) { acuseTarea_ = std::move(tarea); }
    void cancelarAcuse() { acuseTarea_.cancelar(); }
    // One of `frases`, queued until the answer starts.
    QString acusar(const QStringList& frases);
    // The answer started: the acknowledgement still queued, if any, goes.
    std::optional<QString> tomarAcuse();

    // A nod fits a long utterance (14 words or more) when the room cancels
    // its echo and has not nodded in the last 8 seconds.
    bool puedeAsentir(qsizetype palabras, bool cancelaEco, const QDateTime& ahora) const;
    void programarAsentir(Temporizador tarea) { asentirTarea_ = std::move(tarea); }
    void cancelarAsentir() { asentirTarea_.cancelar(); }
    // The nod said at `ahora`.
    QString asentir(const QDateTime& ahora);

    // The agent's activity is said at most once every 9 seconds.
    bool actividadReciente(const QDateTime& ahora) const { return ultimaActividadDicha_.msecsTo(ahora) <= 9000; }
    void actividadDicha(const QDateTime& ahora) { ultimaActividadDicha_ = ahora; }

private:
    std::function<int(int n)> alAzar_;
    std::deque<Pendiente> pendientes_;
    std::optional<QString> acusePendiente_;
    Temporizador acuseTarea_;
    Temporizador asentirTarea_;
    QDateTime ultimaActividadDicha_ = QDateTime::fromMSecsSinceEpoch(0);
    QDateTime ultimoAsentir_ = QDateTime::fromMSecsSinceEpoch(0);
    bool anunciarFondo_ = false;
};
