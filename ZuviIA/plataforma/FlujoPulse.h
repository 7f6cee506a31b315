#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>

struct pa_context;
struct pa_stream;
struct pa_threaded_mainloop;

// One audio stream to the sound server, on a connection and a libpulse
// loop of its own. Every call takes the loop lock and acts only while the
// connection and the stream are ready: once either fails (the server went
// away, the device was removed) the stream reports fallido() and does
// nothing more, and its owner closes it and opens a new one. Opening waits
// at most `limite`; nothing else waits for the server.
class FlujoPulse {
public:
    enum class Sentido { reproduccion, captura };

    FlujoPulse(Sentido sentido, int frecuencia, int canales, std::optional<QByteArray> dispositivo, QByteArray nombre);
    ~FlujoPulse();
    FlujoPulse(const FlujoPulse&) = delete;
    FlujoPulse& operator=(const FlujoPulse&) = delete;

    // Capture hands what it read, and when the server captured its last
    // frame by the latency it reports (unset while it has reported none),
    // on libpulse's thread with the loop lock held: no hop to another
    // thread per fragment. It must not wait, nor call this stream.
    using AlCapturado = std::function<void(const QByteArray& datos, std::chrono::steady_clock::time_point ultimo)>;

    // Connects and opens the stream, holding about `bytesBuffer` on the
    // server; playback starts with the first 10 ms written. Empty when
    // open, else why not.
    QString abrir(std::chrono::milliseconds limite, qint64 bytesBuffer, AlCapturado alCapturado = {});
    // Closes the stream and its connection; no callback runs after it.
    // Safe to call twice, from any thread but libpulse's.
    void cerrar();
    bool abierto();
    bool fallido() const { return fallido_; }
    // The last opening failed because the server has no such device.
    bool sinDispositivo() const { return sinDispositivo_; }

    // Playback: what the server takes now, in bytes; -1 when failed.
    qint64 libres();
    qint64 escribir(const char* datos, qint64 bytes);
    // Playback: the microseconds of audio the server has played.
    qint64 usReproducidos();

    // At quit: every stream still open is closed, so that no libpulse
    // thread outlives the application.
    static void cerrarTodos();

    static constexpr std::chrono::milliseconds limiteApertura{2000};

private:
    bool listo() const;
    template <typename F>
    bool esperarHasta(F condicion, std::chrono::milliseconds limite);
    void soltar();
    static void alEstadoContexto(pa_context* c, void* datos);
    static void alEstadoFlujo(pa_stream* s, void* datos);
    static void alMovido(pa_stream* s, void* datos);
    static void alLeer(pa_stream* s, size_t bytes, void* datos);

    const Sentido sentido_;
    const int frecuencia_;
    const int canales_;
    const std::optional<QByteArray> dispositivo_;
    const QByteArray nombre_;

    // Held by every call around the loop's life, so cerrar() never frees
    // the loop under another thread's call.
    std::mutex vida_;
    pa_threaded_mainloop* lazo_ = nullptr;
    // Under the loop lock.
    pa_context* contexto_ = nullptr;
    pa_stream* flujo_ = nullptr;
    QByteArray capturado_;
    std::chrono::steady_clock::time_point capturadoHasta_;
    AlCapturado alCapturado_;
    qint64 usUltimo_ = 0;
    std::atomic<bool> fallido_ = false;
    std::atomic<bool> sinDispositivo_ = false;
};
