#pragma once

#include "core/Modelos.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

// Who the room greets and how: a person's earlier conversations and the
// reply to a name. Changes nothing.
namespace PersonasSala {

// The person's latest earlier conversation: not the selected one, with
// messages, naming them among its attendees or as its owner. The greatest
// `actualizada` wins; among equals the first in store order.
std::optional<Conversacion> ultimaDe(const QList<Conversacion>& conversaciones, const std::optional<QUuid>& seleccion,
                                     const Perfil& perfil);

// The reply to a name just taken: `enCurso` is the title of the
// conversation under way, `anterior` the one offered to continue.
QString saludo(const QString& nombre, bool nuevo, const std::optional<QString>& enCurso,
               const std::optional<QString>& anterior);

// The welcome back to a conversation under way, naming its people when
// there are two or more.
QString bienvenida(const QString& titulo, const QStringList& asistentes);
// The farewell, by name when someone is active.
QString despedida(const std::optional<Perfil>& activo);

// The known people named among a conversation's attendees, in its order
// (the first person of each name).
QList<Perfil> presentes(const QStringList& asistentes, const QList<Perfil>& todos);
// The person served once a conversation is applied: its only attendee,
// none in a meeting.
std::optional<Perfil> activoAlAplicar(const QList<Perfil>& presentes, bool reunion);

}
