#include "plataforma/Microfono.h"

#include "plataforma/Apagado.h"
#include "plataforma/DispositivosSistema.h"
#include "plataforma/FlujoPulse.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <QTimer>

#include <mutex>

namespace {

// Between a capture and its reader: the reader calls out only while it is
// open, holding its mutex, so once detener has closed it no block follows.
struct Puerta {
    std::mutex mutex;
    bool abierta = true;
    std::function<void(const BloqueAudio&)> alBloque;
    std::function<void(const QString&)> alError;
};

// Lives on the capture thread, which opens, watches and closes the stream;
// what the stream reads is cut into fixed blocks and handed on right on
// libpulse's thread, which is awake for it anyway.
class Lector : public QObject {
public:
    Lector(QByteArray dispositivo, int frecuencia, int canales)
        : dispositivo_(std::move(dispositivo)), frecuencia_(frecuencia), canales_(canales)
    {
    }
    ~Lector() override { parar(); }

    // A refusal is told to the capture's error callback, as a later
    // failure is.
    void arrancar(std::shared_ptr<Puerta> puerta)
    {
        puerta_ = std::move(puerta);
        {
            std::lock_guard g(puerta_->mutex);
            if (!puerta_->abierta)
                return;
        }
        const QString error = abrirFuente();
        if (!error.isEmpty()) {
            qWarning("Micrófono: %s", qUtf8Printable(error));
            avisar(QStringLiteral("No se pudo abrir el micrófono."));
        }
    }

    QString abrirFuente()
    {
        fuente_ = std::make_unique<FlujoPulse>(FlujoPulse::Sentido::captura, frecuencia_, canales_, dispositivo_,
                                               QByteArrayLiteral("Zuvi IA: micrófono"));
        // About a block of buffering keeps the delay to the recognizer low.
        const qint64 porBloque = qint64(sizeof(float)) * canales_ * Microfono::framesPorBloque;
        const QString error = fuente_->abrir(
            FlujoPulse::limiteApertura, porBloque,
            [this](const QByteArray& datos, std::chrono::steady_clock::time_point ultimo) { cortar(datos, ultimo); });
        if (!error.isEmpty()) {
            parar();
            return error;
        }
        // A server that goes away or a device that is removed fails the
        // stream; the check is ours to make.
        sondeo_ = new QTimer(this);
        connect(sondeo_, &QTimer::timeout, this, &Lector::revisar);
        sondeo_->start(sondeoDispositivo);
        return {};
    }

    void parar()
    {
        delete sondeo_;
        sondeo_ = nullptr;
        fuente_.reset();
        pendiente_.clear();
    }

private:
    static constexpr std::chrono::milliseconds sondeoDispositivo{200};

    // Once, then the capture is stopped; the owner decides what follows.
    void revisar()
    {
        if (!fuente_ || !fuente_->fallido())
            return;
        parar();
        avisar(QStringLiteral("El micrófono dejó de entregar audio."));
    }

    // Once: the callback is dropped as it is called.
    void avisar(const QString& texto)
    {
        if (!puerta_)
            return;
        std::lock_guard g(puerta_->mutex);
        auto alError = std::move(puerta_->alError);
        puerta_->alError = nullptr;
        if (puerta_->abierta && alError)
            alError(texto);
    }

    // libpulse's thread, until the stream is closed. A read may end inside
    // a block: its bytes wait for the next read.
    void cortar(const QByteArray& datos, std::chrono::steady_clock::time_point ultimo)
    {
        pendiente_.append(datos);
        const qsizetype porBloque = qsizetype(sizeof(float)) * canales_ * Microfono::framesPorBloque;
        qsizetype inicio = 0;
        for (; pendiente_.size() - inicio >= porBloque; inicio += porBloque) {
            const auto* f = reinterpret_cast<const float*>(pendiente_.constData() + inicio);
            BloqueAudio b;
            b.canales = canales_;
            b.frecuencia = frecuencia_;
            b.muestras.assign(f, f + porBloque / qsizetype(sizeof(float)));
            b.capturado = std::chrono::steady_clock::now();
            b.sonado = sonado(ultimo, pendiente_.size() - inicio - porBloque);
            std::lock_guard g(puerta_->mutex);
            if (!puerta_->abierta)
                break;
            puerta_->alBloque(b);
        }
        pendiente_.remove(0, inicio);
    }

    // The frames read after a block were captured after it.
    std::chrono::steady_clock::time_point sonado(std::chrono::steady_clock::time_point ultimo,
                                                 qsizetype bytesDespues) const
    {
        if (ultimo == std::chrono::steady_clock::time_point{})
            return {};
        const qint64 frames = bytesDespues / qsizetype(sizeof(float) * size_t(canales_));
        return ultimo - std::chrono::microseconds(frames * 1'000'000 / frecuencia_);
    }

    std::optional<QByteArray> dispositivo_;
    int frecuencia_;
    int canales_;
    std::unique_ptr<FlujoPulse> fuente_;
    QByteArray pendiente_; // libpulse's thread while the stream is open
    std::shared_ptr<Puerta> puerta_;
    QTimer* sondeo_ = nullptr; // child; lives between arrancar and parar
};

constexpr std::chrono::milliseconds esperaAlSalir{2000};

// Every capture's reader lives on this one thread, kept until the process
// ends: a sound server that stops answering holds that thread, never the
// caller's.
QThread& hiloCaptura()
{
    static QThread* hilo = [] {
        auto* h = new QThread;
        h->setObjectName(QStringLiteral("captura"));
        h->start();
        // The sound library's own state goes at exit: no call of this
        // thread may still be under way then.
        Apagado::alApagar([h] {
            h->quit();
            h->wait(QDeadlineTimer(esperaAlSalir));
        });
        return h;
    }();
    return *hilo;
}

// Starting and stopping are handed to the capture thread and never waited
// for.
class CapturaQt final : public CapturaAudio {
public:
    CapturaQt(const QByteArray& dispositivo, int frecuencia, int canales)
        : frecuencia_(frecuencia), canales_(canales), lector_(new Lector(dispositivo, frecuencia, canales))
    {
        lector_->moveToThread(&hiloCaptura());
    }

    ~CapturaQt() override
    {
        detener();
        QMetaObject::invokeMethod(
            lector_, [l = lector_] { l->deleteLater(); }, Qt::QueuedConnection);
    }

    int frecuencia() const override { return frecuencia_; }
    int canales() const override { return canales_; }

    void iniciar(std::function<void(const BloqueAudio&)> alBloque, std::function<void(const QString&)> alError) override
    {
        detener();
        puerta_ = std::make_shared<Puerta>();
        puerta_->alBloque = std::move(alBloque);
        puerta_->alError = std::move(alError);
        QMetaObject::invokeMethod(
            lector_, [l = lector_, p = puerta_] { l->arrancar(p); }, Qt::QueuedConnection);
    }

    void detener() override
    {
        if (!puerta_)
            return;
        {
            // Waits at most for a block being handed on, never for the server.
            std::lock_guard g(puerta_->mutex);
            puerta_->abierta = false;
        }
        puerta_.reset();
        QMetaObject::invokeMethod(
            lector_, [l = lector_] { l->parar(); }, Qt::QueuedConnection);
    }

private:
    int frecuencia_;
    int canales_;
    Lector* lector_; // deleted on the capture thread
    std::shared_ptr<Puerta> puerta_;
};

// The device and its format come from the device list, which never waits
// long for the server.
class MicrofonoPulse final : public Microfono {
public:
    std::unique_ptr<CapturaAudio> abrir(const std::optional<QString>& uid) override
    {
        DispositivosSistema& dispositivos = DispositivosSistema::sistema();
        const std::optional<QString> nombre = uid ? uid : dispositivos.predeterminado(true);
        std::optional<DispositivosSistema::Registro> elegido;
        if (nombre) {
            for (const auto& r : dispositivos.listar(true)) {
                if (r.nombre == *nombre)
                    elegido = r;
            }
        }
        if (!elegido)
            throw ErrorCaptura(ErrorCaptura::Tipo::dispositivo, sinDispositivo, "dispositivo no listado");
        if (elegido->frecuencia <= 0 || elegido->canales <= 0)
            throw ErrorCaptura(ErrorCaptura::Tipo::formato, 0, "sin formato");
        return std::make_unique<CapturaQt>(elegido->nombre->toUtf8(), elegido->frecuencia, elegido->canales);
    }
};

} // namespace

Microfono& Microfono::sistema()
{
    static MicrofonoPulse unico;
    return unico;
}
