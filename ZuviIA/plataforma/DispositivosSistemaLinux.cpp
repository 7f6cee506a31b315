#include "plataforma/DispositivosSistema.h"

#include "plataforma/Apagado.h"
#include "plataforma/Receptor.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <pulse/pulseaudio.h>

#include <condition_variable>
#include <map>
#include <mutex>

namespace {

std::mutex anotadorMutex;
std::function<void(const QString&)> anotador = [](const QString& t) { qWarning("%s", qUtf8Printable(t)); };

void anotar(const QString& texto)
{
    std::function<void(const QString&)> f;
    {
        std::lock_guard g(anotadorMutex);
        f = anotador;
    }
    if (f)
        f(texto);
}

QString propiedad(const pa_proplist* lista, const char* clave)
{
    const char* v = lista ? pa_proplist_gets(lista, clave) : nullptr;
    return v ? QString::fromUtf8(v) : QString();
}

std::optional<QString> textoSiHay(const char* v)
{
    if (!v || !*v)
        return std::nullopt;
    return QString::fromUtf8(v);
}

template <typename Info>
DispositivosSistema::Registro registroDe(const Info* i)
{
    const auto p = DispositivosSistema::propiedades(QString::fromUtf8(i->name ? i->name : ""),
                                                    QString::fromUtf8(i->driver ? i->driver : ""),
                                                    [&](const char* clave) { return propiedad(i->proplist, clave); });
    DispositivosSistema::Registro r;
    r.indice = i->index;
    r.nombre = textoSiHay(i->name);
    r.descripcion = textoSiHay(i->description);
    r.fabricante = textoSiHay(i->proplist ? pa_proplist_gets(i->proplist, PA_PROP_DEVICE_VENDOR_NAME) : nullptr);
    r.transporte = DispositivosSistema::transporte(p);
    r.canales = i->channel_map.channels;
    r.frecuencia = int(i->sample_spec.rate);
    return r;
}

// One connection to the server, owned by libpulse's own thread. Everything
// the server says lands in a cache there (lists, defaults, the outputs'
// mute and volume) and reaches the observers on the GUI thread; callers
// read the cache. The GUI thread never waits on the server; another thread
// waits at most `limiteEspera` for the first lists of a connection.
class DispositivosPulse final : public DispositivosSistema {
public:
    explicit DispositivosPulse(QByteArray servidor = {})
        : servidor_(std::move(servidor)), lazo_(pa_threaded_mainloop_new())
    {
        pa_threaded_mainloop_start(lazo_);
        Bloqueo b(lazo_);
        intentar();
    }

    ~DispositivosPulse() override
    {
        apagar();
        pa_threaded_mainloop_free(lazo_);
    }

    // The loop's thread ends with its connection; later calls answer
    // without a server.
    void apagar()
    {
        {
            Bloqueo b(lazo_);
            if (apagado_)
                return;
            apagado_ = true;
            soltarContexto();
            quitarReintento();
        }
        pa_threaded_mainloop_stop(lazo_);
        std::lock_guard g(cacheMutex_);
        intentando_ = false;
        hayNovedad_.notify_all();
    }

    std::vector<Registro> listar(bool entrada) override
    {
        esperarPrimeraLista();
        std::lock_guard g(cacheMutex_);
        std::vector<Registro> lista;
        for (const auto& [indice, r] : entrada ? entradas_ : salidas_)
            lista.push_back(r);
        return lista;
    }

    std::optional<EstadoSalida> estadoSalida(std::optional<uint32_t> indice) override
    {
        std::lock_guard g(cacheMutex_);
        if (!indice) {
            for (const auto& [i, r] : salidas_) {
                if (r.nombre == salidaPorDefecto_)
                    indice = i;
            }
            if (!indice)
                return std::nullopt;
        }
        auto it = estados_.find(*indice);
        if (it == estados_.end())
            return EstadoSalida{};
        return it->second;
    }

    std::optional<QString> predeterminado(bool entrada) override
    {
        esperarPrimeraLista();
        std::lock_guard g(cacheMutex_);
        const QString& nombre = entrada ? entradaPorDefecto_ : salidaPorDefecto_;
        if (!conocido_ || nombre.isEmpty())
            return std::nullopt;
        return nombre;
    }

    void observar(std::function<void()> alCambiar) override
    {
        {
            std::lock_guard g(cacheMutex_);
            observadores_.push_back(std::move(alCambiar));
        }
    }

    void observarSalidas(std::function<void()> alCambiar) override
    {
        {
            std::lock_guard g(cacheMutex_);
            observadoresSalidas_.push_back(std::move(alCambiar));
        }
    }

private:
    struct Bloqueo {
        explicit Bloqueo(pa_threaded_mainloop* l) : lazo(l) { pa_threaded_mainloop_lock(lazo); }
        ~Bloqueo() { pa_threaded_mainloop_unlock(lazo); }
        pa_threaded_mainloop* lazo;
    };

    static bool enHiloGui()
    {
        return QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
    }

    // Off the GUI thread, a caller that comes before the first lists waits
    // for the attempt under way, never longer than the limit.
    void esperarPrimeraLista()
    {
        if (enHiloGui())
            return;
        std::unique_lock g(cacheMutex_);
        const uint64_t intento = intentosAcabados_;
        hayNovedad_.wait_for(g, limiteEspera,
                             [&] { return conocido_ || !intentando_ || intentosAcabados_ != intento; });
    }

    // Loop lock held. Starts a connection; it goes on in the callbacks.
    void intentar()
    {
        if (apagado_ || contexto_)
            return;
        pa_mainloop_api* api = pa_threaded_mainloop_get_api(lazo_);
        contexto_ = pa_context_new(api, "Zuvi IA");
        if (!contexto_) {
            reintentarLuego(pausaReconexion);
            return;
        }
        {
            std::lock_guard g(cacheMutex_);
            intentando_ = true;
        }
        pa_context_set_state_callback(contexto_, &alEstado, this);
        if (pa_context_connect(contexto_, servidor_.isEmpty() ? nullptr : servidor_.constData(), PA_CONTEXT_NOAUTOSPAWN,
                               nullptr)
            < 0) {
            sinServidor();
            return;
        }
        plazo_ = temporizador(limiteEspera, &alPlazo);
    }

    pa_time_event* temporizador(std::chrono::microseconds espera, pa_time_event_cb_t alVencer)
    {
        pa_mainloop_api* api = pa_threaded_mainloop_get_api(lazo_);
        timeval cuando{};
        pa_gettimeofday(&cuando);
        pa_timeval_add(&cuando, pa_usec_t(espera.count()));
        return api->time_new(api, &cuando, alVencer, this);
    }

    void quitarTemporizador(pa_time_event*& evento)
    {
        if (!evento)
            return;
        pa_mainloop_api* api = pa_threaded_mainloop_get_api(lazo_);
        api->time_free(evento);
        evento = nullptr;
    }

    void quitarReintento() { quitarTemporizador(reintento_); }

    // Loop lock held.
    void reintentarLuego(std::chrono::microseconds pausa)
    {
        if (reintento_ || apagado_)
            return;
        reintento_ = temporizador(pausa, &alReintento);
    }

    static void alReintento(pa_mainloop_api*, pa_time_event*, const timeval*, void* datos)
    {
        auto* yo = static_cast<DispositivosPulse*>(datos);
        yo->quitarReintento();
        yo->intentar();
    }

    // The attempt did not reach its first lists in time: the server hangs.
    // What it said last stays; it is asked again only after a pause, so a
    // hung server is reported once, not at every retry.
    static void alPlazo(pa_mainloop_api*, pa_time_event*, const timeval*, void* datos)
    {
        auto* yo = static_cast<DispositivosPulse*>(datos);
        yo->quitarTemporizador(yo->plazo_);
        if (!yo->contexto_)
            return;
        anotar(QStringLiteral("Dispositivos: el servidor de sonido no respondió en %1 ms; uso lo último que dijo")
                   .arg(limiteEspera.count()));
        yo->soltarContexto();
        yo->acabarIntento();
        yo->reintentarLuego(pausaTrasAtasco);
    }

    // Loop lock held. No server (not started, or gone): no devices, and a
    // new attempt in a while.
    void sinServidor()
    {
        soltarContexto();
        bool habia = false;
        {
            std::lock_guard g(cacheMutex_);
            habia = conocido_;
            conocido_ = false;
            entradas_.clear();
            salidas_.clear();
            estados_.clear();
            entradaPorDefecto_.clear();
            salidaPorDefecto_.clear();
        }
        if (habia) {
            caido_ = true;
            avisar();
            avisar(true);
        }
        acabarIntento();
        reintentarLuego(pausaReconexion);
    }

    void acabarIntento()
    {
        std::lock_guard g(cacheMutex_);
        intentando_ = false;
        ++intentosAcabados_;
        hayNovedad_.notify_all();
    }

    // Loop lock held. Every list of the server has arrived: the callers
    // may read them and the observers hear of them.
    void listado()
    {
        quitarTemporizador(plazo_);
        {
            std::lock_guard g(cacheMutex_);
            conocido_ = true;
        }
        acabarIntento();
        if (caido_) {
            caido_ = false;
            anotar(QStringLiteral("Dispositivos: el servidor de sonido volvió"));
        }
        avisar();
        avisar(true);
    }

    void soltarContexto()
    {
        quitarTemporizador(plazo_);
        pendientes_ = 0;
        if (!contexto_)
            return;
        pa_context_set_state_callback(contexto_, nullptr, nullptr);
        pa_context_set_subscribe_callback(contexto_, nullptr, nullptr);
        pa_context_disconnect(contexto_);
        pa_context_unref(contexto_);
        contexto_ = nullptr;
    }

    // Loop lock held, on a ready connection: the events from now on, then
    // the lists and defaults as they stand.
    void empezarListas()
    {
        pa_context_set_subscribe_callback(contexto_, &alEvento, this);
        soltar(pa_context_subscribe(contexto_,
                                    pa_subscription_mask_t(PA_SUBSCRIPTION_MASK_SINK | PA_SUBSCRIPTION_MASK_SOURCE
                                                           | PA_SUBSCRIPTION_MASK_SERVER),
                                    nullptr, nullptr));
        pendientes_ = 3;
        soltar(pa_context_get_sink_info_list(contexto_, &alSalidaLista, this));
        soltar(pa_context_get_source_info_list(contexto_, &alFuenteLista, this));
        soltar(pa_context_get_server_info(contexto_, &alServidorLista, this));
    }

    static void soltar(pa_operation* op)
    {
        if (op)
            pa_operation_unref(op);
    }

    // One of the first lists has ended.
    void unaMenos()
    {
        if (pendientes_ > 0 && --pendientes_ == 0)
            listado();
    }

    void avisar(bool salidas = false)
    {
        std::vector<std::function<void()>> copia;
        {
            std::lock_guard g(cacheMutex_);
            copia = salidas ? observadoresSalidas_ : observadores_;
        }
        if (copia.empty() || !QCoreApplication::instance())
            return;
        Receptor<DispositivosPulse>::enviar(receptor_, [copia](DispositivosPulse&) {
            for (const auto& f : copia)
                f();
        });
    }

    // Loop lock held. During the first lists the observers hear once, at
    // their end; afterwards, a device that comes is a change of the set,
    // and a mute or volume change is one of the outputs.
    void guardar(const Registro& r, std::optional<EstadoSalida> estado)
    {
        bool nuevo = false;
        bool cambioEstado = false;
        {
            std::lock_guard g(cacheMutex_);
            auto& mapa = estado ? salidas_ : entradas_;
            nuevo = !mapa.contains(r.indice);
            mapa[r.indice] = r;
            if (estado) {
                auto& guardado = estados_[r.indice];
                cambioEstado = guardado.silenciada != estado->silenciada || guardado.volumen != estado->volumen;
                guardado = *estado;
            }
        }
        if (pendientes_ > 0)
            return;
        if (nuevo)
            avisar();
        if (cambioEstado)
            avisar(true);
    }

    void olvidar(bool salida, uint32_t indice)
    {
        bool estaba = false;
        {
            std::lock_guard g(cacheMutex_);
            estaba = (salida ? salidas_ : entradas_).erase(indice) > 0;
            if (salida)
                estados_.erase(indice);
        }
        if (estaba && pendientes_ == 0)
            avisar();
    }

    void guardarServidor(const pa_server_info* i)
    {
        const QString entrada = QString::fromUtf8(i->default_source_name ? i->default_source_name : "");
        const QString salida = QString::fromUtf8(i->default_sink_name ? i->default_sink_name : "");
        bool cambio = false;
        {
            std::lock_guard g(cacheMutex_);
            cambio = entrada != entradaPorDefecto_ || salida != salidaPorDefecto_;
            entradaPorDefecto_ = entrada;
            salidaPorDefecto_ = salida;
        }
        if (cambio && pendientes_ == 0)
            avisar();
    }

    static EstadoSalida estadoDe(const pa_sink_info* i)
    {
        EstadoSalida e;
        e.silenciada = i->mute != 0;
        e.volumen = float(pa_cvolume_max(&i->volume)) / float(PA_VOLUME_NORM);
        return e;
    }

    // On libpulse's thread, loop lock held. A connection that fails or
    // ends is dropped later, outside its own callback.
    static void alEstado(pa_context* c, void* datos)
    {
        auto* yo = static_cast<DispositivosPulse*>(datos);
        if (c != yo->contexto_)
            return;
        const pa_context_state_t e = pa_context_get_state(c);
        if (e == PA_CONTEXT_READY) {
            yo->empezarListas();
        } else if (!PA_CONTEXT_IS_GOOD(e)) {
            pa_mainloop_api* api = pa_threaded_mainloop_get_api(yo->lazo_);
            api->defer_new(api, &alCaer, yo);
        }
    }

    static void alCaer(pa_mainloop_api* api, pa_defer_event* evento, void* datos)
    {
        api->defer_free(evento);
        auto* yo = static_cast<DispositivosPulse*>(datos);
        if (yo->contexto_ && !PA_CONTEXT_IS_GOOD(pa_context_get_state(yo->contexto_)))
            yo->sinServidor();
    }

    // The answers of an older connection are not this one's.
    static DispositivosPulse* de(pa_context* c, void* datos)
    {
        auto* yo = static_cast<DispositivosPulse*>(datos);
        return c == yo->contexto_ ? yo : nullptr;
    }

    static void alFuente(pa_context* c, const pa_source_info* i, int fin, void* datos)
    {
        auto* yo = de(c, datos);
        // A monitor repeats an output; it is not a microphone.
        if (yo && fin == 0 && i && i->monitor_of_sink == PA_INVALID_INDEX)
            yo->guardar(registroDe(i), std::nullopt);
    }

    static void alFuenteLista(pa_context* c, const pa_source_info* i, int fin, void* datos)
    {
        alFuente(c, i, fin, datos);
        if (auto* yo = de(c, datos); yo && fin != 0)
            yo->unaMenos();
    }

    static void alSalida(pa_context* c, const pa_sink_info* i, int fin, void* datos)
    {
        if (auto* yo = de(c, datos); yo && fin == 0 && i)
            yo->guardar(registroDe(i), estadoDe(i));
    }

    static void alSalidaLista(pa_context* c, const pa_sink_info* i, int fin, void* datos)
    {
        alSalida(c, i, fin, datos);
        if (auto* yo = de(c, datos); yo && fin != 0)
            yo->unaMenos();
    }

    static void alServidor(pa_context* c, const pa_server_info* i, void* datos)
    {
        if (auto* yo = de(c, datos); yo && i)
            yo->guardarServidor(i);
    }

    static void alServidorLista(pa_context* c, const pa_server_info* i, void* datos)
    {
        alServidor(c, i, datos);
        if (auto* yo = de(c, datos))
            yo->unaMenos();
    }

    // Runs on libpulse's thread with the loop lock held: never wait here.
    static void alEvento(pa_context* c, pa_subscription_event_type_t t, uint32_t indice, void* datos)
    {
        auto* yo = de(c, datos);
        if (!yo)
            return;
        const auto facilidad = t & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
        const bool baja = (t & PA_SUBSCRIPTION_EVENT_TYPE_MASK) == PA_SUBSCRIPTION_EVENT_REMOVE;
        if (facilidad == PA_SUBSCRIPTION_EVENT_SERVER)
            soltar(pa_context_get_server_info(c, &alServidor, yo));
        else if (facilidad == PA_SUBSCRIPTION_EVENT_SINK && baja)
            yo->olvidar(true, indice);
        else if (facilidad == PA_SUBSCRIPTION_EVENT_SINK)
            soltar(pa_context_get_sink_info_by_index(c, indice, &alSalida, yo));
        else if (facilidad == PA_SUBSCRIPTION_EVENT_SOURCE && baja)
            yo->olvidar(false, indice);
        else if (facilidad == PA_SUBSCRIPTION_EVENT_SOURCE)
            soltar(pa_context_get_source_info_by_index(c, indice, &alFuente, yo));
    }

    QByteArray servidor_;
    pa_threaded_mainloop* lazo_;
    // Loop lock held for these.
    pa_context* contexto_ = nullptr;
    pa_time_event* reintento_ = nullptr;
    pa_time_event* plazo_ = nullptr;
    int pendientes_ = 0; // first lists still to come on this connection
    bool apagado_ = false;
    bool caido_ = false;

    std::mutex cacheMutex_;
    std::condition_variable hayNovedad_;
    bool conocido_ = false;
    bool intentando_ = false;
    uint64_t intentosAcabados_ = 0;
    std::map<uint32_t, Registro> entradas_;
    std::map<uint32_t, Registro> salidas_;
    std::map<uint32_t, EstadoSalida> estados_;
    QString entradaPorDefecto_;
    QString salidaPorDefecto_;
    std::vector<std::function<void()>> observadores_;
    std::vector<std::function<void()>> observadoresSalidas_;
    // The notices reach the observers on the GUI thread.
    ReceptorPropio<DispositivosPulse> receptor_{*this};
};

} // namespace

DispositivosSistema& DispositivosSistema::sistema()
{
    // Kept until the process ends, its loop stopped before the
    // application object goes: tearing libpulse's loop down from a static
    // destructor at exit races its own thread.
    static DispositivosPulse* unico = [] {
        auto* d = new DispositivosPulse;
        Apagado::alApagar([d] { d->apagar(); });
        return d;
    }();
    return *unico;
}

std::unique_ptr<DispositivosSistema> DispositivosSistema::conServidor(const QString& servidor)
{
    return std::make_unique<DispositivosPulse>(servidor.toUtf8());
}

void DispositivosSistema::setAnotador(std::function<void(const QString&)> anotar)
{
    std::lock_guard g(anotadorMutex);
    anotador = std::move(anotar);
}
