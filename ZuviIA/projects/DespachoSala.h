#pragma once

#include "core/Modelos.h"
#include "plataforma/Reloj.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <optional>

// Dispatch to the agent: the instructions said while it works, the
// acknowledgement on its way and the room's nods and activity notes.
struct DespachoSala {
    struct Pendiente {
        QString texto;
        std::optional<QString> mostrar;
        std::optional<Perfil> hablante;
    };

    // An index in [0, n) for the random phrases; empty takes the first.
    std::function<int(int n)> alAzar;

    std::deque<Pendiente> pendientes;
    // The acknowledgement queued, taken back when the answer starts.
    std::optional<QString> acusePendiente;
    Temporizador acuseTarea;
    Temporizador asentirTarea;
    QDateTime ultimaActividadDicha = QDateTime::fromMSecsSinceEpoch(0);
    QDateTime ultimoAsentir = QDateTime::fromMSecsSinceEpoch(0);
    // The running turn went aside for the instruction about to be sent.
    bool anunciarFondo = false;

    // A phrase of `n`, in range whatever the chooser answers.
    int elegir(int n) const;
    QStringList textos() const;
    // A nod fits a long utterance (14 words or more) when the room cancels
    // its echo and has not nodded in the last 8 seconds.
    bool puedeAsentir(qsizetype palabras, bool cancelaEco, const QDateTime& ahora) const;
    // The agent's activity is said at most once every 9 seconds.
    bool actividadReciente(const QDateTime& ahora) const { return ultimaActividadDicha.msecsTo(ahora) <= 9000; }
};
