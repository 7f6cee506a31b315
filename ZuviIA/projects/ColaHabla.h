#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// What the room says of an agent's answer while it streams: the text is
// cut into sentences as each one ends, cleaned for the voice, held to a
// few sentences, and spoken one at a time over `hablar`. Every run of the
// queue is numbered: a completion of a silenced run or an older sentence
// moves nothing. GUI thread only.
class ColaHabla {
public:
    // Speaks one text; `alTerminar` gets true when it was heard whole.
    using Hablar = std::function<void(const QString& texto, std::function<void(bool oido)> alTerminar)>;

    // `activa` says whether the room listens now; without it the queue
    // always speaks.
    explicit ColaHabla(Hablar hablar, std::function<bool()> activa = {});

    // A new answer: the buffer, the code state and the limits start again.
    void nuevaRespuesta();
    // A streamed piece of the answer; each complete sentence is queued.
    void agregar(const QString& fragmento);
    // Cuts complete sentences out of the buffer; `final` flushes the rest.
    void extraer(bool final);
    // Queues a text and starts the queue when idle.
    void encolar(const QString& texto);
    // A queued text not yet spoken is dropped.
    void quitar(const QString& texto);
    // Empties the queue and stops its run; the rest of the answer in course
    // is no longer spoken, until `reanudar` or a new answer. The end action
    // still pending is handed back, for the caller to run when it sees fit.
    std::function<void()> callar();
    // The person was heard out: later sentences of the answer speak again.
    void reanudar() { callada_ = false; }
    // Runs once when the queue drains or a sentence is cut off.
    void alVaciar(std::function<void()> accion);

    bool hablando() const { return hablando_; }
    bool vacia() const { return cola_.isEmpty(); }
    // Some of the current answer has streamed in.
    bool recibioFragmento() const { return recibioFragmento_; }

    // One sentence cleaned for speech (empty when nothing is to be said).
    static QString limpiarOracion(const QString& oracion);
    // Where the next sentence of the buffer ends (exclusive), or -1.
    static qsizetype corte(const QString& buffer, bool primera);

    // Limits of one spoken answer.
    static constexpr int maxOraciones = 4;
    static constexpr int maxLetras = 519;

private:
    bool activa() const { return !activa_ || activa_(); }
    void siguiente();
    void vaciar();
    void decirOracion(const QString& oracion);

    Hablar hablar_;
    std::function<bool()> activa_;

    QStringList cola_;
    bool hablando_ = false;
    std::function<void()> alVaciar_;
    quint64 corrida_ = 0;
    quint64 paso_ = 0;

    // The answer in course.
    QString buffer_;
    bool enCodigo_ = false;
    int oracionesDichas_ = 0;
    int letrasDichas_ = 0;
    bool avisoDetalle_ = false;
    bool recibioFragmento_ = false;
    bool callada_ = false;
};
