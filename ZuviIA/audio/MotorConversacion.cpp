#include "audio/MotorConversacion.h"

#include "audio/AudioDispositivos.h"
#include "audio/EntradaVoz.h"
#include "audio/ErrorDictado.h"
#include "audio/VozNeural.h"
#include "core/Registro.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr qint64 msNiveles = 15000;
constexpr qint64 msClasificaciones = 30000;

} // namespace

MotorConversacion::MotorConversacion(Capas capas, const QString& localeActual)
    : reloj_(capas.reloj), microfono_(capas.microfono), reconocedor_(capas.reconocedor), ajustes_(capas.ajustes),
      dispositivos_(capas.dispositivos), reproductor_(std::move(capas.reproductor)),
      clasificador_(std::move(capas.clasificador)), eco_(std::move(capas.eco)),

      locale_(elegirLocale(localeActual, reconocedor_.localesSoportados())),
      ultimaVozDetectada_(QDateTime::fromMSecsSinceEpoch(0)),
      segmentos_(reloj_, reconocedor_, ajustes_, locale_,
                 {.texto = [this](const QString& texto, int segmento) { avisarTexto(texto, segmento); },
                  .fin = [this](int segmento) { avisarFin(segmento); },
                  .aviso = [this](const QString& aviso) { avisarAviso(aviso); }})
{
    habla_ = std::make_unique<HablaConversacion>(
        SalidaVoz::Capas{ajustes_, reproductor_, std::move(capas.sintetizador), capas.voz});
    // Device notices already arrive on the GUI thread.
    dispositivos_.observar([receptor = *receptor_] {
        if (MotorConversacion* m = receptor->destino())
            m->cambioDeDispositivos();
    });
}

MotorConversacion::~MotorConversacion()
{
    detener();
    // Nothing of the player or of a speech turn calls in after this.
    tapSalida_.reset();
    habla_.reset();
}

QString MotorConversacion::elegirLocale(const QString& actual, const QStringList& soportados)
{
    return EntradaVoz::elegirLocale(
        actual, soportados,
        {QStringLiteral("es-CL"), QStringLiteral("es-ES"), QStringLiteral("es-MX"), QStringLiteral("es-US")});
}

float MotorConversacion::pisoSiguiente(float rms, float piso)
{
    // Down fast, up slowly.
    return rms < piso ? 0.3f * rms + 0.7f * piso : 0.005f * rms + 0.995f * piso;
}

bool MotorConversacion::esVoz(float rms, float piso) { return rms > std::max(2.5f * piso, pisoVoz); }

std::optional<QString> MotorConversacion::uidSalida(std::optional<uint32_t> salida)
{
    // An output that is not listed leaves playback on the default one.
    if (salida) {
        for (const auto& d : AudioDispositivos::dispositivos(false, dispositivos_)) {
            if (d.id == *salida)
                return d.uid;
        }
    }
    return std::nullopt;
}

void MotorConversacion::arrancar(std::optional<uint32_t> dispositivo, std::optional<uint32_t> salida,
                                 bool cancelacionEco)
{
    detener();
    cancelaEco_ = false;
    if (!reconocedor_.disponible()) {
        Registro::anotar(QStringLiteral("Micrófono: sin reconocedor (%1)").arg(reconocedor_.motivo()));
        throw ErrorDictado::sinReconocedor();
    }
    try {
        uidCaptura_ = EntradaVoz::uid(dispositivo, dispositivos_);
        abrirCaptura();
        if (cancelacionEco) {
            if (!eco_)
                throw ErrorZuvi(QStringLiteral("La cancelación de eco no está disponible en este equipo."));
            eco_->activar(captura_->frecuencia(), captura_->canales());
            cancelaEco_ = true;
        }
        prepararVoz(salida);
        callado_ = 0;
        if (clasificador_) {
            posicionAnalisis_ = 0;
            clasificador_->preparar(captura_->frecuencia(), captura_->canales(),
                                    [this](double musica, double habla) { registrarClasificacion(musica, habla); });
        }
        {
            std::lock_guard g(lock_);
            corriendo_ = true;
        }
        segmentos_.arrancar();
        sinAudio_ = false;
        iniciarCaptura();
    } catch (...) {
        detener();
        throw;
    }
    nuevoSegmento();
}

// Opens the chosen input (uidCaptura_) without starting it.
void MotorConversacion::abrirCaptura()
{
    captura_.reset();
    captura_ = EntradaVoz::abrir(microfono_, uidCaptura_);
}

// A microphone that refuses to start or stops delivering is told to the
// owner, not only to the log: otherwise the room would just be deaf.
void MotorConversacion::iniciarCaptura()
{
    captura_->iniciar([this](const BloqueAudio& b) { alBloque(b); },
                      [this](const QString& texto) {
                          Registro::anotar(QStringLiteral("Micrófono: ") + texto);
                          avisarMicrofono(texto);
                      });
}

// Once while it lasts, whatever else was said: the next block ends it.
void MotorConversacion::avisarMicrofono(const QString& texto)
{
    if (sinAudio_.exchange(true))
        return;
    const auto a = avisos();
    if (a->microfono)
        a->microfono(false);
    if (a->aviso)
        a->aviso(texto + QStringLiteral(" Revisa que esté conectado y elegido en Ajustes."));
}

void MotorConversacion::avisarTexto(const QString& texto, int segmento)
{
    if (const auto a = avisos(); a->texto)
        a->texto(texto, segmento);
}

void MotorConversacion::avisarFin(int segmento)
{
    if (const auto a = avisos(); a->finSegmento)
        a->finSegmento(segmento);
}

void MotorConversacion::avisarAviso(const QString& texto)
{
    if (const auto a = avisos(); a->aviso)
        a->aviso(texto);
}

void MotorConversacion::detener()
{
    callar();
    {
        std::lock_guard g(lock_);
        corriendo_ = false;
    }
    if (captura_) {
        captura_->detener();
        captura_.reset();
    }
    if (eco_ && cancelaEco_)
        eco_->desactivar();
    segmentos_.detener();
}

// A device came, went or became the default: the input is opened again (the
// default input may be another one now) and a new segment starts. Ignored
// while stopped, so no notice reopens a microphone its owner let go.
void MotorConversacion::cambioDeDispositivos()
{
    {
        std::lock_guard g(lock_);
        if (!corriendo_)
            return;
    }
    Registro::anotar(QStringLiteral("Micrófono: cambio de configuración, reanudando"));
    if (captura_)
        captura_->detener();
    try {
        abrirCaptura();
        if (cancelaEco_)
            eco_->activar(captura_->frecuencia(), captura_->canales());
        iniciarCaptura();
    } catch (const std::exception& e) {
        // The next change may bring it back; meanwhile the owner says so.
        Registro::anotar(QStringLiteral("Micrófono: no se pudo reanudar: %1").arg(QString::fromUtf8(e.what())));
        avisarMicrofono(QStringLiteral("El micrófono dejó de entregar audio."));
    }
    nuevoSegmento();
}

bool MotorConversacion::hablando() const { return habla_->hablando(); }

QDateTime MotorConversacion::ultimaVozDetectada() const
{
    std::lock_guard g(lock_);
    return ultimaVozDetectada_;
}

QDateTime MotorConversacion::inicioSegmento() const { return segmentos_.inicio(); }

int MotorConversacion::segmento() const { return segmentos_.numero(); }

void MotorConversacion::nuevoSegmento() { segmentos_.empezar(std::nullopt); }

void MotorConversacion::nuevoSegmentoConLoUltimo(double segundos) { segmentos_.empezar({{segundos, false}}); }

void MotorConversacion::nuevoSegmentoConLaVoz(double segundos) { segmentos_.empezar({{segundos, true}}); }

std::vector<float> MotorConversacion::tomarAudioSegmento() { return segmentos_.tomarAudio(); }

void MotorConversacion::restringirA(const QStringList& frases) { segmentos_.restringirA(frases); }

std::shared_ptr<const MotorConversacion::Avisos> MotorConversacion::avisos() const
{
    std::lock_guard g(lock_);
    return avisos_;
}

void MotorConversacion::cambiarAvisos(const std::function<void(Avisos&)>& cambio)
{
    // Copied, so a thread firing the old set keeps it whole.
    std::lock_guard g(lock_);
    auto nuevos = std::make_shared<Avisos>(*avisos_);
    cambio(*nuevos);
    avisos_ = std::move(nuevos);
}

void MotorConversacion::alTexto(AlTexto f)
{
    cambiarAvisos([&](Avisos& a) { a.texto = std::move(f); });
}
void MotorConversacion::alFinSegmento(AlFinSegmento f)
{
    cambiarAvisos([&](Avisos& a) { a.finSegmento = std::move(f); });
}
void MotorConversacion::alNivel(AlNivel f)
{
    cambiarAvisos([&](Avisos& a) { a.nivel = std::move(f); });
}
void MotorConversacion::alVozEncima(AlVozEncima f)
{
    cambiarAvisos([&](Avisos& a) { a.vozEncima = std::move(f); });
}
void MotorConversacion::alMusica(AlMusica f)
{
    cambiarAvisos([&](Avisos& a) { a.musica = std::move(f); });
}
void MotorConversacion::alAviso(AlAviso f)
{
    cambiarAvisos([&](Avisos& a) { a.aviso = std::move(f); });
}
void MotorConversacion::alMicrofono(AlMicrofono f)
{
    cambiarAvisos([&](Avisos& a) { a.microfono = std::move(f); });
}

// Every captured block, on the capture thread: arithmetic, copies and short
// locked sections only.
void MotorConversacion::alBloque(const BloqueAudio& entrada)
{
    const bool eco = cancelaEco_;
    BloqueAudio limpio;
    if (eco) {
        limpio = entrada;
        eco_->procesar(limpio);
    }
    const BloqueAudio& bloque = eco ? limpio : entrada;
    const float x = EntradaVoz::rms(bloque);
    const float n = EntradaVoz::nivel(x);
    ++bufferesRecibidos_;
    nivelMax_ = std::max(nivelMax_, n);
    if (bufferesRecibidos_ == 1 || bufferesRecibidos_ % 30 == 0) {
        bool hablando;
        float salida;
        {
            std::lock_guard g(lock_);
            hablando = habla_->hablando();
            salida = nivelSalidaBloqueado();
        }
        Registro::anotar(
            QStringLiteral(
                "Micrófono: %1 bloques, nivel máx %2 · hablando %3 salida %4 eco aprendido %5 · %6 bloques tarde")
                .arg(bufferesRecibidos_)
                .arg(double(nivelMax_), 0, 'f', 3)
                .arg(hablando ? "true" : "false")
                .arg(double(salida), 0, 'f', 3)
                .arg(double(vozEncima_.acople()), 0, 'f', 3)
                .arg(bloquesTarde(entrada, std::chrono::steady_clock::now())));
        nivelMax_ = 0;
    }
    const auto [tarea, numero] = segmentos_.actual();
    std::shared_ptr<const Avisos> avisos;
    bool hablando;
    {
        std::lock_guard g(lock_);
        avisos = avisos_;
        hablando = habla_->hablando();
    }
    // Audio flows again after the microphone was said to have stopped.
    if (sinAudio_.load(std::memory_order_relaxed) && sinAudio_.exchange(false)) {
        Registro::anotar(QStringLiteral("Micrófono: vuelve a entregar audio"));
        if (avisos->microfono)
            avisos->microfono(true);
    }
    if (hablando && !escucharMientrasHabla) {
        if (avisos->nivel)
            avisos->nivel(0);
        return;
    }
    const int64_t calladoAntes = callado_;
    callado_ = x > pisoVoz ? 0 : callado_ + bloque.frames();
    registrarNivel(x);
    guardarReciente(bloque, calladoAntes, detectarVoz(x), hablando);
    // The canceller's residual comes in bursts while it adapts, above any
    // coupling learned from it; the raw echo keeps a steady ratio to the
    // output, so a person over the room is told from it by the raw level.
    detectarVozEncima(eco ? EntradaVoz::rms(entrada) : x, bloquesTarde(entrada, std::chrono::steady_clock::now()),
                      *avisos);
    if (!hablando)
        segmentos_.acumularAudio(bloque, numero);
    if (tarea)
        tarea->anadir(bloque.canales == 1 ? bloque : SegmentosVoz::primerCanal(bloque),
                      reconocerPorLotes(callado_, bloque.frecuencia));
    if (avisos->nivel)
        avisos->nivel(n);
}

void MotorConversacion::guardarReciente(const BloqueAudio& bloque, int64_t calladoAntes, bool voz, bool sala)
{
    auto copia = std::make_shared<const BloqueAudio>(bloque);
    if (clasificador_)
        clasificar(copia, calladoAntes);
    segmentos_.guardarReciente(std::move(copia), voz, sala);
}

// A room at rest is mostly silence, and analysing it would cost more than
// all the rest of listening. Once a whole window has stayed below the
// voice floor nothing more is analysed, and every half window says what
// the classifier says of silence: neither music nor speech. The next block
// above the floor starts a fresh analysis, as its position has jumped.
void MotorConversacion::clasificar(const std::shared_ptr<const BloqueAudio>& copia, int64_t antes)
{
    const int64_t p = posicionAnalisis_;
    posicionAnalisis_ += copia->frames();
    const auto ventana = int64_t(ClasificadorSonido::segundosVentana * copia->frecuencia);
    if (callado_ <= ventana) {
        // The last block before the pause reaches the analysis at once.
        clasificador_->analizar(copia, p, callado_ + copia->frames() <= ventana);
        return;
    }
    const int64_t medio = std::max<int64_t>(1, ventana / 2);
    if (antes <= ventana || (antes - ventana) / medio != (callado_ - ventana) / medio)
        registrarClasificacion(0, 0);
}

// Past the longest wait for the end of a sentence, nothing the recognizer
// could still say is waited for: the silence after it reaches it in batches.
bool MotorConversacion::reconocerPorLotes(int64_t callado, int frecuencia)
{
    return frecuencia > 0 && double(callado) > segundosAntesDeLotes * frecuencia;
}

void MotorConversacion::registrarNivel(float x)
{
    const qint64 ahora = reloj_.monotono().count();
    std::lock_guard g(lock_);
    nivelesRecientes_.push_back({ahora, x});
    while (!nivelesRecientes_.empty() && ahora - nivelesRecientes_.front().ms > msNiveles)
        nivelesRecientes_.pop_front();
}

// The wall clock is read only for a block of voice.
bool MotorConversacion::detectarVoz(float x)
{
    bool voz;
    {
        std::lock_guard g(lock_);
        pisoRuido_ = pisoSiguiente(x, pisoRuido_);
        voz = esVoz(x, pisoRuido_) && !habla_->hablando();
    }
    if (!voz)
        return false;
    const QDateTime ahora = reloj_.ahora();
    std::lock_guard g(lock_);
    if (!habla_->hablando())
        ultimaVozDetectada_ = ahora;
    return true;
}

void MotorConversacion::registrarClasificacion(double musica, double habla)
{
    const qint64 ahora = reloj_.monotono().count();
    bool hayMusica;
    bool cambio;
    std::shared_ptr<const Avisos> avisos;
    {
        std::lock_guard g(lock_);
        hayMusica = estadoMusica_.leer(ahora, musica);
        clasificaciones_.push_back({ahora, musica, habla, hayMusica});
        while (!clasificaciones_.empty() && ahora - clasificaciones_.front().ms > msClasificaciones)
            clasificaciones_.pop_front();
        cambio = hayMusica != musicaAnunciada_;
        musicaAnunciada_ = hayMusica;
        avisos = avisos_;
    }
    if (cambio && avisos->musica)
        avisos->musica(hayMusica);
}

MotorConversacion::Capas MotorConversacion::conHabla(Capas base, VozNeural& voz)
{
    Capas c = std::move(base);
    c.reproductor = Reproductor::crear([](const QString& l) { Registro::anotar(l); });
    c.clasificador = ClasificadorSonido::crear();
    c.eco = CancelacionEco::crear(c.reproductor);
    c.sintetizador = Sintetizador::crear();
    c.voz = &voz;
    return c;
}

void MotorConversacion::prepararVoz(std::optional<uint32_t> salida)
{
    if (!reproductor_)
        return;
    if (!tapSalida_) {
        tapSalida_ = reproductor_->observarNivel([this](float rms) {
            const qint64 ahora = reloj_.monotono().count();
            std::lock_guard g(lock_);
            nivelSalida_ = nivelSalidaSiguiente(rms, nivelSalidaBloqueado());
            msNivelSalida_ = ahora;
            picoSalida_ = std::max(picoSalida_, nivelSalida_);
        });
    }
    reproductor_->preparar(uidSalida(salida));
}

void MotorConversacion::hablar(const QString& texto, const std::optional<QString>& voz, float velocidad,
                               AlTerminarHabla alTerminar)
{
    habla_->hablar(texto, voz, velocidad, std::move(alTerminar));
}

void MotorConversacion::callar() { habla_->callar(); }

float MotorConversacion::nivelSalida() const
{
    std::lock_guard g(lock_);
    return nivelSalidaBloqueado();
}

// The player reports blocks only while something plays: after the speech
// the level falls with the time, as if silent blocks went on.
float MotorConversacion::nivelSalidaBloqueado() const
{
    return nivelSalidaTras(nivelSalida_, reloj_.monotono().count() - msNivelSalida_);
}

float MotorConversacion::nivelSalidaTras(float nivel, qint64 ms)
{
    constexpr double msBloque = 1000.0 * Reproductor::framesNivel / Reproductor::frecuencia;
    const auto bloques = qint64(double(std::max<qint64>(ms, 0)) / msBloque);
    return bloques > 0 ? float(nivel * std::pow(0.9, double(bloques))) : nivel;
}

int MotorConversacion::rangoRegion(const QString& idioma)
{
    const QString i = idioma.toLower().replace(QLatin1Char('_'), QLatin1Char('-'));
    if (i == QLatin1String("es-cl"))
        return 0;
    if (i == QLatin1String("es-mx") || i == QLatin1String("es-419"))
        return 1;
    if (i == QLatin1String("es-us"))
        return 2;
    if (i == QLatin1String("es-es") || i == QLatin1String("es"))
        return 3;
    return 9;
}

std::vector<VozSistema> MotorConversacion::vocesEspanol(const std::vector<VozSistema>& voces)
{
    std::vector<VozSistema> candidatas;
    for (const VozSistema& v : voces) {
        if (v.idioma.startsWith(QLatin1String("es")) && !v.identificador.contains(QLatin1String("eloquence"))
            && !v.novedad)
            candidatas.push_back(v);
    }
    std::stable_sort(candidatas.begin(), candidatas.end(),
                     [](const VozSistema& a, const VozSistema& b) { return a.calidad > b.calidad; });
    return candidatas;
}

std::optional<VozSistema> MotorConversacion::mejorVoz(const std::optional<QString>& preferida,
                                                      const std::vector<VozSistema>& voces)
{
    if (preferida) {
        for (const VozSistema& v : voces) {
            if (v.idioma.startsWith(QLatin1String("es")) && v.identificador == *preferida)
                return v;
        }
    }
    std::vector<VozSistema> candidatas = vocesEspanol(voces);
    std::stable_sort(candidatas.begin(), candidatas.end(), [](const VozSistema& a, const VozSistema& b) {
        if (a.calidad != b.calidad)
            return a.calidad > b.calidad;
        return rangoRegion(a.idioma) < rangoRegion(b.idioma);
    });
    if (candidatas.empty())
        return std::nullopt;
    return candidatas.front();
}

std::optional<VozSistema> MotorConversacion::mejorVoz(const std::optional<QString>& preferida)
{
    return mejorVoz(preferida, Sintetizador::crear()->voces());
}

std::vector<VozSistema> MotorConversacion::vocesEspanol() { return vocesEspanol(Sintetizador::crear()->voces()); }
