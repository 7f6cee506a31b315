#include "projects/DespachoSala.h"

#include "core/Texto.h"
#include "core/TextoHablado.h"

#include <algorithm>

namespace {

constexpr int maxActas = 15;

}

QString DespachoSala::anotado() { return QStringLiteral("Anotado: lo hago apenas termine con lo anterior."); }

QString DespachoSala::problema() { return QStringLiteral("Tuve un problema con eso. Te dejé el detalle en pantalla."); }

QStringList DespachoSala::acuses(const std::optional<Perfil>& persona)
{
    const QString nombre = persona ? QStringLiteral(", ") + persona->nombre : QString();
    return {QStringLiteral("Entendido") + nombre + QStringLiteral(". Voy con eso."),
            QStringLiteral("Dale, me pongo a trabajar."), QStringLiteral("Perfecto, manos a la obra."),
            QStringLiteral("Muy bien") + nombre + QStringLiteral(". Déjame ver."),
            QStringLiteral("Hecho, empiezo ahora.")};
}

DespachoSala::Envio DespachoSala::envio(const QString& texto, const std::optional<QString>& mostrar,
                                        const std::optional<Conversacion>& actual,
                                        const std::optional<Perfil>& hablante)
{
    const bool reunion = actual && actual->esReunion.value_or(false);
    if (!reunion)
        return {texto, mostrar, std::nullopt};
    // The conversation keeps what was said; the meeting's notes around it
    // are only for the agent.
    Envio e{QString(), mostrar ? mostrar : texto, QStringLiteral("Participante")};
    if (hablante) {
        e.instruccion = hablante->nombre + QStringLiteral(" dice: ") + texto;
        e.firmante = hablante->nombre;
    } else {
        e.instruccion = QStringLiteral("Alguien dice: ") + texto;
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
        return e;
    lineas = lineas.mid(std::max<qsizetype>(0, lineas.size() - maxActas));
    e.instruccion = QStringLiteral("Lo que se conversó recién en la reunión (puede tener errores de dictado):\n")
                    + lineas.join(QLatin1Char('\n')) + QStringLiteral("\n\n") + e.instruccion;
    return e;
}

bool DespachoSala::alguienHabla(const QString& transcripcion, const QDateTime& ultimaVoz, const QDateTime& ahora)
{
    if (!transcripcion.isEmpty())
        return true;
    return ultimaVoz.isValid() && ultimaVoz.msecsTo(ahora) < 1000;
}

std::optional<QString> DespachoSala::fraseDeActividad(const QString& actividad)
{
    QString frase = actividad;
    frase.remove(QStringLiteral("…"));
    if (frase == QLatin1String("Pensando"))
        return std::nullopt;
    return frase + QLatin1Char('.');
}

DespachoSala::Fin DespachoSala::fin(bool enVoz, bool detenido, const QString& respuesta, bool recibioFragmento)
{
    if (!enVoz || detenido || respuesta.contains(QStringLiteral("(ignorado)")))
        return Fin::soloPendiente;
    return recibioFragmento ? Fin::vaciarCola : Fin::decirRespuesta;
}

QString DespachoSala::respuesta(const QString& texto, bool ok)
{
    return ok ? TextoHablado::paraHablar(texto) : problema();
}

QString DespachoSala::fondoTerminado(const QString& titulo, const QString& texto)
{
    const QString primera = TextoHablado::paraHablar(texto).split(QStringLiteral(". ")).value(0);
    return QStringLiteral("Terminé lo de ") + Texto::primeros(titulo, 50) + QStringLiteral(". ")
           + Texto::primeros(primera, 220);
}

int DespachoSala::elegir(int n) const
{
    if (n <= 0)
        return 0;
    return alAzar_ ? std::clamp(alAzar_(n), 0, n - 1) : 0;
}

std::size_t DespachoSala::anotar(Pendiente pendiente)
{
    pendientes_.push_back(std::move(pendiente));
    return pendientes_.size();
}

std::optional<DespachoSala::Pendiente> DespachoSala::siguiente()
{
    if (pendientes_.empty())
        return std::nullopt;
    Pendiente p = std::move(pendientes_.front());
    pendientes_.pop_front();
    return p;
}

std::size_t DespachoSala::descartarPendientes() { return std::exchange(pendientes_, {}).size(); }

QStringList DespachoSala::textos() const
{
    QStringList t;
    for (const Pendiente& p : pendientes_)
        t << p.texto;
    return t;
}

void DespachoSala::empiezaTurno(const QDateTime& ahora)
{
    ultimaActividadDicha_ = ahora;
    acuseTarea_.cancelar();
    acusePendiente_.reset();
}

QString DespachoSala::acusar(const QStringList& frases)
{
    const QString frase = frases.value(elegir(int(frases.size())));
    acusePendiente_ = frase;
    return frase;
}

std::optional<QString> DespachoSala::tomarAcuse()
{
    acuseTarea_.cancelar();
    return std::exchange(acusePendiente_, std::nullopt);
}

bool DespachoSala::puedeAsentir(qsizetype palabras, bool cancelaEco, const QDateTime& ahora) const
{
    return cancelaEco && palabras >= 14 && ultimoAsentir_.msecsTo(ahora) > 8000;
}

QString DespachoSala::asentir(const QDateTime& ahora)
{
    static const QStringList asentires = {QStringLiteral("Ajá."), QStringLiteral("Mm-hm."), QStringLiteral("Te sigo."),
                                          QStringLiteral("Ya veo."), QStringLiteral("Claro.")};
    ultimoAsentir_ = ahora;
    return asentires.value(elegir(int(asentires.size())));
}
