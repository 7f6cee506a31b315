#pragma once

#include "audio/VozNeural.h"
#include "core/Modelos.h"
#include "plataforma/Reloj.h"
#include "projects/FaseDialogo.h"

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
class CierreSala {
public:
    using AlIdentificar = std::function<void(std::optional<Identificacion>)>;
    // Finds who spoke among the candidates; answers later, on the GUI
    // thread. Empty answers none.
    using Identificar =
        std::function<void(const std::vector<float>& audio, const QList<QUuid>& candidatos, AlIdentificar)>;

    struct Cerrada {
        quint64 numero = 0;
        QString texto;
        std::vector<float> audio;
        std::optional<Perfil> hablante;
        bool lista = false;
        QDateTime inicio;
    };

    // An utterance closed over background music, without the name.
    enum class Musica {
        atender,   // it has the name: nothing to decide
        conNombre, // the name was heard earlier in its segment: it is put back
        ignorar,   // a far voice: the music's, or someone not talking to the room
        cercana,   // a voice near the microphone: attended
    };

    explicit CierreSala(Identificar identificar = {}) : identificar_(std::move(identificar)) {}

    // The wait before an utterance closes, in milliseconds: longer after a
    // word that leads on, or for a very short one.
    static int esperaFinDeFrase(const QString& texto);
    // The longest the silence check waits for a voice to stop.
    static constexpr std::chrono::seconds revisionMaxima{8};
    // A voice heard `silencio` seconds ago still speaks when the silence is
    // under 70 % of the wait that was chosen for the utterance.
    static bool sigueLaVoz(double silencio, int esperaMs);
    // Seconds since the voice was last heard; very many when never.
    static double silencioDesde(const QDateTime& ultimaVoz, const QDateTime& ahora);
    // Over the room's question, a short answer naming one of the two ways
    // of working cuts the room off.
    static bool modalidadEncima(const QString& normalizado);
    static Musica sobreMusica(bool llamada, bool llamadaAntes, float cercania);
    // Who spoke is found by voice print in group mode or with two people
    // present, except while they introduce themselves.
    static bool porHuella(bool modoGrupo, qsizetype presentes, FaseDialogo fase);

    // The silence check: first after `espera` ms, then again while the
    // voice goes on, for `revisionMaxima` at most.
    void esperarSilencio(int espera, Temporizador tarea);
    void empiezaRevision(std::chrono::milliseconds monotono) { inicioRevision_ = monotono; }
    bool sigueEsperando(double silencio, std::chrono::milliseconds monotono) const;
    void revisarOtraVez(Temporizador tarea) { silencio_ = std::move(tarea); }
    void cancelarSilencio() { silencio_.cancelar(); }

    // A partial text heard during the guard, looked at again after it.
    void retener(QString texto, Temporizador revision);
    // The text held back, if any; its second look is off.
    std::optional<QString> tomarRetenido();

    // Words of the utterance in course were heard at `ahora`; the first
    // ones, or with the name in them.
    void oido(bool llamada, bool primeras, const QDateTime& ahora);
    // The name was heard in the segment that closes now.
    bool tomarLlamada() { return std::exchange(llamadaEnSegmento_, false); }
    // Where the voice of the utterance is measured from: a segment open
    // since before the music began would measure it against the silence
    // then.
    QDateTime desdeLaVoz(const QDateTime& inicioSegmento) const;

    // Stamps a closed utterance with the next number.
    Cerrada cerrar(QString texto, std::vector<float> audio);
    void encolar(Cerrada cerrada) { cerradas_.push_back(std::move(cerrada)); }
    // Asks who spoke; `listo` may answer at once.
    void identificar(const std::vector<float>& audio, const QList<QUuid>& candidatos, const AlIdentificar& listo) const;
    // The utterance `numero`, when still waiting, is ready with the speaker
    // found (or none); false when it is gone.
    bool identificada(quint64 numero, const std::optional<Perfil>& hablante);
    // The first utterance when it is ready; later ones wait for it.
    std::optional<Cerrada> siguienteLista();
    // Timers, the held text and the waiting utterances go.
    void descartar();
    std::size_t enEspera() const { return cerradas_.size(); }

private:
    Identificar identificar_;
    Temporizador silencio_;
    // When the silence check began: it gives up on a voice that never stops.
    std::chrono::milliseconds inicioRevision_{0};
    int esperaSilencio_ = 0;
    Temporizador revisionIgnorado_;
    std::optional<QString> ignorado_;
    bool llamadaEnSegmento_ = false;
    // When the first words of the utterance in course were heard.
    QDateTime inicioFrase_;
    std::deque<Cerrada> cerradas_;
    quint64 numero_ = 0;
};
