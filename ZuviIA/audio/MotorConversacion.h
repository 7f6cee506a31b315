#pragma once

#include "audio/DetectorVozEncima.h"
#include "audio/EstadoMusica.h"
#include "audio/HablaConversacion.h"
#include "audio/SalidaVoz.h"
#include "audio/SegmentosVoz.h"
#include "plataforma/Ajustes.h"
#include "plataforma/CancelacionEco.h"
#include "plataforma/ClasificadorSonido.h"
#include "plataforma/DispositivosSistema.h"
#include "plataforma/Microfono.h"
#include "plataforma/Receptor.h"
#include "plataforma/Reconocedor.h"
#include "plataforma/Reloj.h"
#include "plataforma/Reproductor.h"
#include "plataforma/Sintetizador.h"
#include "plataforma/TerminosReconocimiento.h"

#include <QDateTime>
#include <QLocale>
#include <QObject>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class VozNeural;

// The conversation audio engine: captures one microphone, recognises Spanish
// speech in numbered segments, tracks voice against a running noise floor,
// keeps the newest audio to re-feed a segment and records 16 kHz audio for
// voice prints. It decides nothing: it reports through its callbacks, which
// run on its own threads (capture, recognition, classification) after its
// lock is released, and its owner hops to the GUI thread. One per owner.
class MotorConversacion final {
public:
    // Text and end callbacks carry their segment's number: after the hop the
    // owner compares it with segmento() and drops what is stale.
    using AlTexto = std::function<void(const QString& texto, int segmento)>;
    using AlFinSegmento = std::function<void(int segmento)>;
    using AlNivel = std::function<void(float nivel)>;
    using AlVozEncima = std::function<void()>;
    using AlMusica = std::function<void(bool musica)>;
    // A Spanish notice for the user: the model did not load, recognition
    // fails again and again, or the microphone stopped delivering. At most
    // one per run.
    using AlAviso = std::function<void(const QString& aviso)>;
    // The microphone stopped delivering audio (false, before its notice),
    // or delivers again after it had (true). On any thread.
    using AlMicrofono = std::function<void(bool entrega)>;

    // Ends a speech turn: oido is the specified true, anything else false.
    using AlTerminarHabla = SalidaVoz::AlTerminar;

    // The layers the engine stands on. The player, the sound classifier and
    // echo cancellation may be missing: no playback is prepared (a speech
    // turn ends at once as failed), nothing is classified, and asking for
    // echo cancellation fails the start. Without a synthesizer there is no
    // system voice; without the voice service no neural one. The clock, the
    // microphone, the recognizer, the settings and the devices are always
    // given.
    struct Capas {
        Reloj& reloj;
        Microfono& microfono;
        Reconocedor& reconocedor;
        Ajustes& ajustes;
        DispositivosSistema& dispositivos;
        std::shared_ptr<Reproductor> reproductor = nullptr;
        std::shared_ptr<ClasificadorSonido> clasificador = nullptr;
        std::shared_ptr<CancelacionEco> eco = nullptr;
        std::shared_ptr<Sintetizador> sintetizador = nullptr;
        VozNeural* voz = nullptr;
    };
    // `base` with the real layers of speech: a player of its own, espeak-ng,
    // the music/speech classifier, echo cancellation fed from that player
    // and the voice service `voz`. On the GUI thread.
    static Capas conHabla(Capas base, VozNeural& voz);

    // Chooses the recognizer's locale and watches device changes; starts
    // nothing. Create it on the thread its owner lives on (timers run there).
    explicit MotorConversacion(Capas capas, const QString& localeActual = QLocale::system().name());
    ~MotorConversacion();
    MotorConversacion(const MotorConversacion&) = delete;
    MotorConversacion& operator=(const MotorConversacion&) = delete;

    // Stops any previous run, then opens the input with that device id (none
    // = the system default), prepares playback on that output and starts the
    // first segment. Throws ErrorDictado (sinReconocedor, dispositivo,
    // formato), ErrorCaptura when the microphone refuses to start, and the
    // player's or echo cancellation's ErrorZuvi; always stopped after
    // a failure.
    void arrancar(std::optional<uint32_t> dispositivo, std::optional<uint32_t> salida, bool cancelacionEco);
    // Safe when not running.
    void detener();
    void nuevoSegmento();
    // A new segment fed first with the newest kept audio covering at least
    // `segundos`.
    void nuevoSegmentoConLoUltimo(double segundos);
    // The same with only the voice still going on: nothing from before its
    // last pause, nor what was heard while the room spoke, so that what an
    // ended segment already heard is not heard again.
    void nuevoSegmentoConLaVoz(double segundos);
    // The voice-print audio (16 kHz mono) of the current segment; empties it.
    std::vector<float> tomarAudioSegmento();
    // One speech turn (see SalidaVoz::hablar): `voz` and `velocidad` serve
    // the system voice. While it speaks, hablando() is true.
    void hablar(const QString& texto, const std::optional<QString>& voz, float velocidad, AlTerminarHabla alTerminar);
    // Stops speaking; every earlier speech turn becomes stale.
    void callar();
    // The output level: RMS peak of the blocks heard, falling by a tenth a
    // block, also once nothing more plays.
    float nivelSalida() const;
    static float nivelSalidaSiguiente(float rms, float nivel) { return std::max(rms, 0.9f * nivel); }
    // The level `ms` after the last block heard: a tenth less for every
    // block's time gone by.
    static float nivelSalidaTras(float nivel, qint64 ms);
    // How many of its own lengths a microphone block is older than the
    // output level heard `ahora`: the capture's latency, rounded up; 0 when
    // the server gave no latency.
    static std::size_t bloquesTarde(const BloqueAudio& bloque, std::chrono::steady_clock::time_point ahora);

    // The best Spanish voice: the preferred one when it is Spanish, else the
    // best candidate by quality, then region. None without Spanish voices.
    static std::optional<VozSistema> mejorVoz(const std::optional<QString>& preferida,
                                              const std::vector<VozSistema>& voces);
    static std::optional<VozSistema> mejorVoz(const std::optional<QString>& preferida = std::nullopt);
    // The Spanish candidates by quality, the system's order kept on ties.
    static std::vector<VozSistema> vocesEspanol(const std::vector<VozSistema>& voces);
    static std::vector<VozSistema> vocesEspanol();
    // Lower first on equal quality: es-CL, es-MX (espeak-ng's Latin American
    // "es-419"), es-US, es-ES (its "es"), then the rest.
    static int rangoRegion(const QString& idioma);

    // Music heard at the last classification (under 2.5 s old).
    bool hayMusicaAhora() const;
    // At least half of the classifications since then were taken while
    // music was heard.
    bool musicaDominante(const QDateTime& desde) const;
    // How far the loud levels since then stand above the quiet ones; 0 with
    // fewer than five.
    float cercaniaDeVoz(const QDateTime& desde) const;
    static bool musicaDominante(const std::vector<double>& musicas);
    static float cercaniaDeVoz(std::vector<float> niveles);

    bool hablando() const;
    QDateTime ultimaVozDetectada() const;
    QDateTime inicioSegmento() const;
    int segmento() const;
    bool cancelaEco() const { return cancelaEco_; }
    std::atomic<bool> escucharMientrasHabla = true;
    // The recognizer's locale, chosen at creation; all recognition runs on
    // this computer.
    QString locale() const { return locale_; }

    void alTexto(AlTexto f);
    void alFinSegmento(AlFinSegmento f);
    void alNivel(AlNivel f);
    void alVozEncima(AlVozEncima f);
    void alMusica(AlMusica f);
    void alAviso(AlAviso f);
    void alMicrofono(AlMicrofono f);
    // Recognition may hear only these phrases from the next segment on (the
    // wake listener's); empty hears everything.
    void restringirA(const QStringList& frases);

    // Candidates in order (current locale, es-CL, es-ES, es-MX, es-US), the
    // first Spanish one supported; else "es-ES".
    static QString elegirLocale(const QString& actual, const QStringList& soportados);
    // The running noise floor after a block of that RMS.
    static float pisoSiguiente(float rms, float piso);
    // Below it no block is voice, whatever the noise floor.
    static constexpr float pisoVoz = 0.006f;
    // Voice when the RMS stands above 2.5 times the floor and above pisoVoz.
    static bool esVoz(float rms, float piso);
    // After this long below the voice floor the recognizer is fed in
    // batches, not woken for every block.
    static constexpr double segundosAntesDeLotes = 2.5;
    // Whether a block that follows `callado` frames below the voice floor
    // (itself included) may reach the recognizer in a batch.
    static bool reconocerPorLotes(int64_t callado, int frecuencia);

private:
    struct Avisos {
        AlTexto texto;
        AlFinSegmento finSegmento;
        AlNivel nivel;
        AlVozEncima vozEncima;
        AlMusica musica;
        AlAviso aviso;
        AlMicrofono microfono;
    };
    // Stamped with the monotonic clock: one cheap read a block.
    struct Nivel {
        qint64 ms;
        float rms;
    };
    struct Clasificacion {
        qint64 ms;
        double musica;
        double habla;
        bool musical; // the music state after it
    };

    std::shared_ptr<const Avisos> avisos() const;
    void cambiarAvisos(const std::function<void(Avisos&)>& cambio);

    void prepararVoz(std::optional<uint32_t> salida);
    std::optional<QString> uidSalida(std::optional<uint32_t> salida);
    void abrirCaptura();
    void iniciarCaptura();
    void avisarMicrofono(const QString& texto);
    // What the segments tell, handed to the callbacks of the moment.
    void avisarTexto(const QString& texto, int segmento);
    void avisarFin(int segmento);
    void avisarAviso(const QString& texto);
    void cambioDeDispositivos();
    void alBloque(const BloqueAudio& entrada);
    void guardarReciente(const BloqueAudio& bloque, int64_t calladoAntes, bool voz, bool sala);
    void clasificar(const std::shared_ptr<const BloqueAudio>& copia, int64_t calladoAntes);
    void registrarNivel(float x);
    // Whether the block is voice while the room is quiet.
    bool detectarVoz(float x);
    void registrarClasificacion(double musica, double habla);

    // Barge-in (MotorConversacionInterrupcion.cpp).
    void detectarVozEncima(float mic, std::size_t tarde, const Avisos& avisos);
    bool hayMusicaAhoraBloqueado() const;
    float nivelSalidaBloqueado() const;
    // `desde` on the monotonic clock of the stamps.
    qint64 msMonotonos(const QDateTime& desde) const;

    Reloj& reloj_;
    Microfono& microfono_;
    Reconocedor& reconocedor_;
    Ajustes& ajustes_;
    DispositivosSistema& dispositivos_;
    std::shared_ptr<Reproductor> reproductor_;
    std::shared_ptr<ClasificadorSonido> clasificador_;
    std::shared_ptr<CancelacionEco> eco_;
    QString locale_;
    // Device notices reach the engine only through it.
    ReceptorPropio<MotorConversacion> receptor_{*this};

    // Owner's thread only.
    std::unique_ptr<CapturaAudio> captura_;
    std::optional<QString> uidCaptura_;
    std::atomic<bool> cancelaEco_ = false;

    mutable std::mutex lock_;
    // Guarded by lock_.
    std::shared_ptr<const Avisos> avisos_ = std::make_shared<Avisos>();
    bool corriendo_ = false;
    float nivelSalida_ = 0;
    qint64 msNivelSalida_ = 0; // monotonic stamp of its last block
    // The highest output level since barge-in last looked: a late player
    // reports several blocks at once, and the loud one among them, already
    // heard, must not be lost to the fall of the ones after it.
    float picoSalida_ = 0;
    float pisoRuido_ = 0.01f;
    QDateTime ultimaVozDetectada_;
    std::deque<Nivel> nivelesRecientes_;
    std::deque<Clasificacion> clasificaciones_;
    bool musicaAnunciada_ = false;
    EstadoMusica estadoMusica_;
    // The microphone's notice was given and no block has come since; read
    // by the capture thread on every block.
    std::atomic<bool> sinAudio_ = false;

    // Capture thread only.
    long bufferesRecibidos_ = 0;
    float nivelMax_ = 0;
    DetectorVozEncima vozEncima_;
    int64_t posicionAnalisis_ = 0;
    // Frames in a row below the voice floor.
    int64_t callado_ = 0;

    // Speech and the output-level tap; both let go in the destructor.
    std::unique_ptr<HablaConversacion> habla_;
    std::unique_ptr<Reproductor::Observacion> tapSalida_;

    // Last, so it is destroyed first: its recognition tasks call back into
    // the fields above until it has joined them.
    SegmentosVoz segmentos_;
};
