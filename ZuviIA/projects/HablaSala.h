#pragma once

#include "audio/FiltroEco.h"
#include "projects/ColaHabla.h"
#include "projects/FaseDialogo.h"

#include <QDateTime>
#include <QString>

#include <chrono>
#include <optional>

// The room's voice: numbered speech turns, the answer's sentence queue and
// what it said and when, so its echo is known.
class HablaSala {
public:
    HablaSala(ColaHabla::Hablar hablar, std::function<bool()> activa) : cola_(std::move(hablar), std::move(activa)) {}

    // The agent's answer, said sentence by sentence.
    ColaHabla& cola() { return cola_; }
    const ColaHabla& cola() const { return cola_; }

    static bool esPregunta(const QString& texto);
    // The stored speed of the voice, or half when none is stored.
    static float velocidad(float guardada);
    // Once a text is heard whole and the engine is quiet, what follows
    // starts a segment of its own: always after a question; without echo
    // cancellation too, except while the room waits for the way of
    // working (the answer may come over its question).
    static bool segmentoAparte(const QString& texto, bool cancelaEco, FaseDialogo fase);

    // The room starts saying `texto` at `ahora`.
    void empiezaADecir(const QString& texto, const QDateTime& ahora);
    // Every text said is a numbered turn: only the newest may change the
    // state.
    int nuevoTurno() { return ++turno_; }
    bool esTurnoVigente(int turno) const { return turno == turno_; }
    void terminoDeDecir(const QDateTime& ahora) { ultimaVezHablo_ = ahora; }
    // For half a second partial texts are checked for the room's echo.
    void abrirGuardia(const QDateTime& ahora) { ignorarHasta_ = ahora.addMSecs(500); }

    // A partial text heard during the guard, all of it the room's words of
    // the last minute, is looked at again after this wait; none when it is
    // taken now (or the room waits for an answer).
    std::optional<std::chrono::milliseconds> retener(const QString& texto, FaseDialogo fase, const QDateTime& ahora);
    // The room's own voice, said in the last seconds, whole or run
    // together.
    bool esSuVoz(const QString& texto, const QDateTime& ahora);
    bool esEcoSeguido(const QString& texto, const QDateTime& ahora);
    // An utterance that began before the room last finished speaking (or
    // while it speaks) may carry its echo.
    bool oidoSobreLaSala(const QDateTime& inicio, bool salaHabla) const;
    QString sinEcoDelante(const QString& texto, const QDateTime& ahora);
    bool esEcoAlCerrar(const QString& texto, bool sobreLaSala, const QDateTime& ahora);
    // Every word of an introduction said by the room in the last 30 s.
    bool esEcoEnPresentacion(const QString& texto, const QDateTime& ahora);
    // The room spoke under 1.5 s ago and said every word in the last minute.
    bool ecoReciente(const QString& texto, const QDateTime& ahora);

    // Seconds since the room last finished speaking; very many when never.
    double desdeQueHablo(const QDateTime& ahora) const;
    // An utterance now answers the room's question, asked under 6 s ago.
    bool respuestaReciente(const QDateTime& ahora) const { return ultimaFuePregunta_ && desdeQueHablo(ahora) < 6; }

private:
    int turno_ = 0;
    ColaHabla cola_;
    FiltroEco filtroEco_{25.0};
    QDateTime ultimaVezHablo_ = QDateTime::fromMSecsSinceEpoch(0);
    // Partial texts heard before this are checked for the room's echo.
    QDateTime ignorarHasta_ = QDateTime::fromMSecsSinceEpoch(0);
    // The room's last words asked something.
    bool ultimaFuePregunta_ = false;
};
