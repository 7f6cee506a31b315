#include "ventana/AgrupacionConversaciones.h"

#include <QRegularExpression>
#include <QTimeZone>

#include <algorithm>
#include <array>

namespace AgrupacionConversaciones {

QString titulo(Seccion seccion)
{
    switch (seccion) {
    case hoy:
        return QStringLiteral("Hoy");
    case ayer:
        return QStringLiteral("Ayer");
    case ultimos7:
        return QStringLiteral("Últimos 7 días");
    case anteriores:
        break;
    }
    return QStringLiteral("Anteriores");
}

namespace {

QDateTime inicioDelDia(QDate dia, const QDateTime& como)
{
    switch (como.timeSpec()) {
    case Qt::TimeZone:
        return dia.startOfDay(como.timeZone());
    case Qt::OffsetFromUTC:
        return dia.startOfDay(Qt::OffsetFromUTC, como.offsetFromUtc());
    default:
        return dia.startOfDay(como.timeSpec());
    }
}

}

Limites limites(const QDateTime& ahora)
{
    if (!ahora.isValid())
        return {};
    const QDate hoyDia = ahora.date();
    // Whole calendar days: adding them keeps the wall-clock time, so a
    // daylight-saving change does not count as an hour of a day.
    return {true, inicioDelDia(hoyDia, ahora).toMSecsSinceEpoch(),
            inicioDelDia(hoyDia.addDays(-1), ahora).toMSecsSinceEpoch(), ahora.addDays(-7).toMSecsSinceEpoch()};
}

Seccion seccion(const QDateTime& actualizada, const Limites& l)
{
    if (!actualizada.isValid() || !l.valido)
        return anteriores;
    const qint64 t = actualizada.toMSecsSinceEpoch();
    if (t >= l.inicioHoy)
        return hoy;
    if (t >= l.inicioAyer)
        return ayer;
    return t > l.hace7 ? ultimos7 : anteriores;
}

Seccion seccion(const QDateTime& actualizada, const QDateTime& ahora) { return seccion(actualizada, limites(ahora)); }

bool listada(const Conversacion& conversacion, const std::optional<QUuid>& seleccion)
{
    return !conversacion.mensajes.isEmpty() || (seleccion && *seleccion == conversacion.id);
}

QList<Grupo> agrupar(const QList<Conversacion>& conversaciones, const std::optional<QUuid>& seleccion,
                     const QDateTime& ahora)
{
    std::array<QList<qsizetype>, 4> porSeccion;
    // The time zone is read here once, not for every conversation.
    const Limites l = limites(ahora);
    for (qsizetype i = 0; i < conversaciones.size(); ++i) {
        const Conversacion& c = conversaciones[i];
        if (listada(c, seleccion))
            porSeccion[seccion(c.actualizada, l)] << i;
    }
    QList<Grupo> grupos;
    for (int s = hoy; s <= anteriores; ++s) {
        auto& filas = porSeccion[size_t(s)];
        if (filas.isEmpty())
            continue;
        std::stable_sort(filas.begin(), filas.end(), [&](qsizetype a, qsizetype b) {
            return conversaciones[a].actualizada > conversaciones[b].actualizada;
        });
        grupos << Grupo{static_cast<Seccion>(s), filas};
    }
    return grupos;
}

QString textoPlano(const QString& markdown)
{
    // Headings, quotes, emphasis and code marks; a link keeps its text.
    static const QRegularExpression inicio(QStringLiteral("^[ \\t]*(#{1,6}[ \\t]+|>[ \\t]?)"),
                                           QRegularExpression::MultilineOption);
    static const QRegularExpression enfasis(QStringLiteral("\\*\\*|__|`+"));
    static const QRegularExpression enlace(QStringLiteral("\\[([^\\]]*)\\]\\([^)]*\\)"));
    QString texto = markdown;
    texto.replace(inicio, QString());
    texto.replace(enlace, QStringLiteral("\\1"));
    texto.replace(enfasis, QString());
    return texto.replace(QLatin1Char('\n'), QLatin1Char(' '));
}

QString subtitulo(const Conversacion& conversacion, qsizetype largo)
{
    if (conversacion.asistentes && !conversacion.asistentes->isEmpty())
        return conversacion.asistentes->join(QStringLiteral(", "));
    const auto respuesta = conversacion.mensajes.ultimaRespuesta(largo);
    return respuesta ? textoPlano(*respuesta) : QString();
}

bool tieneSubtitulo(const Conversacion& conversacion)
{
    if (conversacion.asistentes && !conversacion.asistentes->isEmpty())
        return true;
    // The whole kept start: a shorter one would be a new string.
    const auto respuesta = conversacion.mensajes.ultimaRespuesta(Mensajes::largoResumen);
    return respuesta && !respuesta->isEmpty();
}

QString simbolo(const Conversacion& conversacion)
{
    return conversacion.esReunion.value_or(false) ? QStringLiteral("person.3.fill") : QStringLiteral("folder");
}

}
