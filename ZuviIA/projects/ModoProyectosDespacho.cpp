#include "projects/ModoProyectos.h"

#include "assistant/AsistenteVoz.h"
#include "assistant/TurnoAgente.h"
#include "core/Almacen.h"
#include "core/Perfiles.h"
#include "core/Registro.h"
#include "core/Texto.h"

void ModoProyectos::enviarAlAgente(const QString& texto, const std::optional<QString>& mostrar)
{
    if (!perfiles_.activo() && valores_.inmersivo && !esReunion()) {
        ruta_.preguntar(FaseDialogo::esperandoNombre);
        decir(QStringLiteral("Antes de empezar, ¿con quién trabajo hoy?"));
        return;
    }
    // A turn runs: the answer in course keeps its voice and its counters.
    if (agenteOcupado()) {
        anotarPendiente(texto, mostrar);
        return;
    }
    callarTodo();
    setEstado(Estado::trabajando);
    habla_.cola().nuevaRespuesta();
    despacho_.empiezaTurno(reloj_.ahora());
    const QStringList frases = DespachoSala::acuses(gente_.aQuienNombrar(esReunion(), perfiles_.activo()));
    const bool enVoz = valores_.inmersivo || asistente_.leerRespuesta();
    if (despacho_.tomarAnuncioFondo()) {
        if (enVoz)
            habla_.cola().encolar(QStringLiteral("Lo anterior sigue en segundo plano. Voy con esto."));
    } else if (enVoz) {
        const quint64 sesion = sesion_.numero();
        despacho_.programarAcuse(
            reloj_.despues(std::chrono::milliseconds(1800), this, [this, sesion, frases] { acusar(sesion, frases); }));
    }
    const DespachoSala::Envio e = DespachoSala::envio(texto, mostrar, almacen_.actual(), gente_.hablante());
    if (!asistente_.enviar(e.instruccion, e.mostrado, e.firmante)) {
        despacho_.cancelarAcuse();
        anotarPendiente(texto, mostrar);
    }
}

void ModoProyectos::anotarPendiente(const QString& texto, const std::optional<QString>& mostrar)
{
    const std::size_t enEspera = despacho_.anotar({texto, mostrar, gente_.hablante()});
    setUltimaFrase(DespachoSala::anotado());
    Registro::anotar(QStringLiteral("Pedido anotado mientras el agente trabaja (%1 en espera)").arg(enEspera));
}

void ModoProyectos::enviarPendiente()
{
    if (!valores_.activo || !despacho_.hayPendientes() || agenteOcupado())
        return;
    DespachoSala::Pendiente p = *despacho_.siguiente();
    // Sent as said, by whoever said it.
    gente_.setHablante(p.hablante);
    enviarAlAgente(p.texto, p.mostrar);
}

void ModoProyectos::acusar(quint64 sesion, const QStringList& frases)
{
    if (!sesion_.vigente(sesion) || !valores_.activo || habla_.cola().recibioFragmento() || !agenteOcupado())
        return;
    // Without echo cancellation a phrase now would cut the speaker off.
    if (!valores_.cancelaEco
        && DespachoSala::alguienHabla(valores_.transcripcion, motor_->ultimaVozDetectada(), reloj_.ahora())) {
        despacho_.programarAcuse(
            reloj_.despues(std::chrono::milliseconds(300), this, [this, sesion, frases] { acusar(sesion, frases); }));
        return;
    }
    habla_.cola().encolar(despacho_.acusar(frases));
}

void ModoProyectos::programarAsentir(const QString& texto)
{
    despacho_.cancelarAsentir();
    if (!despacho_.puedeAsentir(ComandosVoz::palabras(ComandosVoz::normalizar(texto)).size(), valores_.cancelaEco,
                                reloj_.ahora()))
        return;
    if (!valores_.inmersivo && !asistente_.leerRespuesta())
        return;
    if (motor_->hablando() || habla_.cola().hablando())
        return;
    const quint64 sesion = sesion_.numero();
    despacho_.programarAsentir(reloj_.despues(std::chrono::milliseconds(420), this, [this, sesion, texto] {
        if (!sesion_.vigente(sesion) || !valores_.activo || valores_.transcripcion != texto || motor_->hablando())
            return;
        decir(despacho_.asentir(reloj_.ahora()));
    }));
}

void ModoProyectos::actividad(const QString& texto)
{
    if (!valores_.activo || habla_.cola().hablando() || habla_.cola().recibioFragmento())
        return;
    if (!valores_.inmersivo && !asistente_.leerRespuesta())
        return;
    if (valores_.estado != Estado::trabajando && !motor_->hablando())
        return;
    if (despacho_.actividadReciente(reloj_.ahora()) || motor_->hablando())
        return;
    // Someone is talking: the next activity gets its chance.
    if (!valores_.cancelaEco
        && DespachoSala::alguienHabla(valores_.transcripcion, motor_->ultimaVozDetectada(), reloj_.ahora()))
        return;
    despacho_.actividadDicha(reloj_.ahora());
    if (const auto frase = DespachoSala::fraseDeActividad(texto))
        decir(*frase);
}

void ModoProyectos::fragmento(const QString& texto)
{
    if (!valores_.activo || (!valores_.inmersivo && !asistente_.leerRespuesta()))
        return;
    if (!habla_.cola().recibioFragmento())
        Registro::anotar(QStringLiteral("Duplex: primera palabra del agente"));
    if (const auto acuse = despacho_.tomarAcuse())
        habla_.cola().quitar(*acuse);
    habla_.cola().agregar(texto);
}

void ModoProyectos::agenteTermino(const QString& texto, bool ok)
{
    if (!valores_.activo)
        return;
    despacho_.cancelarAcuse();
    setEstado(habla_.cola().hablando() ? Estado::hablando : Estado::escuchando);
    const TurnoAgente& turno = asistente_.turno();
    // Stopped by hand: what is queued of this answer goes unsaid. A spoken
    // stop has already silenced the room and answers it.
    if (turno.detenido() && !turno.interrumpido())
        callarTodo();
    const bool enVoz = valores_.inmersivo || asistente_.leerRespuesta();
    switch (DespachoSala::fin(enVoz, turno.detenido(), texto, habla_.cola().recibioFragmento())) {
    case DespachoSala::Fin::soloPendiente:
        enviarPendiente();
        return;
    case DespachoSala::Fin::decirRespuesta: {
        const quint64 sesion = sesion_.numero();
        decir(DespachoSala::respuesta(texto, ok), [this, sesion](bool) {
            if (sesion_.vigente(sesion))
                enviarPendiente();
        });
        return;
    }
    case DespachoSala::Fin::vaciarCola:
        break;
    }
    habla_.cola().extraer(true);
    if (!ok)
        habla_.cola().encolar(DespachoSala::problema());
    if (habla_.cola().hablando() || !habla_.cola().vacia()) {
        habla_.cola().alVaciar([this] { enviarPendiente(); });
        return;
    }
    enviarPendiente();
}

void ModoProyectos::fondoTermino(const QString& titulo, const QString& texto)
{
    if (!valores_.activo || (!valores_.inmersivo && !asistente_.leerRespuesta()))
        return;
    if (texto.contains(QStringLiteral("(ignorado)")))
        return;
    habla_.cola().encolar(DespachoSala::fondoTerminado(titulo, texto));
}
