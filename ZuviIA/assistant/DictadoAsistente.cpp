#include "assistant/DictadoAsistente.h"

#include "audio/EscuchaZuvi.h"
#include "audio/MotorDictado.h"
#include "core/ConsejoEscucha.h"
#include "core/Errores.h"
#include "core/Futuros.h"
#include "core/Registro.h"
#include "plataforma/Microfono.h"
#include "plataforma/Permisos.h"
#include "plataforma/Reconocedor.h"
#include "plataforma/Sonidos.h"

namespace {

using namespace std::chrono_literals;

constexpr auto esperaSilencio = 2s;
constexpr auto revisionAudio = 1s;

const QString avisoNoEscuche = QStringLiteral("No te escuché. Revisa el micrófono e inténtalo de nuevo.");

} // namespace

DictadoAsistente::DictadoAsistente(Capas capas, Dueno dueno) : capas_(std::move(capas)), dueno_(std::move(dueno)) {}

DictadoAsistente::~DictadoAsistente() = default;

MotorDictado& DictadoAsistente::motor()
{
    if (!motor_) {
        Q_ASSERT(capas_.reconocedor && capas_.microfono);
        motor_ = std::make_unique<MotorDictado>(*capas_.reconocedor, *capas_.microfono, capas_.sistema);
    }
    return *motor_;
}

void DictadoAsistente::alternar()
{
    if (dueno_.escuchando())
        detener();
    else
        iniciar();
}

void DictadoAsistente::iniciar()
{
    if (dueno_.escuchando() || iniciando_)
        return;
    if (permisosOK_ == true) {
        arrancar();
        return;
    }
    iniciando_ = true;
    const quint64 inicio = ++inicio_;
    Q_ASSERT(capas_.permisos);
    const auto permisos = MotorDictado::pedirPermisos(*capas_.permisos, tareas_);
    Futuros::luego(permisos, *receptor_, [this, inicio](const MotorDictado::RespuestaPermisos& r) {
        permisosOK_ = r.microfono && r.voz;
        // Stopped while the check ran (the voice step left, say): start nothing.
        if (inicio != inicio_)
            return;
        iniciando_ = false;
        if (r.microfono && r.voz)
            return arrancar();
        // The same words as the window's banner, which offers the mend.
        const FaltaReconocimiento falta = r.voz                                  ? FaltaReconocimiento::nada
                                          : r.falta == FaltaReconocimiento::nada ? FaltaReconocimiento::modelo
                                                                                 : r.falta;
        dueno_.fijarAviso(ConsejoEscucha::frase(r.microfono, falta));
    });
}

void DictadoAsistente::arrancar()
{
    // An answer read aloud would play into the microphone.
    if (capas_.callar)
        capas_.callar();
    dueno_.fijarAviso(std::nullopt);
    const QString previo = dueno_.texto();
    textoPrevio_ = previo.isEmpty() ? QString() : previo + QLatin1Char(' ');
    const quint64 captura = ++captura_;
    // The engine calls from its threads; each result hops here with its
    // capture's number.
    try {
        motor().iniciar(
            dueno_.microfono(),
            [receptor = *receptor_, captura](const QString& texto, bool final) {
                Receptor<DictadoAsistente>::enviar(receptor,
                                                   [=](DictadoAsistente& d) { d.recibir(captura, texto, final); });
            },
            [receptor = *receptor_, captura](float nivel) {
                Receptor<DictadoAsistente>::enviar(receptor, [=](DictadoAsistente& d) {
                    if (captura != d.captura_ || !d.dueno_.escuchando())
                        return;
                    d.ultimoAudio_ = d.capas_.reloj.monotono();
                    d.dueno_.fijarNivel(nivel);
                });
            },
            [receptor = *receptor_, captura](const QString&) {
                Receptor<DictadoAsistente>::enviar(receptor, [=](DictadoAsistente& d) { d.error(captura); });
            });
    } catch (const std::exception& e) {
        Registro::anotar(QStringLiteral("Dictado: no arrancó: ") + QString::fromUtf8(e.what()));
        dueno_.fijarAviso(mensajeParaUsuario(e, QStringLiteral("No pude abrir el micrófono.")));
        return;
    }
    dueno_.fijarEscuchando(true);
    if (EscuchaZuvi* e = capas_.escucha) {
        e->setPausas(e->pausas() + 1);
        e->detener();
    }
    ultimoAudio_ = capas_.reloj.monotono();
    vigilarAudio(captura);
    capas_.sonidos.reproducir(QStringLiteral("Tink"));
}

void DictadoAsistente::recibir(quint64 captura, const QString& texto, bool final)
{
    // Once a capture's text was sent, what it still says would refill the
    // emptied composer.
    if (captura != captura_ || captura == capturaEnviada_)
        return;
    // The recognizer ended by itself with nothing heard.
    if (final && dueno_.escuchando() && texto.trimmed().isEmpty()) {
        error(captura);
        return;
    }
    dueno_.fijarTexto(textoPrevio_ + texto);
    if (!dueno_.escuchando() || !dueno_.enviaAlCallar())
        return;
    silencio_ = capas_.reloj.despues(esperaSilencio, this, [this, captura] {
        if (!dueno_.escuchando())
            return;
        detener();
        if (dueno_.enviar())
            capturaEnviada_ = captura;
    });
}

void DictadoAsistente::error(quint64 captura)
{
    if (!dueno_.escuchando() || captura != captura_)
        return;
    detener();
    if (dueno_.texto().isEmpty())
        dueno_.fijarAviso(avisoNoEscuche);
}

// A microphone that stops delivering audio ends the dictation as unheard,
// instead of leaving it listening to nothing.
void DictadoAsistente::vigilarAudio(quint64 captura)
{
    vigiaAudio_ = capas_.reloj.despues(revisionAudio, this, [this, captura] {
        if (!dueno_.escuchando() || captura != captura_)
            return;
        if (capas_.reloj.monotono() - ultimoAudio_ >= sinAudio) {
            Registro::anotar(QStringLiteral("Dictado: el micrófono dejó de entregar audio"));
            error(captura);
            return;
        }
        vigilarAudio(captura);
    });
}

void DictadoAsistente::detener()
{
    if (iniciando_) {
        ++inicio_;
        iniciando_ = false;
    }
    if (!dueno_.escuchando())
        return;
    motor().terminar();
    dueno_.fijarEscuchando(false);
    dueno_.fijarNivel(0);
    silencio_.cancelar();
    vigiaAudio_.cancelar();
    capas_.sonidos.reproducir(QStringLiteral("Pop"));
    if (EscuchaZuvi* e = capas_.escucha)
        e->reanudar();
}

std::optional<QString> DictadoAsistente::idioma()
{
    if (!capas_.reconocedor || capas_.reconocedor->localesSoportados().isEmpty())
        return std::nullopt;
    return motor().locale();
}
