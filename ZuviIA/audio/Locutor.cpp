#include "audio/Locutor.h"

#include "audio/AudioDispositivos.h"
#include "audio/MotorConversacion.h"
#include "audio/VozNeural.h"
#include "core/Futuros.h"
#include "core/Registro.h"
#include "plataforma/Ajustes.h"
#include "plataforma/HiloGui.h"

Locutor::Locutor(Capas capas, QObject* parent)
    : QObject(parent), dispositivos_(capas.dispositivos), reproductor_(capas.reproductor),
      sintetizador_(capas.sintetizador),
      salida_(std::make_unique<SalidaVoz>(
          SalidaVoz::Capas{capas.ajustes, std::move(capas.reproductor), std::move(capas.sintetizador), capas.voz}))
{
}

Locutor::~Locutor() { salida_.reset(); }

void Locutor::decir(const QString& texto, const std::optional<VozSistema>& vozApple, std::optional<uint32_t> salida)
{
    const int numero = ++numero_;
    setHablando(true);
    if (!salida || !reproductor_) {
        hablar(texto, vozApple, salidaActual_, numero);
        return;
    }
    // The output's name comes from the sound server, which may hang: it is
    // asked off this thread, and a callar or a newer decir meanwhile wins.
    const auto uid = tareas_.lanzar([&d = dispositivos_, id = *salida]() -> std::optional<QString> {
        for (const DispositivoAudio& a : AudioDispositivos::dispositivos(false, d)) {
            if (a.id == id)
                return a.uid;
        }
        return std::nullopt;
    });
    Futuros::luego(uid, receptor_, [this, texto, vozApple, numero](const std::optional<QString>& u) {
        if (numero_ == numero)
            hablar(texto, vozApple, u, numero);
    });
}

void Locutor::hablar(const QString& texto, const std::optional<VozSistema>& vozApple, const std::optional<QString>& uid,
                     int numero)
{
    preparar(uid);
    std::optional<QString> voz;
    if (vozApple)
        voz = vozApple->identificador;
    else if (sintetizador_) {
        if (const auto mejor = MotorConversacion::mejorVoz(std::nullopt, sintetizador_->voces()))
            voz = mejor->identificador;
    }
    // The system voice keeps its own pace: the user's rate comes from the player.
    salida_->hablar(texto, voz, 0.5f, [receptor = *receptor_, numero](FinHabla fin) {
        Receptor<Locutor>::enviar(receptor, [numero, fin](Locutor& l) {
            if (l.numero_ != numero)
                return;
            l.setHablando(false);
            if (fin == FinHabla::fallo)
                emit l.noSeOyo();
        });
    });
}

void Locutor::callar()
{
    ++numero_;
    salida_->callar();
    setHablando(false);
}

// The player is opened again only for another output; none keeps the one
// it plays on.
void Locutor::preparar(const std::optional<QString>& uid)
{
    if (!reproductor_)
        return;
    if (preparado_ && uid == salidaActual_)
        return;
    preparado_ = true;
    salidaActual_ = uid;
    try {
        reproductor_->preparar(uid);
    } catch (const std::exception& e) {
        // Nothing will be heard; the next sentence tries the output again.
        preparado_ = false;
        Registro::anotar(QStringLiteral("Locutor: %1").arg(QString::fromUtf8(e.what())));
    }
}

void Locutor::setHablando(bool valor)
{
    SOLO_HILO_GUI();
    if (hablando_ == valor)
        return;
    hablando_ = valor;
    emit hablandoCambiado();
}
