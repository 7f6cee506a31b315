#include "projects/ModoProyectos.h"

#include "assistant/AsistenteVoz.h"
#include "assistant/TurnoAgente.h"
#include "audio/EscuchaZuvi.h"
#include "audio/MotorDictado.h"
#include "core/Almacen.h"
#include "core/Cambiar.h"
#include "core/ConsejoEscucha.h"
#include "core/Errores.h"
#include "core/ExtraccionNombre.h"
#include "core/Perfiles.h"
#include "core/Registro.h"
#include "core/Texto.h"
#include "plataforma/Ajustes.h"
#include "plataforma/Reloj.h"
#include "projects/AjustesSala.h"
#include "projects/ContextoProyecto.h"
#include "projects/Minuta.h"
#include "projects/PersonasSala.h"

#include <algorithm>
#include <utility>

namespace {

constexpr int bloquesPorNivel = 2;

QString siNo(bool valor) { return valor ? QStringLiteral("true") : QStringLiteral("false"); }

QString nombreDe(const QList<DispositivoAudio>& lista, const std::optional<QString>& uid)
{
    for (const DispositivoAudio& d : lista)
        if (uid && d.uid == *uid)
            return d.nombre;
    return QStringLiteral("-");
}

}

ModoProyectos::ModoProyectos(Bordes bordes, QObject* parent)
    : QObject(parent), reloj_(bordes.reloj), ajustes_(bordes.ajustes), almacen_(bordes.almacen),
      perfiles_(bordes.perfiles), asistente_(bordes.asistente), motor_(std::move(bordes.motor)),
      sesion_(std::move(bordes.pausarEscucha), std::move(bordes.reanudarEscucha), std::move(bordes.pedirPermisos)),
      cierre_(std::move(bordes.identificar)), despacho_(std::move(bordes.elegir)),
      gente_(std::move(bordes.registrarHuella)),
      habla_(
          [this](const QString& texto, std::function<void(bool)> alTerminar) { decir(texto, std::move(alTerminar)); },
          [this] { return valores_.activo; })
{
    avisarMotor();
}

ModoProyectos::ModoProyectos(Reloj& reloj, Ajustes& ajustes, Almacen& almacen, Perfiles& perfiles,
                             AsistenteVoz& asistente, std::unique_ptr<MotorSala> motor, QObject* parent)
    : ModoProyectos(Bordes{reloj, ajustes, almacen, perfiles, asistente, std::move(motor), {}, {}, {}, {}, {}, {}},
                    parent)
{
}

ModoProyectos::~ModoProyectos()
{
    soltarAsistente();
    if (motor_)
        motor_->detener();
}

void ModoProyectos::avisarMotor()
{
    if (!motor_)
        return;
    // The engine calls from its own threads; each notice hops here and is
    // checked against the current session (and segment) there.
    const auto hacia = [receptor = *receptor_](std::function<void(ModoProyectos&)> accion) {
        Receptor<ModoProyectos>::enviar(receptor, std::move(accion));
    };
    MotorSala::Avisos avisos;
    avisos.texto = [hacia](const QString& texto, int segmento) {
        hacia([texto, segmento](ModoProyectos& m) {
            if (m.valores_.activo && segmento == m.motor_->segmento())
                m.parcial(texto);
        });
    };
    avisos.finSegmento = [hacia](int segmento) {
        hacia([segmento](ModoProyectos& m) {
            if (m.valores_.activo && segmento == m.motor_->segmento())
                m.segmentoTerminado();
        });
    };
    // The louder of each two blocks, about 23 levels a second: what shows
    // the level eases over 0.12 s to each, and every hop wakes this thread.
    // Called on the capture's thread only, one block after another.
    avisos.nivel = [hacia, enviado = nivelEnviado_, pico = 0.0f, bloques = 0](float nivel) mutable {
        pico = std::max(pico, nivel);
        if (++bloques < bloquesPorNivel)
            return;
        bloques = 0;
        nivel = std::exchange(pico, 0.0f);
        if (enviado->exchange(nivel) != nivel)
            hacia([nivel](ModoProyectos& m) { m.setNivel(m.valores_.activo ? nivel : 0); });
    };
    avisos.vozEncima = [hacia] { hacia([](ModoProyectos& m) { m.vozEncima(); }); };
    avisos.musica = [hacia](bool musica) {
        hacia([musica](ModoProyectos& m) {
            m.setMusicaDeFondo(musica);
            Registro::anotar(musica ? QStringLiteral("Música de fondo: empezó")
                                    : QStringLiteral("Música de fondo: terminó"));
        });
    };
    avisos.aviso = [hacia](const QString& aviso) {
        hacia([aviso](ModoProyectos& m) {
            if (m.valores_.activo)
                m.setAviso(aviso);
        });
    };
    // Its notice goes as soon as audio flows again.
    avisos.microfono = [hacia](bool entrega) {
        hacia([entrega](ModoProyectos& m) {
            if (!m.valores_.activo || entrega == !m.valores_.sinMicrofono)
                return;
            m.setSinMicrofono(!entrega);
            if (entrega)
                m.setAviso(std::nullopt);
        });
    };
    motor_->avisar(std::move(avisos));
}

void ModoProyectos::enSesion(quint64 sesion, std::function<void()> accion)
{
    Receptor<ModoProyectos>::enviar(receptor_, [sesion, accion = std::move(accion)](ModoProyectos& m) {
        if (m.sesion_.vigente(sesion) && m.valores_.activo)
            accion();
    });
}

// Setters notify only on change.
void ModoProyectos::setActivo(bool valor)
{
    if (!cambiar(valores_.activo, valor))
        return;
    // The level shown changes with it: the engine's next one is news.
    nivelEnviado_->store(-1);
    emit activoCambiado();
}

void ModoProyectos::setSinMicrofono(bool valor)
{
    if (!cambiar(valores_.sinMicrofono, valor))
        return;
    Registro::anotar(valor ? QStringLiteral("Modo proyectos: el micrófono no entrega audio")
                           : QStringLiteral("Modo proyectos: el micrófono entrega audio"));
    emit sinMicrofonoCambiado();
}

void ModoProyectos::setInmersivo(bool valor)
{
    if (!cambiar(valores_.inmersivo, valor))
        return;
    if (!valor)
        Registro::anotar(QStringLiteral("Zuvi inmersiva: cerrar"));
    emit inmersivoCambiado();
}

void ModoProyectos::setEstado(Estado valor)
{
    if (cambiar(valores_.estado, valor))
        emit estadoCambiado();
}

void ModoProyectos::setTranscripcion(const QString& valor)
{
    if (cambiar(valores_.transcripcion, valor))
        emit transcripcionCambiada();
}

void ModoProyectos::setUltimaFrase(const QString& valor)
{
    if (cambiar(valores_.ultimaFrase, valor))
        emit ultimaFraseCambiada();
}

void ModoProyectos::setNivel(float valor)
{
    if (cambiar(valores_.nivel, valor))
        emit nivelCambiado();
}

QString ModoProyectos::textoSinEscucha(bool microfono, FaltaReconocimiento falta)
{
    return ConsejoEscucha::frase(microfono, falta);
}

void ModoProyectos::avisarSinEscucha(bool microfono, FaltaReconocimiento falta)
{
    Registro::anotar(QStringLiteral("Modo proyectos: no puedo escuchar (micrófono=%1 voz=%2)")
                         .arg(siNo(microfono), siNo(falta == FaltaReconocimiento::nada)));
    setAviso(textoSinEscucha(microfono, falta));
}

void ModoProyectos::renovarSinEscucha(bool microfono, FaltaReconocimiento falta)
{
    setAviso(ConsejoEscucha::renovar(valores_.aviso, microfono, falta));
}

void ModoProyectos::setAviso(const std::optional<QString>& valor)
{
    if (cambiar(valores_.aviso, valor))
        emit avisoCambiado();
}

void ModoProyectos::setCancelaEco(bool valor)
{
    if (cambiar(valores_.cancelaEco, valor))
        emit cancelaEcoCambiado();
}

void ModoProyectos::setMusicaDeFondo(bool valor)
{
    if (cambiar(valores_.musicaDeFondo, valor))
        emit musicaDeFondoCambiada();
}

bool ModoProyectos::agenteOcupado() const { return asistente_.ejecutando(); }

bool ModoProyectos::salaHabla() const { return motor_->hablando() || habla_.cola().hablando(); }

bool ModoProyectos::esReunion() const
{
    const auto actual = almacen_.actual();
    return actual && actual->esReunion.value_or(false);
}

void ModoProyectos::escucharSiempre()
{
    if (valores_.activo)
        return;
    setInmersivo(false);
    QMetaObject::invokeMethod(this, &ModoProyectos::entrar, Qt::QueuedConnection);
}

void ModoProyectos::iniciar()
{
    Registro::anotar(QStringLiteral("Zuvi inmersiva: abrir"));
    sesion_.abrir();
    setInmersivo(true);
    perfiles_.marcarActividad();
    emit ventanaPedida();
    // A session still starting greets once it is up.
    if (valores_.activo && valores_.estado == Estado::iniciando)
        return;
    if (valores_.activo)
        recibirEnZuvi();
    else
        QMetaObject::invokeMethod(this, &ModoProyectos::entrar, Qt::QueuedConnection);
}

void ModoProyectos::entrar()
{
    // A second start queued in the same turn finds the first one running.
    if (valores_.activo)
        return;
    const quint64 sesion = sesion_.empezar();
    Registro::anotar(QStringLiteral("Modo proyectos: entrando"));
    setEstado(Estado::iniciando);
    setActivo(true);
    setSinMicrofono(false);
    setAviso(std::nullopt);
    // The permission answer comes on the GUI thread.
    const AlPermisos listo = [receptor = *receptor_, sesion](bool microfono, bool voz, FaltaReconocimiento falta) {
        if (ModoProyectos* m = receptor->destino())
            m->continuarEntrada(sesion, microfono, voz, falta);
    };
    sesion_.pedirPermisos(listo);
}

void ModoProyectos::continuarEntrada(quint64 sesion, bool microfono, bool voz, FaltaReconocimiento falta)
{
    // terminar (or another session) came during the wait.
    if (!sesion_.vigente(sesion) || !valores_.activo)
        return;
    Registro::anotar(QStringLiteral("Modo proyectos: permisos micrófono=%1 voz=%2").arg(siNo(microfono), siNo(voz)));
    if (!microfono || !voz) {
        setAviso(textoSinEscucha(microfono, SesionSala::faltaAlEntrar(voz, falta)));
        setEstado(Estado::inactivo);
        setActivo(false);
        setInmersivo(false);
        return;
    }
    asistente_.detenerDictado();
    sesion_.tomarPausa();
    asistente_.setVozPropiaSilenciada(true);
    conectarAsistente();

    const auto entrada = DispositivoAudio::idDe(asistente_.dispositivos(), asistente_.dispositivoUID());
    const auto salida = DispositivoAudio::idDe(asistente_.salidas(), asistente_.salidaUID());
    const bool eco = ajustes_.booleano(QStringLiteral("cancelacionEco"), false);
    std::optional<QString> error;
    const auto fallo = [&error](const std::exception& e) {
        Registro::anotar(QStringLiteral("Modo proyectos: ERROR al iniciar motor: ") + QString::fromUtf8(e.what()));
        error = mensajeParaUsuario(e, QStringLiteral("el sistema no lo abrió."));
    };
    try {
        motor_->arrancar(entrada, salida, eco);
    } catch (const std::exception& primero) {
        fallo(primero);
        if (eco) {
            try {
                motor_->arrancar(entrada, salida, false);
                error.reset();
            } catch (const std::exception& segundo) {
                fallo(segundo);
            }
        }
    }
    if (error) {
        setAviso(QStringLiteral("No pude usar el micrófono: ") + *error);
        setInmersivo(false);
        terminar();
        return;
    }
    setCancelaEco(motor_->cancelaEco());
    Registro::anotar(QStringLiteral("Modo proyectos: motor en marcha (mic=%1, salida=%2, eco=%3, idioma=%4, local=%5)")
                         .arg(nombreDe(asistente_.dispositivos(), asistente_.dispositivoUID()),
                              nombreDe(asistente_.salidas(), asistente_.salidaUID()), siNo(valores_.cancelaEco),
                              motor_->locale().isEmpty() ? QStringLiteral("es") : motor_->locale(),
                              siNo(motor_->local())));
    if (valores_.inmersivo) {
        recibirEnZuvi();
    } else {
        // Windowed listening asks nobody's name.
        ruta_.olvidarNombre();
        setEstado(Estado::escuchando);
    }
    asistente_.precalentar();
}

void ModoProyectos::conectarAsistente()
{
    TurnoAgente& turno = asistente_.turno();
    const quint64 sesion = sesion_.numero();
    // The assistant calls on the GUI thread; a call of an ended session is
    // dropped.
    const auto vigente = [receptor = *receptor_, sesion] {
        const ModoProyectos* m = receptor->destino();
        return m && m->sesion_.vigente(sesion) && m->valores_.activo;
    };
    soltarAsistente();
    connect(&turno, &TurnoAgente::actividadAnunciada, this, [this, vigente](const QString& t) {
        if (vigente())
            actividad(t);
    });
    connect(&turno, &TurnoAgente::turnoTerminado, this, [this, vigente](const QString& t, bool ok) {
        if (vigente())
            agenteTermino(t, ok);
    });
    connect(&turno, &TurnoAgente::fragmentoRecibido, this, [this, vigente](const QString& t) {
        if (vigente())
            fragmento(t);
    });
    connect(&turno, &TurnoAgente::bloqueTerminado, this, [this, vigente] {
        if (vigente())
            habla_.cola().extraer(true);
    });
    connect(&turno, &TurnoAgente::fondoTerminado, this, [this, vigente](const QString& titulo, const QString& t) {
        if (vigente())
            fondoTermino(titulo, t);
    });
}

void ModoProyectos::soltarAsistente()
{
    TurnoAgente& turno = asistente_.turno();
    disconnect(&turno, &TurnoAgente::actividadAnunciada, this, nullptr);
    disconnect(&turno, &TurnoAgente::turnoTerminado, this, nullptr);
    disconnect(&turno, &TurnoAgente::fragmentoRecibido, this, nullptr);
    disconnect(&turno, &TurnoAgente::bloqueTerminado, this, nullptr);
    disconnect(&turno, &TurnoAgente::fondoTerminado, this, nullptr);
}

void ModoProyectos::recibirEnZuvi()
{
    const auto actual = almacen_.actual();
    if (!actual || actual->mensajes.isEmpty()) {
        saludar();
        return;
    }
    aplicarProyecto();
    ruta_.preguntar(FaseDialogo::libre);
    setEstado(agenteOcupado() ? Estado::trabajando : Estado::escuchando);
    decir(PersonasSala::bienvenida(actual->titulo, actual->asistentes.value_or(QStringList())));
}

void ModoProyectos::saludar()
{
    ruta_.preguntar(FaseDialogo::esperandoModalidad);
    setEstado(Estado::preguntandoNombre);
    decir(QStringLiteral("Bienvenidos a nuestra zuvi inmersiva de inteligencia artificial. "
                         "¿Hoy trabajamos de forma individual o en grupo?"));
}

void ModoProyectos::terminar()
{
    // Whatever is still on its way (a permission answer, a voice print, a
    // timer, a late answer of the agent) belongs to the ended session.
    sesion_.terminar();
    motor_->detener();
    cierre_.descartar();
    ruta_.preguntar(FaseDialogo::libre);
    setActivo(false);
    setSinMicrofono(false);
    setEstado(Estado::inactivo);
    setTranscripcion(QString());
    setNivel(0);
    asistente_.setVozPropiaSilenciada(false);
    soltarAsistente();
    asistente_.setContextoPersona(std::nullopt);
    callarTodo();
    if (const std::size_t descartados = despacho_.descartarPendientes())
        Registro::anotar(
            QStringLiteral("Modo proyectos: %1 pedido(s) anotado(s) sin enviar se descartan").arg(descartados));
    Registro::anotar(QStringLiteral("Modo proyectos: detenido"));
    if (!AjustesSala::escuchaSiempre(ajustes_))
        sesion_.devolverPausa();
}

void ModoProyectos::salir(bool despedirse)
{
    const quint64 apertura = sesion_.aperturas();
    const auto quedarse = [this, apertura] {
        // "Modo proyectos" said during the farewell reopened the room.
        if (apertura != sesion_.aperturas())
            return;
        // Leaving the full-screen room ends its questions too, or windowed
        // listening would keep taking every utterance as their answer.
        ruta_.dejarPreguntasDeSala();
        if (AjustesSala::escuchaSiempre(ajustes_) && valores_.activo) {
            setInmersivo(false);
            ruta_.olvidarNombre();
            setEstado(agenteOcupado() ? Estado::trabajando : Estado::escuchando);
        } else {
            setInmersivo(false);
            terminar();
        }
    };
    if (despedirse && valores_.activo && valores_.inmersivo) {
        decir(PersonasSala::despedida(perfiles_.activo()), [quedarse](bool) { quedarse(); });
        return;
    }
    quedarse();
}

void ModoProyectos::interrumpir()
{
    if (!valores_.activo || !salaHabla())
        return;
    cierre_.cancelarSilencio();
    callarTodo();
    motor_->nuevoSegmento();
}

void ModoProyectos::segmentoTerminado()
{
    if (!valores_.activo)
        return;
    if (!valores_.transcripcion.isEmpty()) {
        Registro::anotar(QStringLiteral("Cierre por fin del reconocedor"));
        cerrarFrase();
        return;
    }
    // A text held back as the room's own voice is final now: no later word
    // of its segment can make it a person's.
    if (const auto retenido = cierre_.tomarRetenido())
        Registro::anotar(QStringLiteral("Eco propio descartado (%1 palabras)")
                             .arg(ComandosVoz::palabras(ComandosVoz::normalizar(*retenido)).size()));
    // Words the person began as the segment ended go on in the next one;
    // what the ended segment heard before them is not heard twice.
    motor_->nuevoSegmentoConLaVoz(1.0);
}

void ModoProyectos::vozEncima()
{
    if (!valores_.activo || !salaHabla())
        return;
    // The words said over the room start the next utterance: no timer of
    // the cut one may close it empty.
    cierre_.cancelarSilencio();
    callarTodo();
    setTranscripcion(QString());
    motor_->nuevoSegmentoConLoUltimo(1.0);
}

void ModoProyectos::proyectoNuevo()
{
    almacen_.nueva();
    perfiles_.setActivo(std::nullopt);
    perfiles_.setPresentes({});
    aplicarProyecto();
    if (valores_.activo && valores_.inmersivo)
        saludar();
}

QString ModoProyectos::contextoProyecto() const { return ContextoProyecto::texto(almacen_, perfiles_); }

void ModoProyectos::usarCarpeta(const Conversacion& conversacion)
{
    // Setting it writes the setting and may close a warm session even when
    // it is the same folder.
    const QString carpeta = almacen_.carpeta(conversacion);
    if (carpeta != asistente_.carpeta())
        asistente_.setCarpeta(carpeta);
}

void ModoProyectos::aplicarProyecto()
{
    const auto actual = almacen_.actual();
    if (!actual)
        return;
    usarCarpeta(*actual);

    const QList<Perfil> presentes = PersonasSala::presentes(actual->asistentes.value_or(QStringList()),
                                                            perfiles_.todos());
    perfiles_.setPresentes(presentes);
    const bool reunion = actual->esReunion.value_or(false);
    perfiles_.setActivo(PersonasSala::activoAlAplicar(presentes, reunion));
    AjustesSala::setModoGrupo(ajustes_, reunion);
    // The meeting whose people introduce themselves, applied again, keeps
    // its introductions; another conversation ends them.
    ruta_.preguntar(reunion_.faseAlAplicar(ruta_.fase(), actual->id));
    asistente_.setContextoPersona(contextoProyecto());
    Registro::anotar(QStringLiteral("Proyecto: «") + Texto::primeros(actual->titulo, 30) + QStringLiteral("» (")
                     + QString::number(presentes.size()) + QStringLiteral(" participantes)"));
}

void ModoProyectos::decir(const QString& texto, std::function<void(bool)> alTerminar)
{
    Registro::anotar(QStringLiteral("Voz: dice «") + Texto::primeros(texto, 40) + QStringLiteral("»"));
    habla_.empiezaADecir(texto, reloj_.ahora());
    setUltimaFrase(texto);
    if (valores_.estado != Estado::trabajando)
        setEstado(Estado::hablando);
    const QVariant vozID = ajustes_.valor(QStringLiteral("vozID"));
    const auto voz = motor_->mejorVoz(vozID.isValid() ? std::optional<QString>(vozID.toString()) : std::nullopt);
    const float velocidad = HablaSala::velocidad(ajustes_.valor(QStringLiteral("vozVelocidad")).toFloat());
    const int turno = habla_.nuevoTurno();
    // The engine ends a text on its own thread.
    motor_->hablar(texto, voz, velocidad,
                   [receptor = *receptor_, turno, texto, alTerminar = std::move(alTerminar)](int, bool oido) {
                       Receptor<ModoProyectos>::enviar(receptor, [turno, texto, oido, alTerminar](ModoProyectos& m) {
                           m.finDecir(turno, texto, oido, alTerminar);
                       });
                   });
}

void ModoProyectos::finDecir(int turno, const QString& texto, bool oido, const std::function<void(bool)>& alTerminar)
{
    // Only the newest turn speaks for the room: a turn cut by a newer one
    // ends while the newer still talks.
    if (valores_.activo && habla_.esTurnoVigente(turno)) {
        if (oido || valores_.estado == Estado::hablando)
            setEstado(ruta_.enReposo(agenteOcupado()));
        habla_.terminoDeDecir(reloj_.ahora());
        // After a question the answer starts a segment of its own, never
        // one with the question's echo, which would be dropped with it.
        if (oido && !motor_->hablando() && HablaSala::segmentoAparte(texto, valores_.cancelaEco, ruta_.fase())) {
            setTranscripcion(QString());
            cierre_.cancelarSilencio();
            habla_.abrirGuardia(reloj_.ahora());
            motor_->nuevoSegmento();
        }
    }
    if (alTerminar)
        alTerminar(oido);
}

void ModoProyectos::callarTodo()
{
    const auto alVaciar = habla_.cola().callar();
    despacho_.cancelarAsentir();
    motor_->callar();
    if (valores_.activo)
        setEstado(ruta_.enReposo(agenteOcupado()));
    // A pending instruction waited for the queue to drain; silencing it
    // must not lose it. It goes once this call is over.
    if (alVaciar)
        enSesion(sesion_.numero(), alVaciar);
}

bool ModoProyectos::identificar(const QString& texto)
{
    const auto nombre = ExtraccionNombre::extraer(texto, ComandosVoz::palabrasDeComando());
    if (!nombre) {
        decir(QStringLiteral("Perdón, no te entendí. ¿Me dices tu nombre?"));
        return false;
    }
    auto actual = almacen_.actual();
    const std::optional<QString> enCurso = actual && !actual->mensajes.isEmpty()
                                               ? std::optional<QString>(actual->titulo)
                                               : std::nullopt;
    if (!actual) {
        almacen_.nueva();
        actual = almacen_.actual();
    }
    const auto [persona, nuevo] = perfiles_.activar(*nombre);
    ruta_.olvidarNombre();
    setEstado(Estado::escuchando);
    agregarParticipante(persona);
    if (actual)
        usarCarpeta(*almacen_.actual());
    asistente_.setContextoPersona(ContextoProyecto::texto(almacen_, perfiles_));
    asistente_.precalentar();

    std::optional<QString> anterior;
    if (!enCurso && !nuevo) {
        if (const auto ultima = PersonasSala::ultimaDe(almacen_.conversaciones(), almacen_.seleccion(), persona)) {
            gente_.ofrecerProyecto(ultima->id);
            ruta_.preguntar(FaseDialogo::preguntaContinuar);
            anterior = ultima->titulo;
        }
    }
    decir(PersonasSala::saludo(persona.nombre, nuevo, enCurso, anterior));
    return true;
}

void ModoProyectos::iniciarReunion()
{
    // The new conversation is applied as the selection the moment it is
    // made (the window does it): the meeting starts after that, or applying
    // it would end the introductions and group mode just begun.
    const auto actual = almacen_.actual();
    if (!actual || !actual->mensajes.isEmpty())
        almacen_.nueva();
    AjustesSala::setModoGrupo(ajustes_, true);
    ruta_.preguntar(FaseDialogo::enPresentaciones);
    perfiles_.setPresentes({});
    const auto reunion = almacen_.actual();
    reunion_.empezarPresentaciones(reunion ? std::optional<QUuid>(reunion->id) : std::nullopt);
    if (reunion) {
        usarCarpeta(*reunion);
        const QString titulo = Minuta::titulo(reloj_.ahora());
        almacen_.cambiar(reunion->id, true, [&](Conversacion& c) {
            c.esReunion = true;
            c.titulo = titulo;
        });
    }
    Registro::anotar(QStringLiteral("Reunión: presentaciones"));
    decir(QStringLiteral("Perfecto, trabajamos en grupo. Preséntense de a uno: digan su nombre y a qué se "
                         "dedican. Cuando estén todos, digan «listo»."));
}

void ModoProyectos::presentar(const QString& texto, const std::vector<float>& audio)
{
    const QDateTime ahora = reloj_.ahora();
    if (habla_.esEcoEnPresentacion(texto, ahora)) {
        Registro::anotar(QStringLiteral("Presentaciones: eco propio ignorado"));
        return;
    }
    const auto nombre = Perfiles::extraerNombre(texto);
    if (!nombre) {
        decir(QStringLiteral("No entendí el nombre. ¿Me lo repites?"));
        return;
    }
    const Perfil persona = perfiles_.activar(*nombre).perfil;
    agregarParticipante(persona);
    gente_.huella(persona.id, audio);
    anotarActa(texto, persona.nombre);
    Registro::anotar(QStringLiteral("Reunión: se presentó ") + persona.nombre + QStringLiteral(" (huella ")
                     + QString::number(audio.size() / 16) + QStringLiteral(" ms)"));
    decir(QStringLiteral("Hola, ") + persona.nombre + QLatin1Char('.'));
}

void ModoProyectos::terminarPresentaciones()
{
    ruta_.preguntar(FaseDialogo::libre);
    QStringList nombres;
    for (const Perfil& p : perfiles_.presentes())
        nombres << p.nombre;
    if (const auto actual = almacen_.actual())
        almacen_.cambiar(actual->id, true, [&](Conversacion& c) { c.asistentes = nombres; });
    asistente_.setContextoPersona(ContextoProyecto::texto(almacen_, perfiles_));
    asistente_.precalentar();
    decir(Minuta::cierrePresentaciones(nombres));
}

void ModoProyectos::agregarParticipante(const Perfil& persona)
{
    const auto actual = almacen_.actual();
    if (!actual)
        return;
    almacen_.cambiar(actual->id, true, [&](Conversacion& c) {
        c.asistentes = Minuta::conAsistente(c.asistentes.value_or(QStringList()), persona.nombre);
    });
}

void ModoProyectos::anotarActa(const QString& texto, const std::optional<QString>& autor)
{
    const auto actual = almacen_.actual();
    if (!actual)
        return;
    const Mensaje nota = Mensaje::nuevo(Mensaje::Rol::acta, texto, reloj_.ahora(), std::nullopt, autor);
    almacen_.cambiar(actual->id, true, [&](Conversacion& c) { c.mensajes << nota; });
}

void ModoProyectos::hacerMinuta()
{
    const auto actual = almacen_.actual();
    if (!actual || actual->mensajes.isEmpty()) {
        decir(QStringLiteral("Todavía no hay nada que resumir."));
        return;
    }
    enviarAlAgente(Minuta::instruccion(*actual), QStringLiteral("Haz la minuta de la reunión"));
}
