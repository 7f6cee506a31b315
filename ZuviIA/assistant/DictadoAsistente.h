#pragma once

#include "plataforma/GrupoTareas.h"
#include "plataforma/Receptor.h"
#include "plataforma/Reloj.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class DispositivosSistema;
class EscuchaZuvi;
class Microfono;
class MotorDictado;
class Permisos;
class Reconocedor;
class Sonidos;

// Push-to-talk dictation into the assistant's composer: the permission
// check before the first capture, one numbered capture at a time, sending
// after a silence, and ending a capture that hears nothing. What it shows
// (listening, the level, the text, a notice) it sets on its owner; on the
// GUI thread.
class DictadoAsistente : public QObject {
public:
    // What it stands on. A capture needs the recognizer, the microphone and
    // the permissions; without a wake listener there is none to pause.
    struct Capas {
        Reloj& reloj;
        DispositivosSistema& sistema;
        Sonidos& sonidos;
        Reconocedor* reconocedor = nullptr;
        Microfono* microfono = nullptr;
        Permisos* permisos = nullptr;
        EscuchaZuvi* escucha = nullptr;
        // Silences an answer being read aloud.
        std::function<void()> callar;
    };
    // The owner's side: what dictation reads and shows there.
    struct Dueno {
        std::function<bool()> escuchando;
        std::function<void(bool)> fijarEscuchando;
        std::function<void(float)> fijarNivel;
        // The composer's text.
        std::function<QString()> texto;
        std::function<void(const QString&)> fijarTexto;
        std::function<void(const std::optional<QString>&)> fijarAviso;
        // Whether a silence sends what was dictated.
        std::function<bool()> enviaAlCallar;
        // The chosen microphone; none: the system default.
        std::function<std::optional<uint32_t>()> microfono;
        // Sends the composer's text; false when it was not sent.
        std::function<bool()> enviar;
    };

    // A dictation that hears no audio for this long ends as unheard.
    static constexpr std::chrono::seconds sinAudio{3};

    DictadoAsistente(Capas capas, Dueno dueno);
    ~DictadoAsistente() override;
    DictadoAsistente(const DictadoAsistente&) = delete;
    DictadoAsistente& operator=(const DictadoAsistente&) = delete;

    void alternar();
    // The permissions first, until they were granted once; a press while
    // that start is pending does nothing.
    void iniciar();
    void detener();
    // The locale dictation recognizes; none without a speech model.
    std::optional<QString> idioma();

private:
    MotorDictado& motor();
    void arrancar();
    void recibir(quint64 captura, const QString& texto, bool final);
    void error(quint64 captura);
    void vigilarAudio(quint64 captura);

    const Capas capas_;
    const Dueno dueno_;

    std::optional<bool> permisosOK_;
    QString textoPrevio_;
    Temporizador silencio_;
    bool iniciando_ = false;
    // Stale-work number of the permission check a start waits on.
    quint64 inicio_ = 0;
    // Every capture gets a number: results of an earlier one, or of one
    // whose text was already sent, are dropped.
    quint64 captura_ = 0;
    quint64 capturaEnviada_ = 0;
    std::chrono::milliseconds ultimoAudio_{0};
    Temporizador vigiaAudio_;
    // The engine's results and the permission checks reach this object
    // through it.
    ReceptorPropio<DictadoAsistente> receptor_{*this};
    // So its threads end before the fields above go.
    std::unique_ptr<MotorDictado> motor_;
    // The permission checks.
    GrupoTareas tareas_;
};
