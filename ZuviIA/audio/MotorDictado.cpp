#include "audio/MotorDictado.h"

#include "audio/EntradaVoz.h"
#include "core/Registro.h"

MotorDictado::MotorDictado(Reconocedor& reconocedor, Microfono& microfono, DispositivosSistema& dispositivos,
                           const QString& localeActual)
    : reconocedor_(reconocedor), microfono_(microfono), dispositivos_(dispositivos),
      locale_(elegirLocale(localeActual, reconocedor.localesSoportados()))
{
}

MotorDictado::~MotorDictado() { cancelar(); }

QString MotorDictado::elegirLocale(const QString& actual, const QStringList& soportados)
{
    return EntradaVoz::elegirLocale(
        actual, soportados,
        {QStringLiteral("es-CL"), QStringLiteral("es-MX"), QStringLiteral("es-ES"), QStringLiteral("es-US")});
}

float MotorDictado::nivel(const BloqueAudio& bloque) { return EntradaVoz::nivel(EntradaVoz::rms(bloque)); }

void MotorDictado::iniciar(std::optional<uint32_t> dispositivo, AlTexto alTexto, AlNivel alNivel, AlError alError)
{
    cancelar();
    if (!reconocedor_.disponible()) {
        Registro::anotar(QStringLiteral("Dictado: sin reconocedor (%1)").arg(reconocedor_.motivo()));
        throw ErrorDictado::sinReconocedor();
    }
    captura_ = EntradaVoz::abrir(microfono_, EntradaVoz::uid(dispositivo, dispositivos_));
    auto puerta = std::make_shared<Puerta>();
    puerta_ = puerta;
    // A microphone that fails mid-capture is reported as recognition
    // errors are: the owner decides what follows.
    auto error = [puerta, alError = std::move(alError)](const QString& texto) {
        std::lock_guard g(puerta->mutex);
        if (puerta->abierta && alError)
            alError(texto);
    };
    tarea_ = reconocedor_.iniciar(
        locale_,
        [puerta, alTexto = std::move(alTexto)](const QString& texto, bool final) {
            std::lock_guard g(puerta->mutex);
            if (puerta->abierta && alTexto)
                alTexto(texto, final);
        },
        error);
    if (!tarea_) {
        captura_.reset();
        throw ErrorDictado::sinReconocedor();
    }
    std::weak_ptr<TareaReconocimiento> tarea = tarea_;
    try {
        captura_->iniciar(
            [tarea, alNivel = std::move(alNivel)](const BloqueAudio& b) {
                if (auto t = tarea.lock())
                    t->anadir(b);
                if (alNivel)
                    alNivel(nivel(b));
            },
            error);
    } catch (...) {
        // A recognition task left alive here would later report a
        // misleading error of its own.
        cancelar();
        throw;
    }
}

void MotorDictado::terminar()
{
    if (captura_) {
        captura_->detener();
        captura_.reset();
    }
    if (tarea_)
        tarea_->terminar();
}

void MotorDictado::cancelar()
{
    terminar();
    if (puerta_) {
        std::lock_guard g(puerta_->mutex);
        puerta_->abierta = false;
    }
    puerta_.reset();
    retiro_.retirar(std::move(tarea_));
    tarea_.reset();
}

QFuture<MotorDictado::RespuestaPermisos> MotorDictado::pedirPermisos(Permisos& permisos, GrupoTareas& tareas)
{
    // Loading the model can take a moment: not on the GUI thread.
    return tareas.lanzar([&permisos] {
        RespuestaPermisos r;
        r.microfono = permisos.microfono();
        r.voz = permisos.reconocimiento();
        if (!r.voz)
            r.falta = permisos.faltaReconocimiento();
        return r;
    });
}
