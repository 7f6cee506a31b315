#pragma once

#include "assistant/EventosFlujo.h"
#include "assistant/SenalesVida.h"
#include "assistant/TextosTurno.h"
#include "core/Modelos.h"
#include "plataforma/Receptor.h"
#include "plataforma/Reloj.h"

#include <QMetaMethod>
#include <QObject>
#include <QUuid>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class Ajustes;
class Almacen;
class ProcesoEnMarcha;
class SesionClaude;

// A Claude turn moved to the background: it keeps its own session and
// keeps writing into its own agent message. Told apart by identity.
struct TareaFondo {
    std::shared_ptr<SesionClaude> sesion;
    QUuid conversacion;
    QUuid mensaje;
    QString titulo;
    std::optional<QString> actividad;
    bool huboDeltas = false;
};

// The agent turns of the assistant: one foreground turn at a time over
// Claude Code (through the assistant's session) or Codex (one process per
// turn), the watchdog, interruption, and the turns moved to the background.
// GUI thread only; process and session callbacks reach it already hopped.
class TurnoAgente : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool ejecutando READ ejecutando NOTIFY ejecutandoCambiado)
    Q_PROPERTY(std::optional<QString> actividad READ actividad NOTIFY actividadCambiada)
    Q_PROPERTY(QString ultimaRespuesta READ ultimaRespuesta NOTIFY ultimaRespuestaCambiada)
    Q_PROPERTY(bool interrumpido READ interrumpido NOTIFY interrumpidoCambiado)
    Q_PROPERTY(QString resumenTrabajo READ resumenTrabajo)

public:
    // What the turn takes from the assistant that owns it: the settings of
    // the next turn, the composer, the Claude Code session and the tools.
    class Anfitrion {
    public:
        virtual ~Anfitrion() = default;

        virtual AgenteCLI agente() const = 0;
        virtual void setAgente(AgenteCLI agente) = 0;
        virtual NivelPermiso nivel() const = 0;
        virtual QString carpeta() const = 0;
        virtual std::optional<QString> contextoPersona() const = 0;
        virtual bool leerRespuesta() const = 0;
        virtual bool vozPropiaSilenciada() const = 0;
        // The application runs with an effective uid of 0.
        virtual bool comoRoot() const = 0;

        // The composer's pending text, and push-to-talk dictation.
        virtual QString texto() const = 0;
        virtual void setTexto(const QString& texto) = 0;
        virtual void detenerDictado() = 0;
        // Reading a finished answer aloud, and the end-of-answer sound.
        virtual void hablar(const QString& texto, const QUuid& mensaje) = 0;
        virtual void sonarFin() = 0;

        // Detection said there is no Codex command-line tool (false when
        // it has not looked yet).
        virtual bool faltaCodex() const = 0;
        // The agent's executable, from detection or a fresh search; may
        // answer later, always on the GUI thread.
        virtual void buscarEjecutable(AgenteCLI agente, std::function<void(std::optional<QString>)> listo) = 0;

        // The foreground Claude Code session.
        virtual std::shared_ptr<SesionClaude> sesionClaude() const = 0;
        virtual void soltarSesionClaude() = 0;
        // Reuses or starts the session for the current key and the turn's
        // own conversation. A session that cannot start throws ErrorZuvi,
        // its message the turn's answer; anything else thrown is only for
        // the log, and the turn says it could not start the agent.
        virtual std::shared_ptr<SesionClaude>
        asegurarSesion(const QString& ruta, const std::optional<QString>& reanudar, const QUuid& conversacion) = 0;
    };

    struct EnCurso {
        QUuid conversacion;
        QUuid mensaje;
    };

    // A turn is closed after this long without a sign of life: no output,
    // no command running, no CPU time nor bytes read or written anywhere in
    // its agent's process tree.
    static constexpr std::chrono::seconds limiteSilencio{180};
    static constexpr std::chrono::seconds revision{10};
    // A stopped agent's work gets this long to end by itself (Codex ends
    // its running command on SIGINT) before what is left is killed.
    static constexpr std::chrono::seconds graciaDetener{3};
    // Codex retries a lost connection without end: after this long of
    // retries the turn ends.
    static constexpr std::chrono::seconds limiteReintentos{30};
    // Longer Codex prompts (UTF-8 bytes) go on standard input.
    static constexpr qsizetype maxArgumento = 100 * 1024;

    // `ajustes` shapes the Codex command line.
    TurnoAgente(Anfitrion& anfitrion, Almacen& almacen, Ajustes& ajustes, Reloj& reloj, QObject* parent = nullptr);
    ~TurnoAgente() override;

    bool ejecutando() const { return ejecutando_; }
    std::optional<QString> actividad() const { return actividad_; }
    QString ultimaRespuesta() const { return ultimaRespuesta_; }
    bool interrumpido() const { return interrumpido_; }
    // The user stopped this turn (by voice or by hand): what it wrote is
    // never read aloud.
    bool detenido() const { return detenido_; }
    QString ultimoPedido() const { return ultimoPedido_; }
    std::optional<EnCurso> enCurso() const { return enCurso_; }
    const std::vector<std::shared_ptr<TareaFondo>>& enFondo() const { return enFondo_; }
    QString resumenTrabajo() const;
    // A background task writes into this conversation (the fork rule of a
    // resumed session).
    bool fondoEn(const QUuid& conversacion) const;

    // Starts a turn; false (and nothing changes) for an empty text or while
    // a turn runs. No instruction means the composer's text.
    bool enviar(const std::optional<QString>& instruccion = std::nullopt,
                const std::optional<QString>& mostrar = std::nullopt,
                const std::optional<QString>& autor = std::nullopt);
    void interrumpir();
    void cancelar();

    bool pasarASegundoPlano();
    void cancelarFondo();

    // Entry points of every Claude Code session the assistant starts.
    void lineaSesion(const QString& linea, const QUuid& sesion);
    void errorSesion(const QString& trozo);
    void sesionTermino(int codigo, const QUuid& sesion);

    // Someone listens to the turn's end (the room, while it is on).
    bool escuchado() const { return isSignalConnected(QMetaMethod::fromSignal(&TurnoAgente::turnoTerminado)); }

signals:
    // A new activity line of the running turn.
    void actividadAnunciada(const QString& actividad);
    // A piece of the answer's text, as the agent streams it.
    void fragmentoRecibido(const QString& fragmento);
    // The agent closed a block of text: what is pending can be spoken.
    void bloqueTerminado();
    // The turn ended; `normal` is false for an error, a stop or no agent.
    void turnoTerminado(const QString& respuesta, bool normal);
    void fondoTerminado(const QString& titulo, const QString& respuesta);
    void ejecutandoCambiado();
    void actividadCambiada();
    void ultimaRespuestaCambiada();
    void interrumpidoCambiado();
    void enFondoCambiado();

private:
    void ejecutar(const QString& instruccion, quint64 numero);
    void conEjecutable(const QString& instruccion, quint64 numero, const QUuid& conversacion,
                       const std::optional<QString>& ruta);
    // Appends the empty reply and starts watching the turn.
    void abrirRespuesta(const QUuid& conversacion);
    void turnoClaude(const QString& instruccion, const QString& ruta);
    // Claude Code lost the stored session (the project folder moved): the
    // turn forgets it and runs once more on a new session. False when the
    // turn already did, or cannot.
    bool reintentarSinSesion();
    void turnoCodex(const QString& instruccion, const QString& ruta, quint64 numero);
    void salidaCodex(const QString& trozo);
    void errorCodex(const QString& trozo);
    void avisarReintento(TextosTurno::Reintento porque, std::optional<TextosTurno::Cuenta> cuenta = std::nullopt);
    // Ends the turn now on a failure retrying cannot mend.
    void fallar(const QString& porque);
    // Stops the foreground agent's process and, after the grace, kills
    // whatever of its work is left.
    void detenerAgente();
    void terminado(int codigo, const std::optional<QString>& error);
    void vigilarTurno();
    void revisarSilencio();
    // The agent's process tree worked since the last look.
    bool arbolTrabaja();
    qint64 raizAgente() const;
    void procesarEvento(const QString& linea);
    void aplicarResultado(const EventosFlujo::Resultado& resultado);
    void anexar(const QUuid& conversacion, const QUuid& mensaje, const QString& texto, bool guardar);
    static Mensaje* mensajeDe(Conversacion& conversacion, const QUuid& id);

    void eventoFondo(const QString& linea, const std::shared_ptr<TareaFondo>& tarea);
    void terminarFondo(const std::shared_ptr<TareaFondo>& tarea, const std::optional<EventosFlujo::Resultado>& fin);
    std::shared_ptr<TareaFondo> tareaDe(const QUuid& sesion) const;

    void setEjecutando(bool valor);
    void setActividad(const std::optional<QString>& valor);
    void setInterrumpido(bool valor);
    void setUltimaRespuesta(const QString& valor);

    Anfitrion& anfitrion_;
    Almacen& almacen_;
    Ajustes& ajustes_;
    Reloj& reloj_;

    bool ejecutando_ = false;
    std::optional<QString> actividad_;
    QString ultimoPedido_;
    std::optional<QString> textoAMostrar_;
    std::optional<QString> autorSiguiente_;
    bool interrumpido_ = false;
    bool detenido_ = false;
    EventosFlujo::Estado flujo_;
    std::optional<EnCurso> enCurso_;
    AgenteCLI agenteTurno_ = AgenteCLI::claude;
    std::shared_ptr<ProcesoEnMarcha> proceso_;
    QString errores_;
    std::chrono::milliseconds ultimoEvento_{0};
    // When the running Codex turn first said it retries.
    std::optional<std::chrono::milliseconds> primerReintento_;
    QString ultimaRespuesta_;
    Temporizador vigilancia_;
    // The tree at the last look, and the processes it had when the turn began.
    std::optional<SenalesVida::Huella> huella_;
    QSet<std::pair<pid_t, quint64>> previos_;
    std::chrono::milliseconds ultimaMirada_{0};
    std::vector<std::shared_ptr<TareaFondo>> enFondo_;
    // Every turn gets a number; Codex output and ends of an older turn are
    // dropped, so they never land in the turn that runs next.
    quint64 numero_ = 0;
    // The Claude Code executable of the running turn, and whether it
    // already started over on a new session.
    QString rutaClaude_;
    bool reintentado_ = false;
    // "Para" came before the reply existed: the agent never gets the turn.
    bool detenerAlEmpezar_ = false;
    // Codex callbacks reach the turn only through it.
    // A Codex process may outlive the turn: what it says later is dropped.
    ReceptorPropio<TurnoAgente> receptor_{*this};
};
