#pragma once

#include "plataforma/Reconocedor.h"

#include <QtGlobal>

#include <functional>

// The room's listening session: its number, the wake listener's pause, the
// permissions asked on entering and the count of openings a farewell looks
// at.
class SesionSala {
public:
    using AlPermisos = std::function<void(bool microfono, bool voz, FaltaReconocimiento falta)>;
    using PedirPermisos = std::function<void(AlPermisos)>;

    // `pausar` and `reanudar` stop and give back the wake-phrase listener;
    // `pedirPermisos` answers later, on the GUI thread (empty grants
    // everything at once).
    SesionSala(std::function<void()> pausar, std::function<void()> reanudar, PedirPermisos pedirPermisos)
        : pausarEscucha_(std::move(pausar)), reanudarEscucha_(std::move(reanudar)),
          pedirPermisos_(std::move(pedirPermisos))
    {
    }

    // What recognition lacks when it was refused: a backend that cannot
    // tell blames the model.
    static FaltaReconocimiento faltaAlEntrar(bool voz, FaltaReconocimiento falta);

    // Every session gets a number: work of an ended one is dropped.
    quint64 numero() const { return numero_; }
    quint64 empezar() { return ++numero_; }
    // Whatever is still on its way belongs to the ended session.
    void terminar() { ++numero_; }
    bool vigente(quint64 sesion) const { return sesion == numero_; }

    // Each opening of the full-screen room: a farewell acts only when none
    // came after it.
    void abrir() { ++aperturas_; }
    quint64 aperturas() const { return aperturas_; }

    void pedirPermisos(const AlPermisos& listo) const;

    // The listener's pause is taken once and given back once, however many
    // times the room starts and stops.
    void tomarPausa();
    void devolverPausa();
    bool pausaTomada() const { return pausaTomada_; }

private:
    std::function<void()> pausarEscucha_;
    std::function<void()> reanudarEscucha_;
    PedirPermisos pedirPermisos_;
    quint64 numero_ = 0;
    quint64 aperturas_ = 0;
    bool pausaTomada_ = false;
};
