#include "projects/ModoProyectos.h"

#include "assistant/AsistenteVoz.h"
#include "assistant/TurnoAgente.h"
#include "audio/EscuchaZuvi.h"
#include "audio/MotorDictado.h"
#include "core/Almacen.h"
#include "core/Cambiar.h"
#include "core/Perfiles.h"
#include "core/Errores.h"
#include "core/Registro.h"
#include "core/Texto.h"
#include "core/TextoHablado.h"
#include "plataforma/Ajustes.h"
#include "projects/AjustesSala.h"
#include "projects/ContextoProyecto.h"
#include "core/ConsejoEscucha.h"

#include <QRandomGenerator>

namespace {

QString siNo(bool valor)
{
    return valor ? QStringLiteral("true") : QStringLiteral("false");
}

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
      pausarEscucha_(std::move(bordes.pausarEscucha)), reanudarEscucha_(std::move(bordes.reanudarEscucha)),
      pedirPermisos_(std::move(bordes.pedirPermisos)), identificar_(std::move(bordes.identificar)),
      elegir_(std::move(bordes.elegir)), registrarHuella_(std::move(bordes.registrarHuella)),
      cola_([this](const QString& texto, std::function<void(bool)> alTerminar) { decir(texto, std::move(alTerminar)); },
            [this] { return activo_; })
{
    const QDateTime pasado = QDateTime::fromMSecsSinceEpoch(0);
    ultimaActividadDicha_ = ultimoAsentir_ = ignorarHasta_ = ultimaVezHablo_ = llamadaHasta_ = pasado;
    avisarMotor();
}

ModoProyectos::ModoProyectos(Reloj& reloj, Ajustes& ajustes, Almacen& almacen, Perfiles& perfiles,
                             AsistenteVoz& asistente, std::unique_ptr<MotorSala> motor, QObject* parent)
    : ModoProyectos(Bordes{reloj, ajustes, almacen, perfiles, asistente, std::move(motor), {}, {}, {}, {}, {}, {}}, parent)
{
}

ModoProyectos::~ModoProyectos()
{
    receptor_->cerrar();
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
    const auto hacia = [receptor = receptor_](std::function<void(ModoProyectos&)> accion) {
        Receptor<ModoProyectos>::enviar(receptor, std::move(accion));
    };
    MotorSala::Avisos avisos;
    avisos.texto = [hacia](const QString& texto, int segmento) {
        hacia([texto, segmento](ModoProyectos& m) {
            if (m.activo_ && segmento == m.motor_->segmento())
                m.parcial(texto);
        });
    };
    avisos.finSegmento = [hacia](int segmento) {
        hacia([segmento](ModoProyectos& m) {
            if (m.activo_ && segmento == m.motor_->segmento())
                m.segmentoTerminado();
        });
    };
    avisos.nivel = [hacia](float nivel) { hacia([nivel](ModoProyectos& m) { m.setNivel(m.activo_ ? nivel : 0); }); };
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
            if (m.activo_)
                m.setAviso(aviso);
        });
    };
    motor_->avisar(std::move(avisos));
}

void ModoProyectos::enSesion(quint64 sesion, std::function<void()> accion)
{
    Receptor<ModoProyectos>::enviar(receptor_, [sesion, accion = std::move(accion)](ModoProyectos& m) {
        if (m.sesion_ == sesion && m.activo_)
            accion();
    });
}

int ModoProyectos::elegir(int n) const
{
    if (n <= 0)
        return 0;
    return elegir_ ? std::clamp(elegir_(n), 0, n - 1) : 0;
}

// Setters notify only on change.
void ModoProyectos::setActivo(bool valor)
{
    if (cambiar(activo_, valor))
        emit activoCambiado();
}

void ModoProyectos::setInmersivo(bool valor)
{
    if (cambiar(inmersivo_, valor))
        emit inmersivoCambiado();
}

void ModoProyectos::setEstado(Estado valor)
{
    if (cambiar(estado_, valor))
        emit estadoCambiado();
}

void ModoProyectos::setTranscripcion(const QString& valor)
{
    if (cambiar(transcripcion_, valor))
        emit transcripcionCambiada();
}

void ModoProyectos::setUltimaFrase(const QString& valor)
{
    if (cambiar(ultimaFrase_, valor))
        emit ultimaFraseCambiada();
}

void ModoProyectos::setNivel(float valor)
{
    if (cambiar(nivel_, valor))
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

void ModoProyectos::setAviso(const std::optional<QString>& valor)
{
    if (cambiar(aviso_, valor))
        emit avisoCambiado();
}

void ModoProyectos::setCancelaEco(bool valor)
{
    if (cambiar(cancelaEco_, valor))
        emit cancelaEcoCambiado();
}

void ModoProyectos::setMusicaDeFondo(bool valor)
{
    if (cambiar(musicaDeFondo_, valor))
        emit musicaDeFondoCambiada();
}

QString ModoProyectos::paraHablar(const QString& respuesta)
{
    return TextoHablado::paraHablar(respuesta);
}

bool ModoProyectos::agenteOcupado() const
{
    return asistente_.ejecutando();
}

bool ModoProyectos::salaHabla() const
{
    return motor_->hablando() || cola_.hablando();
}

bool ModoProyectos::esReunion() const
{
    const auto actual = almacen_.actual();
    return actual && actual->esReunion.value_or(false);
}

ModoProyectos::Estado ModoProyectos::estadoEnReposo() const
{
    if (agenteOcupado())
        return Estado::trabajando;
    return fase_ == FaseDialogo::esperandoNombre ? Estado::preguntandoNombre : Estado::escuchando;
}

void ModoProyectos::escucharSiempre()
{
    if (activo_)
        return;
    setInmersivo(false);
    QMetaObject::invokeMethod(this, &ModoProyectos::entrar, Qt::QueuedConnection);
}

void ModoProyectos::iniciar()
{
    Registro::anotar(QStringLiteral("Zuvi inmersiva: abrir"));
    ++aperturas_;
    setInmersivo(true);
    perfiles_.marcarActividad();
    emit ventanaPedida();
    // A session still starting greets once it is up.
    if (activo_ && estado_ == Estado::iniciando)
        return;
    if (activo_)
        recibirEnZuvi();
    else
        QMetaObject::invokeMethod(this, &ModoProyectos::entrar, Qt::QueuedConnection);
}

void ModoProyectos::entrar()
{
    // A second start queued in the same turn finds the first one running.
    if (activo_)
        return;
    const quint64 sesion = ++sesion_;
    Registro::anotar(QStringLiteral("Modo proyectos: entrando"));
    setEstado(Estado::iniciando);
    setActivo(true);
    setAviso(std::nullopt);
    // The permission answer comes on the GUI thread.
    const AlPermisos listo = [receptor = receptor_, sesion](bool microfono, bool voz, FaltaReconocimiento falta) {
        if (ModoProyectos* m = receptor->destino())
            m->continuarEntrada(sesion, microfono, voz, falta);
    };
    if (pedirPermisos_)
        pedirPermisos_(listo);
    else
        listo(true, true, FaltaReconocimiento::nada);
}

void ModoProyectos::continuarEntrada(quint64 sesion, bool microfono, bool voz, FaltaReconocimiento falta)
{
    // terminar (or another session) came during the wait.
    if (sesion != sesion_ || !activo_)
        return;
    Registro::anotar(QStringLiteral("Modo proyectos: permisos micrófono=%1 voz=%2").arg(siNo(microfono), siNo(voz)));
    if (!microfono || !voz) {
        // A backend that cannot tell what it lacks blames the model.
        setAviso(textoSinEscucha(microfono, voz ? FaltaReconocimiento::nada
                                                : (falta == FaltaReconocimiento::nada ? FaltaReconocimiento::modelo
                                                                                      : falta)));
        setEstado(Estado::inactivo);
        setActivo(false);
        setInmersivo(false);
        return;
    }
    asistente_.detenerDictado();
    if (!pausaTomada_) {
        pausaTomada_ = true;
        if (pausarEscucha_)
            pausarEscucha_();
    }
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
                              nombreDe(asistente_.salidas(), asistente_.salidaUID()), siNo(cancelaEco_),
                              motor_->locale().isEmpty() ? QStringLiteral("es") : motor_->locale(),
                              siNo(motor_->local())));
    if (inmersivo_) {
        recibirEnZuvi();
    } else {
        // Windowed listening asks nobody's name.
        if (fase_ == FaseDialogo::esperandoNombre)
            fase_ = FaseDialogo::libre;
        setEstado(Estado::escuchando);
    }
    asistente_.precalentar();
}

void ModoProyectos::conectarAsistente()
{
    TurnoAgente& turno = asistente_.turno();
    const quint64 sesion = sesion_;
    // The assistant calls on the GUI thread; a call of an ended session is
    // dropped.
    const auto vigente = [receptor = receptor_, sesion] {
        const ModoProyectos* m = receptor->destino();
        return m && m->sesion_ == sesion && m->activo_;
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
            cola_.extraer(true);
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
    fase_ = FaseDialogo::libre;
    setEstado(agenteOcupado() ? Estado::trabajando : Estado::escuchando);
    const QStringList nombres = actual->asistentes.value_or(QStringList());
    QString participantes;
    if (nombres.size() >= 2)
        participantes = QStringLiteral(" Están ") + nombres.mid(0, nombres.size() - 1).join(QStringLiteral(", "))
            + QStringLiteral(" y ") + nombres.last() + QLatin1Char('.');
    decir(QStringLiteral("Hola. Seguimos con ") + actual->titulo + QLatin1Char('.') + participantes);
}

void ModoProyectos::saludar()
{
    fase_ = FaseDialogo::esperandoModalidad;
    setEstado(Estado::preguntandoNombre);
    decir(QStringLiteral("Bienvenidos a nuestra zuvi inmersiva de inteligencia artificial. "
                         "¿Hoy trabajamos de forma individual o en grupo?"));
}

void ModoProyectos::terminar()
{
    // Whatever is still on its way (a permission answer, a voice print, a
    // timer, a late answer of the agent) belongs to the ended session.
    ++sesion_;
    motor_->detener();
    silencio_.cancelar();
    revisionIgnorado_.cancelar();
    ignorado_.reset();
    cerradas_.clear();
    fase_ = FaseDialogo::libre;
    setActivo(false);
    setEstado(Estado::inactivo);
    setTranscripcion(QString());
    setNivel(0);
    asistente_.setVozPropiaSilenciada(false);
    soltarAsistente();
    asistente_.setContextoPersona(std::nullopt);
    callarTodo();
    if (!pendientes_.empty()) {
        Registro::anotar(QStringLiteral("Modo proyectos: %1 pedido(s) anotado(s) sin enviar se descartan")
                             .arg(pendientes_.size()));
        pendientes_.clear();
    }
    Registro::anotar(QStringLiteral("Modo proyectos: detenido"));
    if (!AjustesSala::escuchaSiempre(ajustes_) && pausaTomada_) {
        pausaTomada_ = false;
        if (reanudarEscucha_)
            reanudarEscucha_();
    }
}

void ModoProyectos::salir(bool despedirse)
{
    const quint64 apertura = aperturas_;
    const auto quedarse = [this, apertura] {
        // "Modo proyectos" said during the farewell reopened the room.
        if (apertura != aperturas_)
            return;
        // Leaving the full-screen room ends its questions too, or windowed
        // listening would keep taking every utterance as their answer.
        if (esperaRespuesta(fase_))
            fase_ = FaseDialogo::libre;
        if (AjustesSala::escuchaSiempre(ajustes_) && activo_) {
            setInmersivo(false);
            if (fase_ == FaseDialogo::esperandoNombre)
                fase_ = FaseDialogo::libre;
            setEstado(agenteOcupado() ? Estado::trabajando : Estado::escuchando);
        } else {
            setInmersivo(false);
            terminar();
        }
    };
    if (despedirse && activo_ && inmersivo_) {
        const auto persona = perfiles_.activo();
        decir(persona ? QStringLiteral("Hasta pronto, ") + persona->nombre
                            + QStringLiteral(". Aquí estaré cuando me necesites.")
                      : QStringLiteral("Hasta pronto."),
              [quedarse](bool) { quedarse(); });
        return;
    }
    quedarse();
}

void ModoProyectos::interrumpir()
{
    if (!activo_ || !salaHabla())
        return;
    silencio_.cancelar();
    callarTodo();
    motor_->nuevoSegmento();
}

void ModoProyectos::segmentoTerminado()
{
    if (!activo_)
        return;
    if (!transcripcion_.isEmpty()) {
        Registro::anotar(QStringLiteral("Cierre por fin del reconocedor"));
        cerrarFrase();
    } else {
        motor_->nuevoSegmentoConLoUltimo(1.0);
    }
}

void ModoProyectos::vozEncima()
{
    if (!activo_ || !salaHabla())
        return;
    // The words said over the room start the next utterance: no timer of
    // the cut one may close it empty.
    silencio_.cancelar();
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
    if (activo_ && inmersivo_)
        saludar();
}

QString ModoProyectos::contextoProyecto() const
{
    return ContextoProyecto::texto(almacen_, perfiles_);
}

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

    QList<Perfil> presentes;
    for (const QString& nombre : actual->asistentes.value_or(QStringList())) {
        for (const Perfil& p : perfiles_.todos()) {
            if (p.nombre == nombre) {
                presentes << p;
                break;
            }
        }
    }
    perfiles_.setPresentes(presentes);
    const bool reunion = actual->esReunion.value_or(false);
    perfiles_.setActivo(presentes.size() == 1 && !reunion ? std::optional<Perfil>(presentes.first()) : std::nullopt);
    AjustesSala::setModoGrupo(ajustes_, reunion);
    // The meeting whose people introduce themselves, applied again, keeps
    // its introductions; another conversation ends them.
    if (fase_ == FaseDialogo::enPresentaciones && reunionEnPresentaciones_ != actual->id)
        fase_ = FaseDialogo::libre;
    asistente_.setContextoPersona(contextoProyecto());
    Registro::anotar(QStringLiteral("Proyecto: «") + Texto::primeros(actual->titulo, 30) + QStringLiteral("» (")
                     + QString::number(presentes.size()) + QStringLiteral(" participantes)"));
}
