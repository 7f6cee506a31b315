#pragma once

#include "audio/VozNeural.h"
#include "core/Modelos.h"
#include "plataforma/Reconocedor.h"
#include "plataforma/Receptor.h"
#include "plataforma/Reloj.h"
#include "projects/CierreSala.h"
#include "projects/ComandosVoz.h"
#include "projects/DespachoSala.h"
#include "projects/EstadoSala.h"
#include "projects/FaseDialogo.h"
#include "projects/GenteSala.h"
#include "projects/HablaSala.h"
#include "projects/MotorSala.h"
#include "projects/ReunionSala.h"
#include "projects/RutaSala.h"
#include "projects/SesionSala.h"
#include "projects/ValoresSala.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QUuid>

#include <deque>
#include <functional>
#include <atomic>
#include <memory>
#include <optional>
#include <vector>

class Ajustes;
class Almacen;
class AsistenteVoz;
class Perfiles;
namespace RutaFrase {
struct Situacion;
}

// The room's dialogue controller: its observable state for the views, and
// the wiring between the engine, the room's parts (session, closing,
// routing, dispatch, people, meeting, speech), which hold the rules, and
// the assistant. GUI thread only; engine callbacks hop here and are dropped
// when their session, segment or speech turn is no longer the current one.
class ModoProyectos : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool activo READ activo NOTIFY activoCambiado)
    Q_PROPERTY(bool inmersivo READ inmersivo WRITE setInmersivo NOTIFY inmersivoCambiado)
    Q_PROPERTY(EstadoSala::Estado estado READ estado NOTIFY estadoCambiado)
    Q_PROPERTY(QString transcripcion READ transcripcion NOTIFY transcripcionCambiada)
    Q_PROPERTY(QString ultimaFrase READ ultimaFrase NOTIFY ultimaFraseCambiada)
    Q_PROPERTY(float nivel READ nivel NOTIFY nivelCambiado)
    Q_PROPERTY(std::optional<QString> aviso READ aviso NOTIFY avisoCambiado)
    Q_PROPERTY(bool cancelaEco READ cancelaEco NOTIFY cancelaEcoCambiado)
    Q_PROPERTY(bool musicaDeFondo READ musicaDeFondo NOTIFY musicaDeFondoCambiada)
    Q_PROPERTY(bool sinMicrofono READ sinMicrofono NOTIFY sinMicrofonoCambiado)

public:
    using Estado = EstadoSala::Estado;

    using AlPermisos = SesionSala::AlPermisos;
    using AlIdentificar = CierreSala::AlIdentificar;

    // The edges tests replace. Empty functions do nothing (permissions are
    // then granted, identification answers none, the chooser takes the
    // first phrase).
    struct Bordes {
        Reloj& reloj;
        Ajustes& ajustes;
        Almacen& almacen;
        Perfiles& perfiles;
        AsistenteVoz& asistente;
        std::unique_ptr<MotorSala> motor;
        // The wake-phrase listener: one pause raised (and the listener
        // stopped), one pause given back.
        std::function<void()> pausarEscucha;
        std::function<void()> reanudarEscucha;
        // Answers later, on the GUI thread.
        std::function<void(AlPermisos)> pedirPermisos;
        std::function<void(const std::vector<float>& audio, const QList<QUuid>& candidatos, AlIdentificar)> identificar;
        // An index in [0, n) for the random phrases.
        std::function<int(int n)> elegir;
        // Enrols a person's voice print; the answer is not used.
        std::function<void(const QUuid& persona, const std::vector<float>& audio)> registrarHuella;
    };

    explicit ModoProyectos(Bordes bordes, QObject* parent = nullptr);
    // Only the models and an engine; the other edges do nothing.
    ModoProyectos(Reloj& reloj, Ajustes& ajustes, Almacen& almacen, Perfiles& perfiles, AsistenteVoz& asistente,
                  std::unique_ptr<MotorSala> motor, QObject* parent = nullptr);
    ~ModoProyectos() override;

    bool activo() const { return valores_.activo; }
    bool inmersivo() const { return valores_.inmersivo; }
    void setInmersivo(bool valor);
    Estado estado() const { return valores_.estado; }
    QString transcripcion() const { return valores_.transcripcion; }
    QString ultimaFrase() const { return valores_.ultimaFrase; }
    float nivel() const { return valores_.nivel; }
    std::optional<QString> aviso() const { return valores_.aviso; }
    bool cancelaEco() const { return valores_.cancelaEco; }
    bool musicaDeFondo() const { return valores_.musicaDeFondo; }
    // Active, but the microphone stopped delivering audio: nothing says
    // "listening" then.
    bool sinMicrofono() const { return valores_.sinMicrofono; }
    // The question the room has open.
    FaseDialogo fase() const { return ruta_.fase(); }

    // Windowed always-on listening; nothing while a session runs.
    void escucharSiempre();
    // The full-screen room, starting a session when none runs.
    void iniciar();
    // Ends the session (callers that close the room clear inmersivo first).
    void terminar();
    // A voice control was pressed while listening cannot run: the notice
    // says what is missing, wherever the room's notice is shown.
    void avisarSinEscucha(bool microfono, FaltaReconocimiento falta);
    // A fresh answer on what listening lacks: a notice naming what was
    // missing names what is missing now, or goes.
    void renovarSinEscucha(bool microfono, FaltaReconocimiento falta);
    static QString textoSinEscucha(bool microfono, FaltaReconocimiento falta);
    // Leaves the full-screen room, with a farewell when asked.
    void salir(bool despedirse);
    // Silences the room now.
    void interrumpir();

    // A new conversation with its own project folder becomes the
    // selection, with nobody in the room.
    void proyectoNuevo();
    // Points the agent and the people at the selected conversation.
    void aplicarProyecto();

    // Speaks one text now; `alTerminar` gets the engine's flag.
    void decir(const QString& texto, std::function<void(bool)> alTerminar = {});
    // Queues a text and starts the queue when idle.
    void encolar(const QString& texto) { habla_.cola().encolar(texto); }
    // Silences everything now.
    void callarTodo();

    // Hands an instruction to the agent, or notes it while a turn runs.
    void enviarAlAgente(const QString& texto, const std::optional<QString>& mostrar = std::nullopt);

    // One closed utterance: the text as recognised and its voice-print
    // samples; `inicio` is when it began (now when not given).
    void procesar(const QString& texto, const std::vector<float>& audio, const QDateTime& inicio = {});
    // The instructions said for after the running turn, in order.
    QStringList pendientes() const;

    // A meeting: a new conversation in group mode whose people introduce
    // themselves.
    void iniciarReunion();

    // The wait before an utterance closes, in milliseconds.
    static int esperaFinDeFrase(const QString& texto);

signals:
    void activoCambiado();
    void inmersivoCambiado();
    void estadoCambiado();
    void transcripcionCambiada();
    void ultimaFraseCambiada();
    void nivelCambiado();
    void avisoCambiado();
    void cancelaEcoCambiado();
    void musicaDeFondoCambiada();
    void sinMicrofonoCambiado();
    // The full-screen room wants a main window in front (the shell opens
    // one when none is shown).
    void ventanaPedida();

private:
    friend struct ModoProyectosPrueba;
    void setActivo(bool valor);
    void setSinMicrofono(bool valor);
    void setEstado(Estado valor);
    void setTranscripcion(const QString& valor);
    void setUltimaFrase(const QString& valor);
    void setNivel(float valor);
    void setAviso(const std::optional<QString>& valor);
    void setCancelaEco(bool valor);
    void setMusicaDeFondo(bool valor);

    bool agenteOcupado() const;
    bool salaHabla() const;
    bool esReunion() const;

    // The session, the engine's notices, speech, people and meetings
    // (ModoProyectos.cpp).
    void avisarMotor();
    // Runs `accion` on the GUI thread, only while `sesion` is current.
    void enSesion(quint64 sesion, std::function<void()> accion);
    void entrar();
    void continuarEntrada(quint64 sesion, bool microfono, bool voz, FaltaReconocimiento falta);
    void saludar();
    void recibirEnZuvi();
    void segmentoTerminado();
    void vozEncima();
    void conectarAsistente();
    void soltarAsistente();
    void finDecir(int turno, const QString& texto, bool oido, const std::function<void(bool)>& alTerminar);
    // The agent works in the conversation's folder; the assistant is told
    // only when it changes.
    void usarCarpeta(const Conversacion& conversacion);
    // The paragraph for the agent about the project and the people.
    QString contextoProyecto() const;
    // The name in an utterance becomes the person served; false when no
    // name was understood.
    bool identificar(const QString& texto);
    void presentar(const QString& texto, const std::vector<float>& audio);
    void terminarPresentaciones();
    void agregarParticipante(const Perfil& persona);
    void anotarActa(const QString& texto, const std::optional<QString>& autor);
    void hacerMinuta();

    // An utterance from the recognizer's text to its effect: closing,
    // routing, commands and dispatch to the agent (ModoProyectosFrases.cpp).
    void parcial(const QString& texto);
    void revisarIgnorado();
    void programarSilencio(int espera);
    void revisarSilencio(quint64 sesion);
    void cerrarFrase();
    void identificarYProcesar(CierreSala::Cerrada cerrada);
    void procesarCerradas();
    RutaFrase::Situacion situacion(const QString& texto, const QDateTime& inicio);
    void ejecutar(ComandosVoz::Comando comando, const QString& original);
    void tomarNombre(const QString& texto, const std::vector<float>& audio);
    void seguirProyecto();
    // An instruction said while the agent was busy, sent when its turn ends.
    void anotarPendiente(const QString& texto, const std::optional<QString>& mostrar = std::nullopt);
    void enviarPendiente();
    void acusar(quint64 sesion, const QStringList& frases);
    void programarAsentir(const QString& texto);
    void actividad(const QString& texto);
    void fragmento(const QString& texto);
    void agenteTermino(const QString& texto, bool ok);
    void fondoTermino(const QString& titulo, const QString& texto);

    Reloj& reloj_;
    Ajustes& ajustes_;
    Almacen& almacen_;
    Perfiles& perfiles_;
    AsistenteVoz& asistente_;
    std::unique_ptr<MotorSala> motor_;

    // The room's state, by the part that changes it.
    ValoresSala valores_;
    SesionSala sesion_;
    CierreSala cierre_;
    RutaSala ruta_;
    DespachoSala despacho_;
    GenteSala gente_;
    ReunionSala reunion_;
    HablaSala habla_;

    // Every hop back to the room (engine notices, speech ends, deferred
    // steps) goes through it.
    ReceptorPropio<ModoProyectos> receptor_{*this};
    // The last level the engine's thread sent here, or −1 to send the next
    // one whatever it is: the same level again, buffer after buffer, would
    // wake this thread for nothing.
    std::shared_ptr<std::atomic<float>> nivelEnviado_ = std::make_shared<std::atomic<float>>(-1.0f);
};
