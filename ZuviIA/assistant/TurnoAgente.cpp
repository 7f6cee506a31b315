#include "assistant/TurnoAgente.h"

#include "assistant/SesionClaude.h"
#include "assistant/TextosTurno.h"
#include "core/Almacen.h"
#include "core/Cambiar.h"
#include "core/ComandosAgente.h"
#include "core/EjecutorProceso.h"
#include "core/Errores.h"
#include "core/Registro.h"

#include <QFileInfo>

namespace {

// Why Codex cannot go on: its own error explained, else no connection.
QString porQueFallaCodex(const QString& errores)
{
    return TextosTurno::explicarError(TextosTurno::avisoDelAgente(errores, AgenteCLI::codex), AgenteCLI::codex)
        .value_or(TextosTurno::sinConexion(AgenteCLI::codex));
}

bool soloActas(const Conversacion& conversacion)
{
    for (const Mensaje& m : conversacion.mensajes)
        if (m.rol != Mensaje::Rol::acta)
            return false;
    return true;
}

}

TurnoAgente::TurnoAgente(Anfitrion& anfitrion, Almacen& almacen, Ajustes& ajustes, Reloj& reloj, QObject* parent)
    : QObject(parent), anfitrion_(anfitrion), almacen_(almacen), ajustes_(ajustes), reloj_(reloj),
      ultimoEvento_(reloj.monotono())
{
}

TurnoAgente::~TurnoAgente() = default;

Mensaje* TurnoAgente::mensajeDe(Conversacion& conversacion, const QUuid& id)
{
    // The reply being filled is nearly always the last message.
    for (auto it = conversacion.mensajes.rbegin(); it != conversacion.mensajes.rend(); ++it)
        if (it->id == id)
            return &*it;
    return nullptr;
}

bool TurnoAgente::enviar(const std::optional<QString>& instruccion, const std::optional<QString>& mostrar,
                         const std::optional<QString>& autor)
{
    const QString texto = instruccion.value_or(anfitrion_.texto()).trimmed();
    if (texto.isEmpty() || ejecutando_)
        return false;
    textoAMostrar_ = mostrar;
    autorSiguiente_ = autor;
    anfitrion_.detenerDictado();
    anfitrion_.setTexto(QString());
    setEjecutando(true);
    setInterrumpido(false);
    detenido_ = false;
    detenerAlEmpezar_ = false;
    reintentado_ = false;
    const quint64 numero = ++numero_;
    QMetaObject::invokeMethod(
        this, [this, texto, numero] { ejecutar(texto, numero); }, Qt::QueuedConnection);
    return true;
}

void TurnoAgente::ejecutar(const QString& instruccion, quint64 numero)
{
    if (numero != numero_)
        return;
    ultimoPedido_ = instruccion;

    const auto actual = almacen_.actual();
    const QUuid conversacion = actual ? actual->id : almacen_.nueva();

    if (anfitrion_.agente() == AgenteCLI::codex && anfitrion_.faltaCodex()) {
        Registro::anotar(TextosTurno::sinCodex());
        anfitrion_.setAgente(AgenteCLI::claude);
    }
    agenteTurno_ = anfitrion_.agente();

    const QString mostrado = textoAMostrar_.value_or(instruccion);
    almacen_.cambiar(conversacion, true, [&](Conversacion& c) {
        if (!c.esReunion.value_or(false) && soloActas(c))
            c.titulo = TextosTurno::titulo(mostrado);
        c.mensajes.append(
            Mensaje::nuevo(Mensaje::Rol::usuario, mostrado, reloj_.ahora(), std::nullopt, autorSiguiente_));
    });

    if (detenerAlEmpezar_) {
        conEjecutable(instruccion, numero, conversacion, std::nullopt);
        return;
    }
    // The search answers on the GUI thread, maybe after this turn is gone.
    const auto receptor = *receptor_;
    anfitrion_.buscarEjecutable(agenteTurno_,
                                [receptor, instruccion, numero, conversacion](std::optional<QString> ruta) {
                                    Receptor<TurnoAgente>::enviar(receptor, [=](TurnoAgente& t) {
                                        t.conEjecutable(instruccion, numero, conversacion, ruta);
                                    });
                                });
}

void TurnoAgente::conEjecutable(const QString& instruccion, quint64 numero, const QUuid& conversacion,
                                const std::optional<QString>& ruta)
{
    if (numero != numero_ || !ejecutando_ || enCurso_)
        return;
    if (detenerAlEmpezar_) {
        abrirRespuesta(conversacion);
        terminado(TextosTurno::codigoCancelado, std::nullopt);
        return;
    }
    if (!ruta || ruta->isEmpty()) {
        almacen_.cambiar(conversacion, true, [&](Conversacion& c) {
            c.mensajes.append(
                Mensaje::nuevo(Mensaje::Rol::error, TextosTurno::noInstalado(agenteTurno_), reloj_.ahora()));
        });
        setEjecutando(false);
        emit turnoTerminado(QString(), false);
        return;
    }

    // A folder removed or moved away is said at once: the agent is not
    // started there, nor given the instruction.
    if (const QString carpeta = anfitrion_.carpeta(); !QFileInfo(carpeta).isDir()) {
        Registro::anotar(QStringLiteral("Turno: la carpeta %1 no existe").arg(carpeta));
        const QString aviso = TextosTurno::carpetaPerdida(carpeta);
        almacen_.cambiar(conversacion, true, [&](Conversacion& c) {
            c.mensajes.append(Mensaje::nuevo(Mensaje::Rol::error, aviso, reloj_.ahora()));
        });
        setEjecutando(false);
        emit turnoTerminado(aviso, false);
        return;
    }

    abrirRespuesta(conversacion);
    if (agenteTurno_ == AgenteCLI::claude)
        turnoClaude(instruccion, *ruta);
    else
        turnoCodex(instruccion, *ruta, numero);
}

void TurnoAgente::abrirRespuesta(const QUuid& conversacion)
{
    const Mensaje respuesta = Mensaje::nuevo(Mensaje::Rol::agente, QString(), reloj_.ahora(), agenteTurno_);
    // Saved with the answer at the turn's end: a turn writes the store at
    // its start and its end only.
    almacen_.cambiar(conversacion, false, [&](Conversacion& c) { c.mensajes.append(respuesta); });
    almacen_.empezarRespuesta(conversacion, respuesta.id);
    enCurso_ = EnCurso{conversacion, respuesta.id};
    ultimoEvento_ = reloj_.monotono();
    // A reused session's tree is there before the turn: what it already
    // runs is not the turn's command.
    huella_.reset();
    previos_.clear();
    if (const auto sesion = anfitrion_.sesionClaude(); sesion && agenteTurno_ == AgenteCLI::claude)
        previos_ = SenalesVida::procesos(VidaHijo::arbol(pid_t(sesion->pid())));
    vigilarTurno();
    setActividad(QStringLiteral("Pensando…"));
    errores_.clear();
    primerReintento_.reset();
    flujo_ = EventosFlujo::Estado{};
}

void TurnoAgente::turnoClaude(const QString& instruccion, const QString& ruta)
{
    if (TextosTurno::rechazaNivel(AgenteCLI::claude, anfitrion_.nivel(), anfitrion_.comoRoot())) {
        Registro::anotar(QStringLiteral("Claude: nivel total rechazado porque la app corre como root"));
        terminado(TextosTurno::codigoLanzamiento, TextosTurno::raizSinControlTotal());
        return;
    }
    // The session of the turn's own conversation, even if the selection
    // moved while the executable was looked for.
    rutaClaude_ = ruta;
    const auto conversacion = almacen_.conversacion(enCurso_->conversacion);
    std::shared_ptr<SesionClaude> sesion;
    try {
        sesion = anfitrion_.asegurarSesion(ruta, conversacion ? conversacion->sesionClaude : std::nullopt,
                                           enCurso_->conversacion);
    } catch (const std::exception& e) {
        Registro::anotar(QStringLiteral("Agente: no arrancó: ") + QString::fromUtf8(e.what()));
        terminado(TextosTurno::codigoLanzamiento,
                  mensajeParaUsuario(e, QStringLiteral("No pude iniciar el agente. Inténtalo de nuevo.")));
        return;
    }
    sesion->enviar(instruccion);
}

bool TurnoAgente::reintentarSinSesion()
{
    if (reintentado_ || !enCurso_ || interrumpido_ || agenteTurno_ != AgenteCLI::claude)
        return false;
    reintentado_ = true;
    Registro::anotar(QStringLiteral("Claude: la sesión guardada no existe en esta carpeta, empiezo una nueva"));
    // Not written here: the turn's end writes the store.
    almacen_.cambiar(enCurso_->conversacion, false, [](Conversacion& c) { c.sesionClaude.reset(); });
    if (auto sesion = anfitrion_.sesionClaude()) {
        anfitrion_.soltarSesionClaude();
        sesion->cerrar();
    }
    errores_.clear();
    flujo_ = EventosFlujo::Estado{};
    ultimoEvento_ = reloj_.monotono();
    turnoClaude(ultimoPedido_, rutaClaude_);
    return true;
}

void TurnoAgente::turnoCodex(const QString& instruccion, const QString& ruta, quint64 numero)
{
    QStringList argumentos = ComandosAgente::argumentos(AgenteCLI::codex, instruccion, anfitrion_.nivel(), std::nullopt,
                                                        anfitrion_.contextoPersona(), ajustes_);
    // Linux refuses a single argument over 128 KiB (a long meeting's minutes
    // reach it): such a prompt goes on standard input, which "codex exec -"
    // reads until it closes.
    QByteArray porEntrada;
    EjecutorProceso::Opciones opciones;
    opciones.marcado = true;
    // Forked on the runner's thread, the window never waits for it; the
    // prompt written below follows the start there.
    opciones.aparte = true;
    if (argumentos.last().toUtf8().size() > maxArgumento) {
        porEntrada = argumentos.last().toUtf8();
        argumentos.last() = QStringLiteral("-");
        opciones.conEntrada = true;
    }
    // Each callback reaches the turn through its receiver and carries the
    // number of its turn (see numero_).
    const auto receptor = *receptor_;
    const auto hacia = [receptor, numero](auto accion) {
        Receptor<TurnoAgente>::enviar(receptor, [numero, accion](TurnoAgente& t) {
            if (t.numero_ == numero)
                accion(t);
        });
    };
    try {
        proceso_ = EjecutorProceso::lanzar(
            ruta, argumentos, anfitrion_.carpeta(),
            [hacia](const QString& texto) { hacia([texto](TurnoAgente& t) { t.salidaCodex(texto); }); },
            [hacia](const QString& texto) { hacia([texto](TurnoAgente& t) { t.errorCodex(texto); }); },
            [hacia](int codigo) {
                hacia([codigo](TurnoAgente& t) {
                    if (!t.enCurso_)
                        return;
                    // Our own sentence of why the program did not start.
                    if (codigo == EjecutorProceso::sinIniciar)
                        t.terminado(TextosTurno::codigoLanzamiento, t.errores_.trimmed());
                    else
                        t.terminado(codigo, std::nullopt);
                });
            },
            opciones);
        if (opciones.conEntrada) {
            proceso_->escribir(porEntrada);
            proceso_->cerrarEntrada();
        }
    } catch (const std::exception& e) {
        Registro::anotar(QStringLiteral("Agente: no arrancó: ") + QString::fromUtf8(e.what()));
        terminado(TextosTurno::codigoLanzamiento,
                  mensajeParaUsuario(e, QStringLiteral("No pude iniciar el agente. Inténtalo de nuevo.")));
    }
}

void TurnoAgente::salidaCodex(const QString& trozo)
{
    if (!enCurso_)
        return;
    // Codex output is its sign of life for the watchdog. Not saved here:
    // the answer's own file keeps it until the turn's end writes the store.
    ultimoEvento_ = reloj_.monotono();
    anexar(enCurso_->conversacion, enCurso_->mensaje, trozo, false);
    setActividad(std::nullopt);
}

void TurnoAgente::errorCodex(const QString& trozo)
{
    if (!enCurso_)
        return;
    errores_ += trozo;
    // Codex writes nothing on standard output until its answer: what it
    // says on standard error while it works is its sign of life.
    ultimoEvento_ = reloj_.monotono();
    // Codex retries a request it cannot make on standard error, while its
    // standard output stays silent: say so instead of "Pensando…".
    const auto porque = TextosTurno::reintentoCodex(trozo);
    if (!porque)
        return;
    // After its last attempt Codex says why on its own and exits; without a
    // network it waits instead, and the retry limit ends the turn.
    if (TextosTurno::sinRemedio(*porque)) {
        fallar(porQueFallaCodex(errores_));
        return;
    }
    avisarReintento(*porque);
    if (!primerReintento_)
        primerReintento_ = reloj_.monotono();
}

void TurnoAgente::fallar(const QString& porque)
{
    Registro::anotar(QStringLiteral("Turno: termina sin remedio: ") + porque);
    detenerAgente();
    terminado(TextosTurno::codigoVigilancia, porque);
}

void TurnoAgente::detenerAgente()
{
    const auto acabarLuego = [this](auto trabajo) {
        // Let go: the grace runs out even after the turn has ended.
        reloj_.despues(graciaDetener, this, [trabajo] { trabajo->acabar(); }).soltar();
    };
    if (proceso_) {
        proceso_->interrumpir();
        acabarLuego(proceso_);
    }
    if (auto sesion = anfitrion_.sesionClaude(); sesion && agenteTurno_ == AgenteCLI::claude) {
        anfitrion_.soltarSesionClaude();
        sesion->cerrar();
        acabarLuego(sesion);
    }
}

void TurnoAgente::avisarReintento(TextosTurno::Reintento porque, std::optional<TextosTurno::Cuenta> cuenta)
{
    const QString frase = TextosTurno::reintentando(agenteTurno_, porque, cuenta);
    if (actividad_ != frase)
        Registro::anotar(TextosTurno::registroReintento(agenteTurno_, frase));
    setActividad(frase);
}

void TurnoAgente::terminado(int codigo, const std::optional<QString>& error)
{
    if (!enCurso_) {
        setEjecutando(false);
        return;
    }
    const EnCurso turno = *enCurso_;
    std::optional<Mensaje> respuesta;
    almacen_.cambiar(turno.conversacion, false, [&](Conversacion& c) {
        Mensaje* m = mensajeDe(c, turno.mensaje);
        if (!m)
            return;
        // Codex ends its answer with a line feed of its own.
        if (agenteTurno_ == AgenteCLI::codex)
            while (m->texto.endsWith(QLatin1Char('\n')))
                m->texto.chop(1);
        if (const auto vacia = TextosTurno::respuestaVacia(m->texto, codigo, detenido_, error, errores_,
                                                           agenteTurno_)) {
            m->rol = Mensaje::Rol::error;
            m->texto = *vacia;
        }
        // What the agent said of it, for whoever reads the log: the user
        // reads a Spanish sentence.
        if (m->rol == Mensaje::Rol::error)
            if (const QString aviso = TextosTurno::avisoDelAgente(errores_, agenteTurno_); !aviso.isEmpty())
                Registro::anotar(TextosTurno::registroError(agenteTurno_, aviso));
        respuesta = *m;
        // A reply cut short says so after what it had written.
        if (respuesta->rol == Mensaje::Rol::agente)
            if (const auto cola = TextosTurno::respuestaCortada(codigo, detenido_, error, errores_, agenteTurno_))
                c.mensajes.insert(m - c.mensajes.data() + 1,
                                  Mensaje::nuevo(Mensaje::Rol::error, *cola, reloj_.ahora()));
    });
    const QString answer = respuesta && respuesta->rol == Mensaje::Rol::agente ? respuesta->texto : QString();
    const bool normal = !answer.isEmpty();
    const QString entregado = normal ? answer : (respuesta ? respuesta->texto : QString());

    setEjecutando(false);
    setActividad(std::nullopt);
    proceso_.reset();
    enCurso_.reset();
    vigilancia_.cancelar();
    almacen_.terminarRespuesta(turno.mensaje);
    // The one write of the turn's end: streamed text never touched the disk.
    almacen_.guardar();

    if (normal) {
        // A stopped answer makes no sound: the user asked for silence.
        if (!anfitrion_.vozPropiaSilenciada() && !detenido_) {
            anfitrion_.sonarFin();
            if (anfitrion_.leerRespuesta())
                anfitrion_.hablar(answer, turno.mensaje);
        }
        setUltimaRespuesta(answer);
    }
    emit turnoTerminado(entregado, normal);
}

void TurnoAgente::vigilarTurno()
{
    vigilancia_ = reloj_.despues(revision, this, [this] { revisarSilencio(); });
}

void TurnoAgente::revisarSilencio()
{
    if (!ejecutando_ || !enCurso_)
        return;
    if (primerReintento_ && reloj_.monotono() - *primerReintento_ > limiteReintentos) {
        fallar(porQueFallaCodex(errores_));
        return;
    }
    if (arbolTrabaja())
        ultimoEvento_ = reloj_.monotono();
    if (reloj_.monotono() - ultimoEvento_ <= limiteSilencio) {
        vigilarTurno();
        return;
    }
    Registro::anotar(TextosTurno::registroSinSenales(agenteTurno_));
    // A silent agent is stopped too; a Codex process's later output and
    // end find no turn to land in.
    detenerAgente();
    terminado(TextosTurno::codigoVigilancia, TextosTurno::sinSenales(errores_, agenteTurno_));
}

qint64 TurnoAgente::raizAgente() const
{
    if (proceso_)
        return proceso_->pid();
    if (const auto sesion = anfitrion_.sesionClaude(); sesion && agenteTurno_ == AgenteCLI::claude)
        return sesion->pid();
    return 0;
}

bool TurnoAgente::arbolTrabaja()
{
    const qint64 raiz = raizAgente();
    if (raiz <= 0)
        return false;
    // A few reads of /proc per process of the tree, every ten seconds.
    const QList<VidaHijo::Proceso> arbol = VidaHijo::arbol(pid_t(raiz));
    SenalesVida::Huella ahora = SenalesVida::huella(arbol, previos_);
    QList<pid_t> pids;
    for (const VidaHijo::Proceso& p : arbol)
        pids << p.pid;
    ahora.msDatos = VidaHijo::msDesdeDatos(pids);
    const auto cuando = reloj_.monotono();
    const bool trabaja = huella_ && SenalesVida::trabaja(*huella_, ahora, cuando - ultimaMirada_);
    // The first look has nothing to compare with but the commands.
    const bool comando = !huella_ && !ahora.comandos.isEmpty();
    huella_ = ahora;
    ultimaMirada_ = cuando;
    return trabaja || comando;
}

void TurnoAgente::interrumpir()
{
    if (!ejecutando_)
        return;
    setInterrumpido(true);
    detenido_ = true;
    if (!enCurso_)
        detenerAlEmpezar_ = true;
    else if (auto sesion = anfitrion_.sesionClaude(); sesion && agenteTurno_ == AgenteCLI::claude)
        sesion->interrumpir();
    else
        cancelar();
    Registro::anotar(QStringLiteral("Claude: turno interrumpido por voz"));
}

void TurnoAgente::cancelar()
{
    if (ejecutando_)
        detenido_ = true;
    // Before the reply exists the agent has not been given the turn yet,
    // and never will be.
    if (ejecutando_ && !enCurso_)
        detenerAlEmpezar_ = true;
    const bool abierto = enCurso_.has_value();
    detenerAgente();
    // The turn ends now, whatever the agent still does: a quit right after
    // must find it closed as "Detenido.".
    if (abierto)
        terminado(TextosTurno::codigoCancelado, std::nullopt);
}

void TurnoAgente::lineaSesion(const QString& linea, const QUuid& sesion)
{
    if (const auto tarea = tareaDe(sesion)) {
        eventoFondo(linea, tarea);
        return;
    }
    const auto actual = anfitrion_.sesionClaude();
    if (!actual || actual->id() != sesion)
        return;
    ultimoEvento_ = reloj_.monotono();
    if (enCurso_)
        procesarEvento(linea);
}

void TurnoAgente::errorSesion(const QString& trozo)
{
    errores_ += trozo;
    // Any word of the agent is a sign of life.
    if (enCurso_)
        ultimoEvento_ = reloj_.monotono();
}

void TurnoAgente::sesionTermino(int codigo, const QUuid& sesion)
{
    Registro::anotar(QStringLiteral("Claude: sesión cerrada (código %1)").arg(codigo));
    if (const auto tarea = tareaDe(sesion)) {
        terminarFondo(tarea, std::nullopt);
        return;
    }
    const auto actual = anfitrion_.sesionClaude();
    if (!actual || actual->id() != sesion)
        return;
    anfitrion_.soltarSesionClaude();
    if (enCurso_ && EventosFlujo::esSesionPerdida(errores_) && reintentarSinSesion())
        return;
    if (enCurso_)
        terminado(codigo, std::nullopt);
}

void TurnoAgente::procesarEvento(const QString& linea)
{
    const EnCurso turno = *enCurso_;
    const EventosFlujo::Efectos efectos = EventosFlujo::interpretar(linea, flujo_);
    if (!efectos.anexo.isEmpty())
        anexar(turno.conversacion, turno.mensaje, efectos.anexo, false);
    for (const auto& actividad : efectos.actividades)
        setActividad(actividad);
    if (efectos.reintento) {
        // Claude Code would retry a refused account ten times, for minutes.
        if (const auto rechazo = TextosTurno::rechazoClaude(efectos.reintento->estado, efectos.reintento->causa)) {
            fallar(*rechazo);
            return;
        }
        // Said with its cause and count at the first retry: Claude Code's
        // own ten retries of a spent limit take minutes.
        avisarReintento(TextosTurno::reintentoClaude(efectos.reintento->estado, efectos.reintento->causa),
                        TextosTurno::Cuenta{efectos.reintento->intento, efectos.reintento->maximo});
    }
    for (const QString& fragmento : efectos.fragmentos)
        emit fragmentoRecibido(fragmento);
    if (efectos.finBloque)
        emit bloqueTerminado();
    if (efectos.resultado && !(efectos.resultado->sesionPerdida && reintentarSinSesion()))
        aplicarResultado(*efectos.resultado);
}

void TurnoAgente::aplicarResultado(const EventosFlujo::Resultado& resultado)
{
    const EnCurso turno = *enCurso_;
    bool sinCarpeta = false;
    // Not written here: the turn's end writes the store right after.
    almacen_.cambiar(turno.conversacion, false, [&](Conversacion& c) {
        if (resultado.sesion)
            c.sesionClaude = *resultado.sesion;
        Mensaje* m = mensajeDe(c, turno.mensaje);
        // Claude Code reports the user's own stop as an error: what the
        // reply holds stays as it is.
        if (!m || (resultado.esError && interrumpido_))
            return;
        if (!resultado.texto.isEmpty())
            m->texto = resultado.texto;
        if (resultado.esError) {
            m->rol = Mensaje::Rol::error;
            // The result's text is the error; with none, and nothing
            // streamed, its list says what went wrong (a project folder
            // that is gone, for one).
            const QString detalle = !resultado.texto.isEmpty()     ? resultado.texto
                                    : m->texto.trimmed().isEmpty() ? resultado.errores.join(QLatin1Char('\n'))
                                                                   : QString();
            if (!detalle.trimmed().isEmpty()) {
                Registro::anotar(TextosTurno::registroError(agenteTurno_, detalle));
                m->texto = TextosTurno::errorDelAgente(detalle, agenteTurno_);
            } else if (const auto frase = TextosTurno::explicarError(m->texto, agenteTurno_))
                m->texto = *frase;
            sinCarpeta = TextosTurno::esCarpetaPerdida(m->texto);
        }
    });
    const auto sesion = anfitrion_.sesionClaude();
    if (!sesion)
        return;
    if (sinCarpeta) {
        // Its working folder is gone: no later turn can use this process.
        anfitrion_.soltarSesionClaude();
        sesion->cerrar();
        terminado(0, std::nullopt);
        return;
    }
    if (resultado.sesion) {
        // The process keeps what it was started with; only the session it
        // now continues changes, so the next turn of this conversation
        // reuses it, and a setting changed meanwhile still gives a new one.
        ClaveSesion clave = sesion->clave();
        clave.reanudar = *resultado.sesion;
        clave.copia = false;
        sesion->setClave(clave);
    }
    terminado(0, std::nullopt);
}

void TurnoAgente::anexar(const QUuid& conversacion, const QUuid& mensaje, const QString& texto, bool guardar)
{
    almacen_.anexarTexto(conversacion, mensaje, texto, guardar);
}

void TurnoAgente::setEjecutando(bool valor)
{
    if (cambiar(ejecutando_, valor))
        emit ejecutandoCambiado();
}

void TurnoAgente::setActividad(const std::optional<QString>& valor)
{
    if (!cambiar(actividad_, valor))
        return;
    emit actividadCambiada();
    if (valor)
        emit actividadAnunciada(*valor);
}

void TurnoAgente::setInterrumpido(bool valor)
{
    if (cambiar(interrumpido_, valor))
        emit interrumpidoCambiado();
}

void TurnoAgente::setUltimaRespuesta(const QString& valor)
{
    if (cambiar(ultimaRespuesta_, valor))
        emit ultimaRespuestaCambiada();
}
