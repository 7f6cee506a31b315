#include "projects/ModoProyectos.h"

#include "core/Registro.h"
#include "core/Texto.h"
#include "plataforma/Ajustes.h"

void ModoProyectos::decir(const QString& texto, std::function<void(bool)> alTerminar)
{
    Registro::anotar(QStringLiteral("Voz: dice «") + Texto::primeros(texto, 40) + QStringLiteral("»"));
    habla_.empiezaADecir(texto, reloj_.ahora());
    setUltimaFrase(texto);
    if (valores_.estado != Estado::trabajando)
        setEstado(Estado::hablando);
    const QVariant vozID = ajustes_.valor(QStringLiteral("vozID"));
    const auto voz = motor_->mejorVoz(vozID.isValid() ? std::optional<QString>(vozID.toString()) : std::nullopt);
    const float velocidad = HablaSala::velocidad(ajustes_.valor(QStringLiteral("vozVelocidad")).toFloat());
    const int turno = habla_.nuevoTurno();
    // The engine ends a text on its own thread.
    motor_->hablar(texto, voz, velocidad,
                   [receptor = receptor_, turno, texto, alTerminar = std::move(alTerminar)](int, bool oido) {
                       Receptor<ModoProyectos>::enviar(receptor, [turno, texto, oido, alTerminar](ModoProyectos& m) {
                           m.finDecir(turno, texto, oido, alTerminar);
                       });
                   });
}

void ModoProyectos::finDecir(int turno, const QString& texto, bool oido, const std::function<void(bool)>& alTerminar)
{
    // Only the newest turn speaks for the room: a turn cut by a newer one
    // ends while the newer still talks.
    if (valores_.activo && habla_.esTurnoVigente(turno)) {
        if (oido || valores_.estado == Estado::hablando)
            setEstado(ruta_.enReposo(agenteOcupado()));
        habla_.terminoDeDecir(reloj_.ahora());
        // After a question the answer starts a segment of its own, never
        // one with the question's echo, which would be dropped with it.
        if (HablaSala::segmentoAparte(oido, motor_->hablando(), texto, valores_.cancelaEco, ruta_.fase())) {
            setTranscripcion(QString());
            cierre_.cancelarSilencio();
            habla_.abrirGuardia(reloj_.ahora());
            motor_->nuevoSegmento();
        }
    }
    if (alTerminar)
        alTerminar(oido);
}

void ModoProyectos::callarTodo()
{
    const auto alVaciar = habla_.cola().callar();
    despacho_.cancelarAsentir();
    motor_->callar();
    if (valores_.activo)
        setEstado(ruta_.enReposo(agenteOcupado()));
    // A pending instruction waited for the queue to drain; silencing it
    // must not lose it. It goes once this call is over.
    if (alVaciar)
        enSesion(sesion_.numero(), alVaciar);
}
