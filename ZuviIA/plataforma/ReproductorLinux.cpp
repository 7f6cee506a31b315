#include "plataforma/Reproductor.h"
#include "plataforma/Apagado.h"
#include "plataforma/FlujoPulse.h"
#include "plataforma/Ritmo.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QPointer>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cmath>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>

namespace {

// Observers run on the player's thread holding `llamando`, which adding or
// removing one takes too: once removed, none of them is still running.
struct Observadores {
    std::mutex llamando;
    int siguiente = 0;
    std::map<int, std::function<void(const float*, size_t)>> salida;
    std::map<int, std::function<void(float)>> nivel;
};

using Instante = std::chrono::steady_clock::time_point;

// What callers queue: speech with the speed it was asked at, or an end
// marker, under the generation it was queued in, and when it came.
struct Elemento {
    std::vector<float> muestras;
    float ritmo = 1;
    std::function<void(bool)> fin;
    unsigned generacion = 0;
    Instante llegada = std::chrono::steady_clock::now();
};

// Shared between the callers' threads and the player's thread.
struct Cola {
    std::mutex mutex;
    std::deque<Elemento> elementos;
    // Raised by detener: the player drops what it holds of older numbers.
    unsigned generacion = 0;
    float ritmo = 1;
};

constexpr int msTic = 10;
// How long the output stays open with nothing to play: long enough to join
// the sentences of one answer, short enough not to hold the sound server
// playing silence.
constexpr qint64 framesAbiertoSinAudio = Reproductor::frecuencia * 300 / 1000;
// Queued at the server while speaking: a stall of the application shorter
// than this leaves no hole.
constexpr qint64 usBuffer = 300000;
// An utterance starts once this much of it is at hand (or all of it), so a
// producer that streams has a margin from its first word...
constexpr size_t framesPrebuffer = Reproductor::frecuencia * 250 / 1000;
// ...unless its producer has given what followed its first piece at least
// this many times faster than it plays: the system voice gives a sentence
// at dozens of times, and waiting for it only delays the first word.
constexpr double vecesAdelantado = 4;
// Silence kept queued between utterances: enough for the clock to run
// through a short stall, little enough that the next utterance does not
// wait long behind it.
constexpr qint64 framesSilencio = Reproductor::frecuencia * 80 / 1000;
// Speech without its end for this long: the producer is not coming back
// soon, and what is queued plays out rather than waiting.
constexpr int msSinProductor = 500;

// Lives on the player's thread: turns the queue into one stream to the sound
// server, stretched by Ritmo, and fires each end marker once the server says
// the audio before it has played.
class Motor : public QObject {
public:
    Motor(std::shared_ptr<Cola> cola, std::shared_ptr<Observadores> observadores,
          std::function<void(const QString&)> anotar)
        : cola_(std::move(cola)), observadores_(std::move(observadores)), anotar_(std::move(anotar)),
          ritmo_(Reproductor::frecuencia)
    {
        // A child, so it moves to the player's thread with the motor.
        tic_.setParent(this);
        tic_.setTimerType(Qt::PreciseTimer);
        tic_.setInterval(msTic);
        connect(&tic_, &QTimer::timeout, this, &Motor::avanzar);
    }

    void cerrar()
    {
        tic_.stop();
        sink_.reset();
        empezarSesion();
    }

    // Empty when ready; otherwise the Spanish reason, also logged.
    QString preparar(const std::optional<QString>& salida)
    {
        if (preparado_ && salida == salida_ && sink_)
            return {};
        cerrar();
        salida_ = salida;
        preparado_ = true;
        const QString error = abrir();
        if (!error.isEmpty()) {
            preparado_ = false;
            if (anotar_)
                anotar_(QStringLiteral("Reproductor: ") + error);
        }
        avanzar();
        return error;
    }

    void avanzar()
    {
        recoger();
        if (!sink_ && (!fifo_.empty() || !marcas_.empty())) {
            const QString error = abrir();
            if (!error.isEmpty()) {
                if (anotar_)
                    anotar_(QStringLiteral("Reproductor: ") + error);
                descartar(false);
                return;
            }
        }
        if (!sink_)
            return;
        if (sink_->fallido()) {
            // The server went away: what was queued is not heard, and the
            // next speech opens a new stream on a new connection.
            if (anotar_)
                anotar_(QStringLiteral("Reproductor: se perdió la salida de sonido"));
            cerrar();
            descartar(false);
            return;
        }
        escribir();
        avisarNiveles();
        avisarMarcas();
        // Counted from when the last speech was heard: closing drops what
        // the server still holds.
        if (fifo_.empty() && marcas_.empty() && !enFrase() && reproducidos() >= finAudio_ + framesAbiertoSinAudio)
            cerrar();
    }

    struct Marca {
        qint64 posicion; // frames of this output session
        std::function<void(bool)> fin;
    };

    QString abrir()
    {
        std::optional<QByteArray> dispositivo;
        if (salida_)
            dispositivo = salida_->toUtf8();
        sink_ = std::make_unique<FlujoPulse>(FlujoPulse::Sentido::reproduccion, Reproductor::frecuencia, 1, dispositivo,
                                             QByteArrayLiteral("Zuvi IA"));
        const qint64 bytesBuffer = qint64(sizeof(float)) * Reproductor::frecuencia * usBuffer / 1000000;
        const QString error = sink_->abrir(FlujoPulse::limiteApertura, bytesBuffer);
        if (!error.isEmpty()) {
            const bool noEsta = sink_->sinDispositivo();
            cerrar();
            if (noEsta)
                return QStringLiteral("No se encontró la salida de sonido.");
            return QStringLiteral("No se pudo abrir la salida de sonido (%1).").arg(error);
        }
        empezarSesion();
        tic_.start();
        return {};
    }

    // The counts of an output session, from nothing: what was written and
    // the level measured over it.
    void empezarSesion()
    {
        escritos_ = 0;
        finAudio_ = 0;
        empezada_ = false;
        niveles_.clear();
        sumaNivel_ = 0;
        framesNivel_ = 0;
    }

    // The player is going away: nothing more will play, and every marker
    // still queued is told so.
    void apagar()
    {
        recoger();
        descartar(false);
        cerrar();
    }

private:
    // Takes what callers queued; a newer generation first drops what the
    // player still held of the older ones.
    void recoger()
    {
        std::deque<Elemento> nuevos;
        unsigned generacion = 0;
        {
            std::lock_guard g(cola_->mutex);
            nuevos.swap(cola_->elementos);
            generacion = cola_->generacion;
        }
        if (generacion != generacion_) {
            generacion_ = generacion;
            descartar(true);
        }
        for (Elemento& e : nuevos) {
            // Queued before a stop that came while this thread was busy
            // (opening the output): dropped, and its marker still told.
            if (e.generacion != generacion_) {
                if (e.fin)
                    e.fin(false);
                continue;
            }
            if (e.fin) {
                agregar(ritmo_.vaciar());
                marcas_.push_back({escritos_ + qint64(fifo_.size()), std::move(e.fin)});
                enFrase_ = false;
            } else {
                ritmo_.setVelocidad(e.ritmo);
                const size_t antes = fifo_.size();
                agregar(ritmo_.procesar(e.muestras));
                // Until the utterance starts, how fast its producer gives
                // speech, from its first piece on.
                if (!empezada_) {
                    if (!primeraLlegada_)
                        primeraLlegada_ = e.llegada;
                    else
                        framesTrasPrimera_ += fifo_.size() - antes;
                    ultimaLlegada_ = e.llegada;
                }
                enFrase_ = true;
                entrega_.start();
            }
        }
    }

    void agregar(const std::vector<float>& muestras) { fifo_.insert(fifo_.end(), muestras.begin(), muestras.end()); }

    // Drops everything held; audio already in the server's buffer is cut by
    // opening the output again.
    void descartar(bool cortarSalida)
    {
        fifo_.clear();
        ritmo_.limpiar();
        enFrase_ = false;
        olvidarProductor();
        auto marcas = std::move(marcas_);
        marcas_.clear();
        // The next speech opens it again; nothing reopens it for silence.
        if (cortarSalida && sink_ && reproducidos() < finAudio_)
            cerrar();
        for (Marca& m : marcas)
            m.fin(false);
    }

    qint64 reproducidos() const { return sink_ ? sink_->usReproducidos() * Reproductor::frecuencia / 1000000 : 0; }

    // Speech waits for its producer: silence inside an utterance would be
    // a hole, so the server's prebuffer covers a late producer instead.
    bool enFrase() const { return enFrase_ && entrega_.isValid() && entrega_.elapsed() < msSinProductor; }

    void olvidarProductor()
    {
        primeraLlegada_.reset();
        framesTrasPrimera_ = 0;
    }

    // Whether the producer of the utterance at hand gave what followed its
    // first piece far faster than it plays: it will not leave the queue dry.
    bool adelantado() const
    {
        if (!primeraLlegada_ || framesTrasPrimera_ == 0)
            return false;
        const double segundos = std::chrono::duration<double>(ultimaLlegada_ - *primeraLlegada_).count();
        return double(framesTrasPrimera_) >= vecesAdelantado * segundos * Reproductor::frecuencia;
    }

    // Fills the server's buffer with speech once the utterance has its
    // prebuffer, or at once from a producer well ahead; between utterances
    // keeps a little silence queued, so the stream's clock runs on while a
    // marker waits.
    void escribir()
    {
        const qint64 libres = sink_->libres() / qint64(sizeof(float));
        if (libres <= 0)
            return;
        if (!empezada_) {
            empezada_ = !fifo_.empty() && (!enFrase() || fifo_.size() >= framesPrebuffer || adelantado());
            if (empezada_)
                olvidarProductor();
        } else if (fifo_.empty() && !enFrase()) {
            empezada_ = false;
        }
        size_t voz = 0;
        size_t largo = 0;
        if (empezada_) {
            // Speech alone: silence inside it would be a hole, so an empty
            // queue waits for the producer.
            voz = std::min(fifo_.size(), size_t(libres));
            largo = voz;
        } else {
            largo = size_t(std::clamp(framesSilencio - (escritos_ - reproducidos()), qint64(0), libres));
        }
        if (largo == 0)
            return;
        std::vector<float> trozo(largo, 0.0f);
        std::copy(fifo_.begin(), fifo_.begin() + std::ptrdiff_t(voz), trozo.begin());
        fifo_.erase(fifo_.begin(), fifo_.begin() + std::ptrdiff_t(voz));
        const qint64 hechos = sink_->escribir(reinterpret_cast<const char*>(trozo.data()),
                                              qint64(trozo.size() * sizeof(float)));
        if (hechos <= 0)
            return;
        const size_t n = size_t(hechos) / sizeof(float);
        if (voz > 0) {
            finAudio_ = escritos_ + qint64(std::min(voz, n));
        }
        medirNivel(trozo.data(), n);
        escritos_ += qint64(n);
        // Whatever the server did not take goes back to the front.
        if (voz > n)
            fifo_.insert(fifo_.begin(), trozo.begin() + std::ptrdiff_t(n), trozo.begin() + std::ptrdiff_t(voz));
        std::lock_guard g(observadores_->llamando);
        for (const auto& [clave, o] : observadores_->salida)
            o(trozo.data(), n);
    }

    // The RMS of every block written, kept with the position it starts at
    // until the server begins to play it: the microphone hears a block's
    // echo from its first frame, so a level that came only once the whole
    // block had played would come a block after its echo.
    void medirNivel(const float* m, size_t n)
    {
        for (size_t i = 0; i < n; ++i) {
            sumaNivel_ += double(m[i]) * m[i];
            if (++framesNivel_ == Reproductor::framesNivel) {
                niveles_.push_back({escritos_ + qint64(i) + 1 - Reproductor::framesNivel,
                                    float(std::sqrt(sumaNivel_ / framesNivel_))});
                sumaNivel_ = 0;
                framesNivel_ = 0;
            }
        }
    }

    void avisarNiveles()
    {
        const qint64 hechos = reproducidos();
        std::lock_guard g(observadores_->llamando);
        while (!niveles_.empty() && niveles_.front().posicion <= hechos) {
            for (const auto& [clave, o] : observadores_->nivel)
                o(niveles_.front().rms);
            niveles_.pop_front();
        }
    }

    void avisarMarcas()
    {
        const qint64 hechos = reproducidos();
        while (!marcas_.empty() && marcas_.front().posicion <= hechos) {
            auto fin = std::move(marcas_.front().fin);
            marcas_.pop_front();
            fin(true);
        }
    }

    struct NivelBloque {
        qint64 posicion;
        float rms;
    };

    std::shared_ptr<Cola> cola_;
    std::shared_ptr<Observadores> observadores_;
    std::function<void(const QString&)> anotar_;
    Ritmo ritmo_;
    QTimer tic_;
    std::unique_ptr<FlujoPulse> sink_;
    std::optional<QString> salida_;
    bool preparado_ = false;
    unsigned generacion_ = 0;
    std::deque<float> fifo_;
    std::deque<Marca> marcas_;
    qint64 escritos_ = 0;   // frames handed to the server this session
    qint64 finAudio_ = 0;   // where the last speech written ends
    bool empezada_ = false; // the utterance's speech is being written
    bool enFrase_ = false;  // speech came after the last end marker
    QElapsedTimer entrega_; // since the last speech came
    // Before an utterance starts: when its first piece and its latest came,
    // and how much came after the first.
    std::optional<Instante> primeraLlegada_;
    Instante ultimaLlegada_;
    size_t framesTrasPrimera_ = 0;
    std::deque<NivelBloque> niveles_;
    double sumaNivel_ = 0;
    int framesNivel_ = 0;
};

// Every player's thread, so that none is still in the sound library when
// its state goes at exit; a thread gone by then is skipped.
struct HiloPlayer {
    QPointer<QThread> hilo;
    QPointer<Motor> motor;
    // Set under mutexHilos once the exit has ended the thread: its engine
    // may be deleted from then on, so the player posts nothing more to it.
    std::shared_ptr<bool> terminado;
};

std::mutex mutexHilos;

void esperarAlSalir(std::vector<HiloPlayer>& hilos)
{
    std::lock_guard g(mutexHilos);
    for (HiloPlayer& h : hilos) {
        if (*h.terminado)
            continue;
        *h.terminado = true;
        if (h.motor)
            QMetaObject::invokeMethod(
                h.motor.data(),
                [m = h.motor.data(), t = h.hilo] {
                    m->apagar();
                    if (t)
                        t->quit();
                },
                Qt::QueuedConnection);
    }
    for (HiloPlayer& h : hilos) {
        if (h.hilo)
            h.hilo->wait(QDeadlineTimer(2000));
    }
}

std::vector<HiloPlayer>& hilosPlayer()
{
    static std::vector<HiloPlayer> hilos;
    static const bool registrado = [] {
        Apagado::alApagar([] { esperarAlSalir(hilos); });
        return true;
    }();
    (void)registrado;
    return hilos;
}

class ReproductorQt final : public Reproductor {
public:
    explicit ReproductorQt(std::function<void(const QString&)> anotar)
        : cola_(std::make_shared<Cola>()), observadores_(std::make_shared<Observadores>()), hilo_(new QThread),
          motor_(new Motor(cola_, observadores_, std::move(anotar)))
    {
        hilo_->setObjectName(QStringLiteral("reproductor"));
        motor_->moveToThread(hilo_);
        // Each goes once the thread has ended, which may be after the player.
        QObject::connect(hilo_, &QThread::finished, motor_, &QObject::deleteLater);
        QObject::connect(hilo_, &QThread::finished, hilo_, &QObject::deleteLater);
        hilo_->start(QThread::TimeCriticalPriority);
        std::lock_guard g(mutexHilos);
        auto& hilos = hilosPlayer();
        hilos.erase(std::remove_if(hilos.begin(), hilos.end(), [](const HiloPlayer& h) { return !h.hilo; }),
                    hilos.end());
        hilos.push_back({hilo_, motor_, terminado_});
    }

    // Never waits: a stalled sound server holds the player's thread, not
    // the caller's. Nothing scheduled plays after this.
    ~ReproductorQt() override
    {
        detener();
        std::lock_guard g(mutexHilos);
        if (*terminado_)
            return;
        *terminado_ = true;
        QMetaObject::invokeMethod(
            motor_,
            [m = motor_, h = hilo_] {
                m->apagar();
                h->quit();
            },
            Qt::QueuedConnection);
    }

    // Handed to the player's thread and never waited for: an output that
    // cannot open is logged, and what is scheduled reports not heard.
    void preparar(const std::optional<QString>& salida) override
    {
        if (QThread::currentThread() == hilo_) {
            motor_->preparar(salida);
            return;
        }
        alMotor([m = motor_, salida] { m->preparar(salida); });
    }

    void detener() override
    {
        // What is still queued stays for the player's thread, which drops
        // it by its older generation and tells its markers: a stop while
        // that thread opens the output loses no end notice.
        {
            std::lock_guard g(cola_->mutex);
            ++cola_->generacion;
        }
        despertar();
    }

    void velocidad(float ritmo) override
    {
        std::lock_guard g(cola_->mutex);
        cola_->ritmo = ritmo > 0 ? ritmo : 1;
    }

    void programar(std::vector<float> muestras) override
    {
        if (muestras.empty())
            return;
        {
            std::lock_guard g(cola_->mutex);
            cola_->elementos.push_back({std::move(muestras), cola_->ritmo, {}, cola_->generacion});
        }
        despertar();
    }

    void programarFin(std::function<void(bool)> alSonar) override
    {
        {
            std::lock_guard g(cola_->mutex);
            cola_->elementos.push_back({{}, cola_->ritmo, std::move(alSonar), cola_->generacion});
        }
        despertar();
    }

    std::unique_ptr<Observacion> observarSalida(std::function<void(const float*, size_t)> observador) override
    {
        return observar(&Observadores::salida, std::move(observador));
    }

    std::unique_ptr<Observacion> observarNivel(std::function<void(float)> observador) override
    {
        return observar(&Observadores::nivel, std::move(observador));
    }

private:
    template <typename F>
    std::unique_ptr<Observacion> observar(std::map<int, F> Observadores::*lista, F observador)
    {
        int clave;
        {
            std::lock_guard g(observadores_->llamando);
            clave = observadores_->siguiente++;
            (*observadores_.*lista)[clave] = std::move(observador);
        }
        // The player may go first: the observation then has nothing to remove.
        return std::make_unique<Observacion>([w = std::weak_ptr(observadores_), lista, clave] {
            if (auto o = w.lock()) {
                std::lock_guard g(o->llamando);
                ((*o).*lista).erase(clave);
            }
        });
    }

    // New work is handed on at once rather than at the next tick.
    void despertar()
    {
        alMotor([m = motor_] { m->avanzar(); });
    }

    template <typename F>
    void alMotor(F accion)
    {
        std::lock_guard g(mutexHilos);
        if (!*terminado_)
            QMetaObject::invokeMethod(motor_, std::move(accion), Qt::QueuedConnection);
    }

    std::shared_ptr<Cola> cola_;
    std::shared_ptr<Observadores> observadores_;
    QThread* hilo_; // deletes itself once finished
    Motor* motor_;  // deleted once its thread has finished
    std::shared_ptr<bool> terminado_ = std::make_shared<bool>(false);
};

} // namespace

std::shared_ptr<Reproductor> Reproductor::crear(std::function<void(const QString&)> anotar)
{
    return std::make_shared<ReproductorQt>(std::move(anotar));
}
