#include "plataforma/ComprobacionPermisos.h"

#include <QPointer>

ComprobacionPermisos::ComprobacionPermisos(Permisos& permisos, GrupoTareas& tareas, QObject* parent)
    : QObject(parent), permisos_(permisos), tareas_(tareas)
{
}

ComprobacionPermisos::~ComprobacionPermisos() = default;

void ComprobacionPermisos::comprobar(QObject* contexto, std::function<void(Respuesta)> alResponder)
{
    const quint64 numero = ++pregunta_;
    QPointer<QObject> destino(contexto);
    const bool conDestino = contexto != nullptr;
    Permisos* permisos = &permisos_;
    // The pool thread only reads Permisos; the answer is handled here, and
    // not at all once this object is gone.
    tareas_.lanzar([permisos, receptor = *receptor_, numero, destino, conDestino,
                    alResponder = std::move(alResponder)]() mutable {
        Respuesta r{permisos->microfono(), permisos->reconocimiento()};
        if (!r.voz)
            r.falta = permisos->faltaReconocimiento();
        Receptor<ComprobacionPermisos>::enviar(
            receptor, [r, numero, destino, conDestino, alResponder = std::move(alResponder)](ComprobacionPermisos& c) {
                if (numero == c.pregunta_ && c.ultima_ != r) {
                    c.ultima_ = r;
                    emit c.respondida();
                }
                if (alResponder && (!conDestino || destino))
                    alResponder(r);
            });
    });
}
