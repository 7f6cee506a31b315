#pragma once

#include "audio/AnilloMuestras.h"
#include "audio/RetiroTareas.h"
#include "plataforma/Microfono.h"
#include "plataforma/Receptor.h"
#include "plataforma/Reconocedor.h"
#include "plataforma/Reloj.h"
#include "plataforma/Remuestreador.h"

#include <QDateTime>
#include <QObject>
#include <QStringList>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class Ajustes;

// The conversation engine's recognition: numbered segments, each with a
// recognition task of its own; the newest audio, kept to feed a new segment
// first; the voice-print audio of the current segment; and a second's pause
// between segments once recognition keeps failing. Any thread may call it;
// its callbacks run on the recognizer's threads or the caller's, outside its
// lock. Create it on its owner's thread (its timer runs there).
class SegmentosVoz {
public:
    struct Avisos {
        // A segment's text and end, with its number.
        std::function<void(const QString& texto, int segmento)> texto;
        std::function<void(int segmento)> fin;
        // A Spanish notice: the model did not load, or recognition fails
        // again and again. At most one per run.
        std::function<void(const QString& aviso)> aviso;
    };
    // The newest audio a new segment may be fed with first.
    struct Realimentar {
        double segundos;
        // Only the voice still going on (see cuantosDeLaVoz).
        bool soloLaVoz;
    };
    // The segment blocks go to: its task (none while it waits or after the
    // model failed) and its number.
    struct Actual {
        std::shared_ptr<TareaReconocimiento> tarea;
        int numero;
    };

    SegmentosVoz(Reloj& reloj, Reconocedor& reconocedor, const Ajustes& ajustes, QString locale, Avisos avisos);
    SegmentosVoz(const SegmentosVoz&) = delete;
    SegmentosVoz& operator=(const SegmentosVoz&) = delete;

    // A new run: no voice-print audio, and its notice may be given again.
    void arrancar();
    // Ends the current segment and starts none.
    void detener();
    // Ends the current segment and starts the next one, fed first with the
    // newest kept audio when asked.
    void empezar(std::optional<Realimentar> realimentar);
    // From the next segment on, recognition may hear only these phrases;
    // empty hears everything.
    void restringirA(const QStringList& frases);

    Actual actual() const;
    int numero() const;
    QDateTime inicio() const;

    // Every block, on the capture thread: kept to re-feed a later segment,
    // `voz` and `sala` (the room spoke over it) saying how it may.
    void guardarReciente(std::shared_ptr<const BloqueAudio> bloque, bool voz, bool sala);
    // Adds the block to the voice-print audio of segment `numero`, unless
    // another one began since.
    void acumularAudio(const BloqueAudio& bloque, int numero);
    // The voice-print audio (16 kHz mono) of the current segment; empties it.
    std::vector<float> tomarAudio();

    static constexpr size_t maxMuestrasHuella = 480000; // 30 s at 16 kHz
    static constexpr double segundosRecientes = 1.2;
    // The contextual strings of every segment: the fixed terms, then the
    // people's names stored under "terminosPerfiles".
    static QStringList terminos(const Ajustes& ajustes);
    // How many of the newest blocks (durations in seconds, oldest first) to
    // re-feed so that they cover `segundos`: blocks are taken from the newest
    // until the sum reaches it.
    static size_t cuantosRecientes(const std::vector<double>& duraciones, double segundos);
    // A kept block: its length, whether it was voice, and whether it was
    // heard while the room spoke.
    struct TramoReciente {
        double segundos;
        bool voz;
        bool sala;
    };
    // A pause this long ends the voice going on.
    static constexpr double segundosPausa = 0.3;
    // How many of the newest blocks (oldest first) to re-feed with the
    // voice still going on: taken from the newest until they cover
    // `segundos`, a pause of segundosPausa, or a block the room spoke over.
    static size_t cuantosDeLaVoz(const std::vector<TramoReciente>& tramos, double segundos);
    // The box average to 16 kHz of the first channel, for inputs at or
    // above 16 kHz.
    static std::vector<float> promediar16k(const BloqueAudio& bloque);
    static BloqueAudio primerCanal(const BloqueAudio& bloque);

private:
    struct Reciente {
        std::shared_ptr<const BloqueAudio> bloque;
        bool voz;
        bool sala;
        double segundos() const { return double(bloque->frames()) / double(bloque->frecuencia); }
    };

    void abrir(std::optional<Realimentar> realimentar);
    void alTexto(int numero, const QString& texto, bool final);
    void alError(int numero, const QString& descripcion);
    // Once per run: the same trouble is not repeated while it lasts.
    void avisar(const QString& texto);

    Reloj& reloj_;
    Reconocedor& reconocedor_;
    const Ajustes& ajustes_;
    const QString locale_;
    const Avisos avisos_;
    // The pause's timer runs on the owner's thread through it.
    std::unique_ptr<QObject> contexto_ = std::make_unique<QObject>();
    ReceptorPropio<SegmentosVoz> receptor_{*this};

    mutable std::mutex lock_;
    // Guarded by lock_.
    std::shared_ptr<TareaReconocimiento> tarea_;
    int numero_ = 0;
    QDateTime inicio_;
    int erroresSeguidos_ = 0;
    bool avisado_ = false;
    Temporizador espera_;
    QStringList frases_;
    std::deque<Reciente> recientes_;
    double duracionRecientes_ = 0;
    AnilloMuestras audio_{maxMuestrasHuella};
    std::unique_ptr<Remuestreador> remuestreador_;

    // Last, so it is destroyed first: the tasks it still holds call back
    // into the fields above until it has joined them.
    RetiroTareas retiro_;
};
