#pragma once

#include "core/Codificacion.h"
#include "core/Modelos.h"

#include <QByteArray>
#include <QByteArrayView>

// Reading "conversaciones.json" at the speed of the disk. Every element is
// checked as the full decoding would, but a conversation's messages are
// kept as the file's bytes, to be decoded when they are first read.
namespace LecturaAlmacen {

// Throws Codificacion::ErrorDecodificacion when the bytes are not a JSON list.
Codificacion::Lectura<Conversacion> conversaciones(const QByteArray& datos);

// The messages of one conversation from their JSON list; throws
// Codificacion::ErrorDecodificacion on the first one that does not decode.
QList<Mensaje> mensajes(QByteArrayView json);

}
