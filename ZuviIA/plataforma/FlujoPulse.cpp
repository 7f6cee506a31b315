#include "plataforma/FlujoPulse.h"

#include "plataforma/EsperaPulse.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <set>

namespace {

struct Bloqueo {
    explicit Bloqueo(pa_threaded_mainloop* l) : lazo(l) { pa_threaded_mainloop_lock(lazo); }
    ~Bloqueo() { pa_threaded_mainloop_unlock(lazo); }
    Bloqueo(const Bloqueo&) = delete;
    Bloqueo& operator=(const Bloqueo&) = delete;
    pa_threaded_mainloop* lazo;
};

// Every stream alive, for cerrarTodos(). Never destroyed: a stream may go
// during exit.
std::mutex& mutexAbiertos()
{
    static auto* m = new std::mutex;
    return *m;
}

std::set<FlujoPulse*>& abiertos()
{
    static auto* s = new std::set<FlujoPulse*>;
    return *s;
}

} // namespace

FlujoPulse::FlujoPulse(Sentido sentido, int frecuencia, int canales, std::optional<QByteArray> dispositivo,
                       QByteArray nombre)
    : sentido_(sentido), frecuencia_(frecuencia), canales_(canales), dispositivo_(std::move(dispositivo)),
      nombre_(std::move(nombre))
{
    std::lock_guard g(mutexAbiertos());
    abiertos().insert(this);
}

FlujoPulse::~FlujoPulse()
{
    {
        std::lock_guard g(mutexAbiertos());
        abiertos().erase(this);
    }
    cerrar();
}

void FlujoPulse::cerrarTodos()
{
    std::lock_guard g(mutexAbiertos());
    for (FlujoPulse* f : abiertos())
        f->cerrar();
}

// Loop lock held. The connection and the stream both ready: only then may
// anything be asked of them.
bool FlujoPulse::listo() const
{
    return contexto_ && flujo_ && !fallido_ && pa_context_get_state(contexto_) == PA_CONTEXT_READY
           && pa_stream_get_state(flujo_) == PA_STREAM_READY;
}

QString FlujoPulse::abrir(std::chrono::milliseconds limite, qint64 bytesBuffer, AlCapturado alCapturado)
{
    cerrar();
    std::lock_guard vida(vida_);
    fallido_ = false;
    sinDispositivo_ = false;
    lazo_ = pa_threaded_mainloop_new();
    if (!lazo_ || pa_threaded_mainloop_start(lazo_) < 0) {
        if (lazo_)
            pa_threaded_mainloop_free(lazo_);
        lazo_ = nullptr;
        return QStringLiteral("no se pudo iniciar el bucle de sonido");
    }
    Bloqueo b(lazo_);
    alCapturado_ = std::move(alCapturado);
    capturado_.clear();
    usUltimo_ = 0;
    contexto_ = pa_context_new(pa_threaded_mainloop_get_api(lazo_), "Zuvi IA");
    if (!contexto_) {
        fallido_ = true;
        return QStringLiteral("no se pudo crear la conexión de sonido");
    }
    pa_context_set_state_callback(contexto_, &alEstadoContexto, this);
    if (pa_context_connect(contexto_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        fallido_ = true;
        return QStringLiteral("sin servidor de sonido");
    }
    const bool conectado = esperarHasta(
        [this] {
            const pa_context_state_t e = pa_context_get_state(contexto_);
            return e == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(e);
        },
        limite);
    if (!conectado || pa_context_get_state(contexto_) != PA_CONTEXT_READY) {
        fallido_ = true;
        return conectado ? QStringLiteral("sin servidor de sonido")
                         : QStringLiteral("el servidor de sonido no respondió");
    }

    pa_sample_spec formato{PA_SAMPLE_FLOAT32LE, uint32_t(frecuencia_), uint8_t(canales_)};
    if (!pa_sample_spec_valid(&formato)) {
        fallido_ = true;
        return QStringLiteral("formato de audio no válido");
    }
    flujo_ = pa_stream_new(contexto_, nombre_.constData(), &formato, nullptr);
    if (!flujo_) {
        fallido_ = true;
        return QStringLiteral("el servidor de sonido no creó el flujo");
    }
    pa_stream_set_state_callback(flujo_, &alEstadoFlujo, this);
    pa_stream_set_moved_callback(flujo_, &alMovido, this);
    const char* dispositivo = dispositivo_ ? dispositivo_->constData() : nullptr;
    pa_buffer_attr atributos;
    atributos.maxlength = uint32_t(-1);
    // Playback starts as soon as anything is queued: its owner holds speech
    // back until it has its own prebuffer, and pads the gaps between.
    atributos.prebuf = sentido_ == Sentido::reproduccion
                           ? uint32_t(formato.channels * sizeof(float) * formato.rate / 100)
                           : uint32_t(-1);
    atributos.minreq = uint32_t(-1);
    atributos.tlength = sentido_ == Sentido::reproduccion ? uint32_t(bytesBuffer) : uint32_t(-1);
    atributos.fragsize = sentido_ == Sentido::captura ? uint32_t(bytesBuffer) : uint32_t(-1);
    int error = 0;
    if (sentido_ == Sentido::reproduccion) {
        const auto banderas = pa_stream_flags_t(PA_STREAM_ADJUST_LATENCY | PA_STREAM_AUTO_TIMING_UPDATE);
        error = pa_stream_connect_playback(flujo_, dispositivo, &atributos, banderas, nullptr, nullptr);
    } else {
        pa_stream_set_read_callback(flujo_, &alLeer, this);
        // Timing kept current, so each read knows how late it comes.
        const auto banderas = pa_stream_flags_t(PA_STREAM_ADJUST_LATENCY | PA_STREAM_AUTO_TIMING_UPDATE
                                                | PA_STREAM_INTERPOLATE_TIMING);
        error = pa_stream_connect_record(flujo_, dispositivo, &atributos, banderas);
    }
    if (error < 0) {
        fallido_ = true;
        return QString::fromUtf8(pa_strerror(pa_context_errno(contexto_)));
    }
    const bool decidido = esperarHasta(
        [this] {
            const pa_stream_state_t e = pa_stream_get_state(flujo_);
            return e == PA_STREAM_READY || !PA_STREAM_IS_GOOD(e) || fallido_;
        },
        limite);
    if (!decidido) {
        fallido_ = true;
        return QStringLiteral("el servidor de sonido no respondió");
    }
    if (!listo()) {
        fallido_ = true;
        const int e = pa_context_errno(contexto_);
        sinDispositivo_ = e == PA_ERR_NOENTITY;
        return e ? QString::fromUtf8(pa_strerror(e)) : QStringLiteral("el flujo no se abrió");
    }
    return {};
}

// Loop lock held. Waits for `condicion` at most `limite`; false when the
// limit came first.
template <typename F>
bool FlujoPulse::esperarHasta(F condicion, std::chrono::milliseconds limite)
{
    return EsperaPulse::hasta(lazo_, condicion, limite);
}

// Loop lock held. The stream first, then its connection; callbacks are
// dropped before either goes, so none sees a half-torn state.
void FlujoPulse::soltar()
{
    if (flujo_) {
        pa_stream_set_state_callback(flujo_, nullptr, nullptr);
        pa_stream_set_moved_callback(flujo_, nullptr, nullptr);
        pa_stream_set_read_callback(flujo_, nullptr, nullptr);
        // Refused (and harmless) on a connection that is gone.
        if (pa_stream_get_state(flujo_) == PA_STREAM_READY && pa_context_get_state(contexto_) == PA_CONTEXT_READY)
            pa_stream_disconnect(flujo_);
        pa_stream_unref(flujo_);
        flujo_ = nullptr;
    }
    if (contexto_) {
        pa_context_set_state_callback(contexto_, nullptr, nullptr);
        pa_context_disconnect(contexto_);
        pa_context_unref(contexto_);
        contexto_ = nullptr;
    }
    alCapturado_ = nullptr;
}

void FlujoPulse::cerrar()
{
    std::lock_guard vida(vida_);
    if (!lazo_)
        return;
    {
        Bloqueo b(lazo_);
        soltar();
    }
    pa_threaded_mainloop_stop(lazo_);
    pa_threaded_mainloop_free(lazo_);
    lazo_ = nullptr;
}

bool FlujoPulse::abierto()
{
    std::lock_guard vida(vida_);
    if (!lazo_)
        return false;
    Bloqueo b(lazo_);
    return listo();
}

qint64 FlujoPulse::libres()
{
    std::lock_guard vida(vida_);
    if (!lazo_)
        return -1;
    Bloqueo b(lazo_);
    if (!listo())
        return -1;
    const size_t n = pa_stream_writable_size(flujo_);
    return n == size_t(-1) ? -1 : qint64(n);
}

qint64 FlujoPulse::escribir(const char* datos, qint64 bytes)
{
    std::lock_guard vida(vida_);
    if (!lazo_)
        return -1;
    Bloqueo b(lazo_);
    if (!listo())
        return -1;
    const size_t cuadro = sizeof(float) * size_t(canales_);
    const size_t n = std::min(size_t(bytes), pa_stream_writable_size(flujo_)) / cuadro * cuadro;
    if (n == 0)
        return 0;
    if (pa_stream_write(flujo_, datos, n, nullptr, 0, PA_SEEK_RELATIVE) < 0)
        return -1;
    return qint64(n);
}

qint64 FlujoPulse::usReproducidos()
{
    std::lock_guard vida(vida_);
    if (!lazo_)
        return usUltimo_;
    Bloqueo b(lazo_);
    const pa_timing_info* t = listo() ? pa_stream_get_timing_info(flujo_) : nullptr;
    if (!t)
        return usUltimo_;
    const pa_sample_spec* formato = pa_stream_get_sample_spec(flujo_);
    const auto us = [formato](int64_t bytes) {
        return bytes < 0 ? 0 : qint64(pa_bytes_to_usec(uint64_t(bytes), formato));
    };
    // What the server read, less what its output still holds, moved on by
    // the time since it said so while it plays (a stream that ran dry
    // waits); never past what was written, never back.
    timeval ahora{};
    pa_gettimeofday(&ahora);
    const qint64 desde = t->playing ? qint64(pa_timeval_diff(&ahora, &t->timestamp)) : 0;
    qint64 oido = us(t->read_index) - qint64(t->sink_usec) + desde;
    oido = std::min(oido, us(t->write_index));
    usUltimo_ = std::max(usUltimo_, oido);
    return usUltimo_;
}

void FlujoPulse::alEstadoContexto(pa_context* c, void* datos)
{
    auto* yo = static_cast<FlujoPulse*>(datos);
    if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(c)))
        yo->fallido_ = true;
    pa_threaded_mainloop_signal(yo->lazo_, 0);
}

void FlujoPulse::alEstadoFlujo(pa_stream* s, void* datos)
{
    auto* yo = static_cast<FlujoPulse*>(datos);
    if (!PA_STREAM_IS_GOOD(pa_stream_get_state(s)))
        yo->fallido_ = true;
    pa_threaded_mainloop_signal(yo->lazo_, 0);
}

// The device went away and the server moved the stream elsewhere: for us,
// the device failed.
void FlujoPulse::alMovido(pa_stream*, void* datos)
{
    auto* yo = static_cast<FlujoPulse*>(datos);
    yo->fallido_ = true;
    pa_threaded_mainloop_signal(yo->lazo_, 0);
}

void FlujoPulse::alLeer(pa_stream* s, size_t, void* datos)
{
    auto* yo = static_cast<FlujoPulse*>(datos);
    const void* d = nullptr;
    size_t n = 0;
    while (pa_stream_readable_size(s) > 0 && pa_stream_peek(s, &d, &n) == 0 && n > 0) {
        // A hole (nothing captured there) passes as silence.
        if (d)
            yo->capturado_.append(static_cast<const char*>(d), qsizetype(n));
        else
            yo->capturado_.append(qsizetype(n), '\0');
        pa_stream_drop(s);
    }
    // All read: what the server still holds is its own latency.
    pa_usec_t latencia = 0;
    int negativa = 0;
    if (pa_stream_get_latency(s, &latencia, &negativa) == 0)
        yo->capturadoHasta_ = std::chrono::steady_clock::now()
                              - std::chrono::microseconds(negativa ? 0 : std::min<pa_usec_t>(latencia, 5'000'000));
    if (yo->alCapturado_)
        yo->alCapturado_(yo->capturado_, yo->capturadoHasta_);
    yo->capturado_.resize(0); // keeps its room for the next fragment
}
