#pragma once

#include "audio/VozNeural.h"
#include "core/Modelos.h"
#include "plataforma/Reloj.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>

#include <chrono>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

// Utterance closing: the silence that ends what someone says, a text held
// back while the room's guard runs, and the closed utterances waiting for
// their speaker, handled in the order they closed.
struct CierreSala {
    using AlIdentificar = std::function<void(std::optional<Identificacion>)>;

    struct Cerrada {
        quint64 numero = 0;
        QString texto;
        std::vector<float> audio;
        std::optional<Perfil> hablante;
        bool lista = false;
        QDateTime inicio;
    };

    // Finds who spoke among the candidates; answers later, on the GUI
    // thread. Empty answers none.
    std::function<void(const std::vector<float>& audio, const QList<QUuid>& candidatos, AlIdentificar)> identificar;

    Temporizador silencio;
    // When the silence check began: it gives up on a voice that never stops.
    std::chrono::milliseconds inicioRevision{0};
    int esperaSilencio = 0;
    // A partial text heard during the guard, looked at again after it.
    Temporizador revisionIgnorado;
    std::optional<QString> ignorado;
    // The name was heard in the utterance in course.
    bool llamadaEnSegmento = false;
    // When the first words of the utterance in course were heard.
    QDateTime inicioFrase;

    // The longest the silence check waits for a voice to stop.
    static constexpr std::chrono::seconds revisionMaxima{8};
    // A voice heard `silencio` seconds ago still speaks when the silence is
    // under 70 % of the wait that was chosen for the utterance.
    static bool sigueLaVoz(double silencio, int esperaMs);

    // Stamps a closed utterance with the next number.
    Cerrada cerrar(QString texto, std::vector<float> audio);
    void encolar(Cerrada cerrada) { cerradas_.push_back(std::move(cerrada)); }
    // The utterance `numero`, when still waiting, is ready with the speaker
    // found (or none); false when it is gone.
    bool identificada(quint64 numero, const std::optional<Perfil>& hablante);
    // The first utterance when it is ready; later ones wait for it.
    std::optional<Cerrada> siguienteLista();
    // Timers, the held text and the waiting utterances go.
    void descartar();
    std::size_t enEspera() const { return cerradas_.size(); }

private:
    std::deque<Cerrada> cerradas_;
    quint64 numero_ = 0;
};
