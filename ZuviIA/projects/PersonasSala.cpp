#include "projects/PersonasSala.h"

namespace PersonasSala {

std::optional<Conversacion> ultimaDe(const QList<Conversacion>& conversaciones, const std::optional<QUuid>& seleccion,
                                     const Perfil& perfil)
{
    const Conversacion* mejor = nullptr;
    for (const Conversacion& c : conversaciones) {
        if (c.id == seleccion || c.mensajes.isEmpty())
            continue;
        const bool suya = c.perfilID == perfil.id || c.asistentes.value_or(QStringList()).contains(perfil.nombre);
        if (suya && (!mejor || c.actualizada > mejor->actualizada))
            mejor = &c;
    }
    return mejor ? std::optional<Conversacion>(*mejor) : std::nullopt;
}

QString saludo(const QString& nombre, bool nuevo, const std::optional<QString>& enCurso,
               const std::optional<QString>& anterior)
{
    if (enCurso)
        return QStringLiteral("Hola, ") + nombre + QStringLiteral(". Estamos con ") + *enCurso + QLatin1Char('.');
    if (nuevo)
        return QStringLiteral("Mucho gusto, ") + nombre + QStringLiteral(". ¿Qué construimos hoy?");
    if (!anterior)
        return QStringLiteral("¡Hola de nuevo, ") + nombre + QStringLiteral("! ¿Qué construimos hoy?");
    return QStringLiteral("¡Hola de nuevo, ") + nombre + QStringLiteral("! La última vez trabajamos en: ") + *anterior
           + QStringLiteral(". ¿Seguimos con eso o empezamos algo nuevo?");
}

QString bienvenida(const QString& titulo, const QStringList& asistentes)
{
    QString participantes;
    if (asistentes.size() >= 2)
        participantes = QStringLiteral(" Están ") + asistentes.mid(0, asistentes.size() - 1).join(QStringLiteral(", "))
                        + QStringLiteral(" y ") + asistentes.last() + QLatin1Char('.');
    return QStringLiteral("Hola. Seguimos con ") + titulo + QLatin1Char('.') + participantes;
}

QString despedida(const std::optional<Perfil>& activo)
{
    return activo ? QStringLiteral("Hasta pronto, ") + activo->nombre
                        + QStringLiteral(". Aquí estaré cuando me necesites.")
                  : QStringLiteral("Hasta pronto.");
}

QList<Perfil> presentes(const QStringList& asistentes, const QList<Perfil>& todos)
{
    QList<Perfil> lista;
    for (const QString& nombre : asistentes) {
        for (const Perfil& p : todos) {
            if (p.nombre == nombre) {
                lista << p;
                break;
            }
        }
    }
    return lista;
}

std::optional<Perfil> activoAlAplicar(const QList<Perfil>& presentes, bool reunion)
{
    return presentes.size() == 1 && !reunion ? std::optional<Perfil>(presentes.first()) : std::nullopt;
}

}
