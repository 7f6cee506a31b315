#pragma once

#include "core/Modelos.h"

#include <QDateTime>
#include <QString>
#include <QUuid>

// The moment and the people the tests of the room's parts start from.
namespace PartesSalaPrueba {

inline const QDateTime origen = QDateTime::fromMSecsSinceEpoch(1'800'000'000'000, Qt::UTC);

inline Perfil perfil(const QString& nombre)
{
    Perfil p;
    p.id = QUuid::createUuid();
    p.nombre = nombre;
    return p;
}

}
