#pragma once

#include "audio/FiltroEco.h"
#include "projects/ColaHabla.h"

#include <QDateTime>
#include <QString>

// The room's voice: numbered speech turns, the answer's sentence queue and
// what it said and when, so its echo is known.
struct HablaSala {
    HablaSala(ColaHabla::Hablar hablar, std::function<bool()> activa) : cola(std::move(hablar), std::move(activa)) {}

    // Every decir is a numbered turn: only the newest may change the state.
    int turno = 0;
    // The agent's answer, said sentence by sentence.
    ColaHabla cola;
    FiltroEco filtroEco{25.0};
    QDateTime ultimaVezHablo = QDateTime::fromMSecsSinceEpoch(0);
    // Partial texts heard before this are checked for the room's echo.
    QDateTime ignorarHasta = QDateTime::fromMSecsSinceEpoch(0);
    // The room's last words asked something.
    bool ultimaFuePregunta = false;

    static bool esPregunta(const QString& texto);
    // The room starts saying `texto` at `ahora`.
    void empiezaADecir(const QString& texto, const QDateTime& ahora);
    // Seconds since the room last finished speaking; very many when never.
    double desdeQueHablo(const QDateTime& ahora) const;
    // An utterance now answers the room's question, asked under 6 s ago.
    bool respuestaReciente(const QDateTime& ahora) const { return ultimaFuePregunta && desdeQueHablo(ahora) < 6; }
};
