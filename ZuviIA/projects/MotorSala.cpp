#include "projects/MotorSala.h"

#include "audio/MotorConversacion.h"

MotorSalaReal::MotorSalaReal(std::unique_ptr<MotorConversacion> motor) : motor_(std::move(motor)) {}

MotorSalaReal::~MotorSalaReal() = default;

void MotorSalaReal::avisar(Avisos avisos)
{
    motor_->alTexto(std::move(avisos.texto));
    motor_->alFinSegmento(std::move(avisos.finSegmento));
    motor_->alNivel(std::move(avisos.nivel));
    motor_->alVozEncima(std::move(avisos.vozEncima));
    motor_->alMusica(std::move(avisos.musica));
    motor_->alAviso(std::move(avisos.aviso));
    motor_->alMicrofono(std::move(avisos.microfono));
}

void MotorSalaReal::arrancar(std::optional<uint32_t> entrada, std::optional<uint32_t> salida, bool cancelacionEco)
{
    motor_->arrancar(entrada, salida, cancelacionEco);
}

void MotorSalaReal::detener() { motor_->detener(); }
void MotorSalaReal::nuevoSegmento() { motor_->nuevoSegmento(); }
void MotorSalaReal::nuevoSegmentoConLoUltimo(double segundos) { motor_->nuevoSegmentoConLoUltimo(segundos); }
void MotorSalaReal::nuevoSegmentoConLaVoz(double segundos) { motor_->nuevoSegmentoConLaVoz(segundos); }
std::vector<float> MotorSalaReal::tomarAudioSegmento() { return motor_->tomarAudioSegmento(); }

int MotorSalaReal::hablar(const QString& texto, const std::optional<QString>& voz, float velocidad,
                          AlTerminarHabla alTerminar)
{
    const int turno = ++*turnos_;
    motor_->hablar(texto, voz, velocidad, [turno, alTerminar = std::move(alTerminar)](FinHabla fin) {
        alTerminar(turno, fin == FinHabla::oido);
    });
    return turno;
}

void MotorSalaReal::callar() { motor_->callar(); }
bool MotorSalaReal::hablando() const { return motor_->hablando(); }
QDateTime MotorSalaReal::ultimaVozDetectada() const { return motor_->ultimaVozDetectada(); }
QDateTime MotorSalaReal::inicioSegmento() const { return motor_->inicioSegmento(); }
int MotorSalaReal::segmento() const { return motor_->segmento(); }
bool MotorSalaReal::musicaDominante(const QDateTime& desde) const { return motor_->musicaDominante(desde); }
float MotorSalaReal::cercaniaDeVoz(const QDateTime& desde) const { return motor_->cercaniaDeVoz(desde); }
bool MotorSalaReal::cancelaEco() const { return motor_->cancelaEco(); }
QString MotorSalaReal::locale() const { return motor_->locale(); }

std::optional<QString> MotorSalaReal::mejorVoz(const std::optional<QString>& preferida) const
{
    const auto voz = MotorConversacion::mejorVoz(preferida);
    return voz ? std::optional<QString>(voz->identificador) : std::nullopt;
}
