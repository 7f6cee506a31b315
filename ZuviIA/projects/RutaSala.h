#pragma once

#include "projects/ComandosVoz.h"
#include "projects/EstadoSala.h"
#include "projects/FaseDialogo.h"
#include "projects/RutaFrase.h"

#include <QDateTime>
#include <QString>

// Routing: the question the room has open, the window opened by its name
// said alone, and what the spoken commands answer.
class RutaSala {
public:
    // A spoken stop: what it stops and what the room says.
    struct Parada {
        bool interrumpir = false;   // the running turn
        bool cancelarFondo = false; // the turns working aside
        QString respuesta;
        QString registro;
    };

    // The question open; every change of it is one call of `preguntar`.
    FaseDialogo fase() const { return fase_; }
    // The room asks `fase` (libre: nothing).
    void preguntar(FaseDialogo fase) { fase_ = fase; }
    // What the decision for an utterance closes: the call window it served
    // and the continue question it answered.
    void aplicar(const RutaFrase::Decision& decision);
    // A name is asked no longer: the room stops waiting for one.
    void olvidarNombre();
    // Leaving the full-screen room ends the questions only it asks, or
    // windowed listening would take every utterance as their answer.
    void dejarPreguntasDeSala();
    // The state after speech ends or is silenced.
    EstadoSala::Estado enReposo(bool agenteOcupado) const;

    // "Zuvi" said alone opens a window for the request that follows.
    void abrirLlamada(const QDateTime& ahora) { llamadaHasta_ = ahora.addSecs(8); }
    // The window is for the request that starts in it, however long it
    // takes to say.
    bool enLlamada(const QDateTime& inicio) const { return llamadaHasta_.isValid() && inicio < llamadaHasta_; }

    // "Para" stops the running turn; "para todo" the turns aside too.
    static Parada parar(ComandosVoz::Comando comando, bool ejecutando);
    static QString repetir(const QString& ultimaRespuesta);

private:
    FaseDialogo fase_ = FaseDialogo::libre;
    QDateTime llamadaHasta_ = QDateTime::fromMSecsSinceEpoch(0);
};
