// Push-to-talk dictation into the composer, and reading answers aloud.
#include "assistant/AsistenteVoz.h"

#include "audio/EscuchaZuvi.h"
#include "audio/MotorDictado.h"
#include "core/Cambiar.h"
#include "core/ConsejoEscucha.h"
#include "core/Errores.h"
#include "core/Futuros.h"
#include "core/Registro.h"
#include "core/TextoHablado.h"
#include "plataforma/Ajustes.h"
#include "plataforma/Microfono.h"
#include "plataforma/Permisos.h"
#include "plataforma/Reconocedor.h"
#include "plataforma/Sonidos.h"

namespace {

using namespace std::chrono_literals;

constexpr auto esperaSilencio = 2s;
constexpr auto revisionAudio = 1s;

const QString avisoNoEscuche = QStringLiteral("No te escuché. Revisa el micrófono e inténtalo de nuevo.");
const QString avisoNoSeOyo = QStringLiteral(
    "No pude leer la respuesta en voz alta: la salida de sonido no respondió. Revisa el sonido del computador.");

} // namespace

bool AsistenteVoz::avisoDeLectura() const { return aviso_ == avisoNoSeOyo; }

MotorDictado& AsistenteVoz::motorDictado()
{
    if (!motorDictado_) {
        Q_ASSERT(voz_.reconocedor && voz_.microfono);
        motorDictado_ = std::make_unique<MotorDictado>(*voz_.reconocedor, *voz_.microfono, sistema_);
    }
    return *motorDictado_;
}

EscuchaZuvi* AsistenteVoz::escucha() { return voz_.escucha; }

void AsistenteVoz::alternarDictado()
{
    if (escuchando_)
        detenerDictado();
    else
        iniciarDictado();
}

void AsistenteVoz::iniciarDictado()
{
    if (escuchando_ || iniciandoDictado_)
        return;
    if (permisosOK_ == true) {
        arrancarDictado();
        return;
    }
    iniciandoDictado_ = true;
    const quint64 inicio = ++inicioDictado_;
    Q_ASSERT(voz_.permisos);
    const auto permisos = MotorDictado::pedirPermisos(*voz_.permisos, tareas_);
    Futuros::luego(permisos, receptor_, [this, inicio](const MotorDictado::RespuestaPermisos& r) {
        permisosOK_ = r.microfono && r.voz;
        // Stopped while the check ran (the voice step left, say): start nothing.
        if (inicio != inicioDictado_)
            return;
        iniciandoDictado_ = false;
        if (r.microfono && r.voz)
            return arrancarDictado();
        // The same words as the window's banner, which offers the mend.
        const FaltaReconocimiento falta = r.voz                                  ? FaltaReconocimiento::nada
                                          : r.falta == FaltaReconocimiento::nada ? FaltaReconocimiento::modelo
                                                                                 : r.falta;
        setAviso(ConsejoEscucha::frase(r.microfono, falta));
    });
}

void AsistenteVoz::arrancarDictado()
{
    // An answer read aloud would play into the microphone.
    if (voz_.callar)
        voz_.callar();
    setAviso(std::nullopt);
    textoPrevio_ = texto_.isEmpty() ? QString() : texto_ + QLatin1Char(' ');
    const quint64 captura = ++captura_;
    // The engine calls from its threads; each result hops here with its
    // capture's number.
    try {
        motorDictado().iniciar(
            DispositivoAudio::idDe(dispositivos_, dispositivoUID_),
            [receptor = *receptor_, captura](const QString& texto, bool final) {
                Receptor<AsistenteVoz>::enviar(receptor, [=](AsistenteVoz& a) { a.recibir(captura, texto, final); });
            },
            [receptor = *receptor_, captura](float nivel) {
                Receptor<AsistenteVoz>::enviar(receptor, [=](AsistenteVoz& a) {
                    if (captura != a.captura_ || !a.escuchando_)
                        return;
                    a.ultimoAudio_ = a.reloj_.monotono();
                    a.setNivelAudio(nivel);
                });
            },
            [receptor = *receptor_, captura](const QString&) {
                Receptor<AsistenteVoz>::enviar(receptor, [=](AsistenteVoz& a) { a.errorDictado(captura); });
            });
    } catch (const std::exception& e) {
        Registro::anotar(QStringLiteral("Dictado: no arrancó: ") + QString::fromUtf8(e.what()));
        setAviso(mensajeParaUsuario(e, QStringLiteral("No pude abrir el micrófono.")));
        return;
    }
    setEscuchando(true);
    if (EscuchaZuvi* e = escucha()) {
        e->setPausas(e->pausas() + 1);
        e->detener();
    }
    ultimoAudio_ = reloj_.monotono();
    vigilarAudio(captura);
    sonidos_.reproducir(QStringLiteral("Tink"));
}

void AsistenteVoz::recibir(quint64 captura, const QString& texto, bool final)
{
    // Once a capture's text was sent, what it still says would refill the
    // emptied composer.
    if (captura != captura_ || captura == capturaEnviada_)
        return;
    // The recognizer ended by itself with nothing heard.
    if (final && escuchando_ && texto.trimmed().isEmpty()) {
        errorDictado(captura);
        return;
    }
    setTexto(textoPrevio_ + texto);
    if (!escuchando_ || !enviarAlCallar_ || modoPrueba_)
        return;
    silencio_ = reloj_.despues(esperaSilencio, this, [this, captura] {
        if (!escuchando_)
            return;
        detenerDictado();
        if (enviar())
            capturaEnviada_ = captura;
    });
}

void AsistenteVoz::errorDictado(quint64 captura)
{
    if (!escuchando_ || captura != captura_)
        return;
    detenerDictado();
    if (texto_.isEmpty())
        setAviso(avisoNoEscuche);
}

// A microphone that stops delivering audio ends the dictation as unheard,
// instead of leaving it listening to nothing.
void AsistenteVoz::vigilarAudio(quint64 captura)
{
    vigiaAudio_ = reloj_.despues(revisionAudio, this, [this, captura] {
        if (!escuchando_ || captura != captura_)
            return;
        if (reloj_.monotono() - ultimoAudio_ >= sinAudio) {
            Registro::anotar(QStringLiteral("Dictado: el micrófono dejó de entregar audio"));
            errorDictado(captura);
            return;
        }
        vigilarAudio(captura);
    });
}

void AsistenteVoz::detenerDictado()
{
    if (iniciandoDictado_) {
        ++inicioDictado_;
        iniciandoDictado_ = false;
    }
    if (!escuchando_)
        return;
    motorDictado().terminar();
    setEscuchando(false);
    setNivelAudio(0);
    silencio_.cancelar();
    vigiaAudio_.cancelar();
    sonidos_.reproducir(QStringLiteral("Pop"));
    if (EscuchaZuvi* e = escucha())
        e->reanudar();
}

void AsistenteVoz::reiniciarEscuchaSiCambioMicrofono()
{
    EscuchaZuvi* e = escucha();
    if (!e || !e->escuchando())
        return;
    e->detener();
    e->iniciar();
}

std::optional<QString> AsistenteVoz::idiomaReconocimiento()
{
    if (!voz_.reconocedor || voz_.reconocedor->localesSoportados().isEmpty())
        return std::nullopt;
    return motorDictado().locale();
}

void AsistenteVoz::hablar(const QString& respuesta, const QUuid& mensaje)
{
    const QString texto = TextoHablado::respuestaLeida(respuesta);
    const std::optional<QString> voz = ajustes_.textoOpcional(QStringLiteral("vozID"));
    const std::optional<uint32_t> salida = DispositivoAudio::idDe(salidas_, salidaUID_);
    if (!voz_.decir)
        return;
    if (voz_.seguir && !siguiendoHabla_) {
        siguiendoHabla_ = true;
        voz_.seguir(this, [this](bool hablando) {
            if (!hablando)
                setLeyendo(std::nullopt);
        });
        if (voz_.noSeOyo)
            voz_.noSeOyo(this, [this] { setAviso(avisoNoSeOyo); });
    }
    // A new reading clears the last one's failure; its own says so again.
    if (aviso_ == avisoNoSeOyo)
        setAviso(std::nullopt);
    voz_.decir(texto, voz, salida);
    if (voz_.seguir)
        setLeyendo(respuesta, mensaje);
}

void AsistenteVoz::callarLectura()
{
    if (voz_.callar)
        voz_.callar();
    setLeyendo(std::nullopt);
}

void AsistenteVoz::setLeyendo(const std::optional<QString>& respuesta, const QUuid& mensaje)
{
    const bool otroTexto = cambiar(leyendo_, respuesta);
    if (cambiar(leyendoMensaje_, respuesta ? mensaje : QUuid()) || otroTexto)
        emit leyendoCambiado();
}
