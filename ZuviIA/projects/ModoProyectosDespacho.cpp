#include "projects/ModoProyectos.h"

#include "assistant/AsistenteVoz.h"
#include "assistant/TurnoAgente.h"
#include "core/Almacen.h"
#include "core/Perfiles.h"
#include "core/Registro.h"
#include "core/Texto.h"

namespace {

const QString anotado = QStringLiteral("Anotado: lo hago apenas termine con lo anterior.");
const QString problema = QStringLiteral("Tuve un problema con eso. Te dejé el detalle en pantalla.");
constexpr int maxActas = 15;

}

QStringList ModoProyectos::acuses() const
{
    const std::optional<Perfil> persona = gente_.aQuienNombrar(esReunion(), perfiles_.activo());
    const QString nombre = persona ? QStringLiteral(", ") + persona->nombre : QString();
    return {QStringLiteral("Entendido") + nombre + QStringLiteral(". Voy con eso."),
            QStringLiteral("Dale, me pongo a trabajar."), QStringLiteral("Perfecto, manos a la obra."),
            QStringLiteral("Muy bien") + nombre + QStringLiteral(". Déjame ver."),
            QStringLiteral("Hecho, empiezo ahora.")};
}

bool ModoProyectos::alguienHabla() const
{
    if (!valores_.transcripcion.isEmpty())
        return true;
    const QDateTime voz = motor_->ultimaVozDetectada();
    return voz.isValid() && voz.msecsTo(reloj_.ahora()) < 1000;
}

QString ModoProyectos::construirInstruccion(const QString& texto, std::optional<QString>& autor) const
{
    autor.reset();
    const auto actual = almacen_.actual();
    if (!actual || !actual->esReunion.value_or(false))
        return texto;
    QString instruccion;
    if (gente_.hablante) {
        instruccion = gente_.hablante->nombre + QStringLiteral(" dice: ") + texto;
        autor = gente_.hablante->nombre;
    } else {
        instruccion = QStringLiteral("Alguien dice: ") + texto;
    }
    qsizetype desde = 0;
    for (qsizetype i = actual->mensajes.size() - 1; i >= 0; --i) {
        if (actual->mensajes[i].rol == Mensaje::Rol::usuario) {
            desde = i + 1;
            break;
        }
    }
    QStringList lineas;
    for (qsizetype i = desde; i < actual->mensajes.size(); ++i) {
        const Mensaje& m = actual->mensajes[i];
        if (m.rol == Mensaje::Rol::acta)
            lineas << QLatin1Char('[') + m.fecha.toLocalTime().toString(QStringLiteral("HH:mm")) + QStringLiteral("] ")
                          + m.autor.value_or(QStringLiteral("Alguien")) + QStringLiteral(": ") + m.texto;
    }
    if (lineas.isEmpty())
        return instruccion;
    lineas = lineas.mid(std::max<qsizetype>(0, lineas.size() - maxActas));
    return QStringLiteral("Lo que se conversó recién en la reunión (puede tener errores de dictado):\n")
           + lineas.join(QLatin1Char('\n')) + QStringLiteral("\n\n") + instruccion;
}

void ModoProyectos::enviarAlAgente(const QString& texto, const std::optional<QString>& mostrar)
{
    if (!perfiles_.activo() && valores_.inmersivo && !esReunion()) {
        ruta_.fase = FaseDialogo::esperandoNombre;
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
    despacho_.ultimaActividadDicha = reloj_.ahora();
    habla_.cola.nuevaRespuesta();
    const QStringList frases = acuses();
    despacho_.acuseTarea.cancelar();
    despacho_.acusePendiente.reset();
    const bool enVoz = valores_.inmersivo || asistente_.leerRespuesta();
    if (despacho_.anunciarFondo) {
        despacho_.anunciarFondo = false;
        if (enVoz)
            habla_.cola.encolar(QStringLiteral("Lo anterior sigue en segundo plano. Voy con esto."));
    } else if (enVoz) {
        const quint64 sesion = sesion_.numero;
        despacho_.acuseTarea = reloj_.despues(std::chrono::milliseconds(1800), this,
                                              [this, sesion, frases] { acusar(sesion, frases); });
    }

    std::optional<QString> autor;
    const QString instruccion = construirInstruccion(texto, autor);
    const bool reunion = esReunion();
    const std::optional<QString> participante = reunion ? std::optional<QString>(QStringLiteral("Participante"))
                                                        : std::nullopt;
    // The conversation keeps what was said; the meeting's notes around it
    // are only for the agent.
    std::optional<QString> mostrado = mostrar;
    if (!mostrado && reunion)
        mostrado = texto;
    const std::optional<QString> firmante = autor ? autor : participante;
    if (!asistente_.enviar(instruccion, mostrado, firmante)) {
        despacho_.acuseTarea.cancelar();
        anotarPendiente(texto, mostrar);
    }
}

void ModoProyectos::anotarPendiente(const QString& texto, const std::optional<QString>& mostrar)
{
    despacho_.pendientes.push_back({texto, mostrar, gente_.hablante});
    setUltimaFrase(anotado);
    Registro::anotar(
        QStringLiteral("Pedido anotado mientras el agente trabaja (%1 en espera)").arg(despacho_.pendientes.size()));
}

void ModoProyectos::enviarPendiente()
{
    if (!valores_.activo || despacho_.pendientes.empty() || agenteOcupado())
        return;
    DespachoSala::Pendiente p = std::move(despacho_.pendientes.front());
    despacho_.pendientes.pop_front();
    // Sent as said, by whoever said it.
    gente_.hablante = p.hablante;
    enviarAlAgente(p.texto, p.mostrar);
}

void ModoProyectos::acusar(quint64 sesion, const QStringList& frases)
{
    if (sesion != sesion_.numero || !valores_.activo || habla_.cola.recibioFragmento() || !agenteOcupado())
        return;
    // Without echo cancellation a phrase now would cut the speaker off.
    if (!valores_.cancelaEco && alguienHabla()) {
        despacho_.acuseTarea = reloj_.despues(std::chrono::milliseconds(300), this,
                                              [this, sesion, frases] { acusar(sesion, frases); });
        return;
    }
    const QString frase = frases.value(despacho_.elegir(int(frases.size())));
    despacho_.acusePendiente = frase;
    habla_.cola.encolar(frase);
}

void ModoProyectos::programarAsentir(const QString& texto)
{
    despacho_.asentirTarea.cancelar();
    if (!despacho_.puedeAsentir(palabras(normalizar(texto)).size(), valores_.cancelaEco, reloj_.ahora()))
        return;
    if (!valores_.inmersivo && !asistente_.leerRespuesta())
        return;
    if (motor_->hablando() || habla_.cola.hablando())
        return;
    const quint64 sesion = sesion_.numero;
    despacho_.asentirTarea = reloj_.despues(std::chrono::milliseconds(420), this, [this, sesion, texto] {
        if (sesion != sesion_.numero || !valores_.activo || valores_.transcripcion != texto || motor_->hablando())
            return;
        static const QStringList asentires = {QStringLiteral("Ajá."), QStringLiteral("Mm-hm."),
                                              QStringLiteral("Te sigo."), QStringLiteral("Ya veo."),
                                              QStringLiteral("Claro.")};
        despacho_.ultimoAsentir = reloj_.ahora();
        decir(asentires.value(despacho_.elegir(int(asentires.size()))));
    });
}

void ModoProyectos::actividad(const QString& texto)
{
    if (!valores_.activo || habla_.cola.hablando() || habla_.cola.recibioFragmento())
        return;
    if (!valores_.inmersivo && !asistente_.leerRespuesta())
        return;
    if (valores_.estado != Estado::trabajando && !motor_->hablando())
        return;
    if (despacho_.actividadReciente(reloj_.ahora()) || motor_->hablando())
        return;
    // Someone is talking: the next activity gets its chance.
    if (!valores_.cancelaEco && alguienHabla())
        return;
    despacho_.ultimaActividadDicha = reloj_.ahora();
    QString frase = texto;
    frase.remove(QStringLiteral("…"));
    if (frase != QLatin1String("Pensando"))
        decir(frase + QLatin1Char('.'));
}

void ModoProyectos::fragmento(const QString& texto)
{
    if (!valores_.activo || (!valores_.inmersivo && !asistente_.leerRespuesta()))
        return;
    if (!habla_.cola.recibioFragmento())
        Registro::anotar(QStringLiteral("Duplex: primera palabra del agente"));
    despacho_.acuseTarea.cancelar();
    if (despacho_.acusePendiente) {
        habla_.cola.quitar(*despacho_.acusePendiente);
        despacho_.acusePendiente.reset();
    }
    habla_.cola.agregar(texto);
}

void ModoProyectos::agenteTermino(const QString& texto, bool ok)
{
    if (!valores_.activo)
        return;
    despacho_.acuseTarea.cancelar();
    setEstado(habla_.cola.hablando() ? Estado::hablando : Estado::escuchando);
    const TurnoAgente& turno = asistente_.turno();
    // Stopped by hand: what is queued of this answer goes unsaid. A spoken
    // stop has already silenced the room and answers it.
    if (turno.detenido() && !turno.interrumpido())
        callarTodo();
    if ((!valores_.inmersivo && !asistente_.leerRespuesta()) || turno.detenido()
        || texto.contains(QStringLiteral("(ignorado)"))) {
        enviarPendiente();
        return;
    }
    if (!habla_.cola.recibioFragmento()) {
        const quint64 sesion = sesion_.numero;
        decir(ok ? paraHablar(texto) : problema, [this, sesion](bool) {
            if (sesion == sesion_.numero)
                enviarPendiente();
        });
        return;
    }
    habla_.cola.extraer(true);
    if (!ok)
        habla_.cola.encolar(problema);
    if (habla_.cola.hablando() || !habla_.cola.vacia()) {
        habla_.cola.alVaciar([this] { enviarPendiente(); });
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
    const QString primera = paraHablar(texto).split(QStringLiteral(". ")).value(0);
    habla_.cola.encolar(QStringLiteral("Terminé lo de ") + Texto::primeros(titulo, 50) + QStringLiteral(". ")
                        + Texto::primeros(primera, 220));
}
