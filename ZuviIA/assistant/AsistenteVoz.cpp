#include "assistant/AsistenteVoz.h"
#include "assistant/SesionClaude.h"

#include "assistant/AnfitrionAsistente.h"
#include "assistant/DictadoAsistente.h"
#include "assistant/GestorSesion.h"
#include "assistant/TextosTurno.h"
#include "assistant/TurnoAgente.h"

#include "assistant/EleccionDispositivos.h"
#include "audio/Locutor.h"
#include "audio/MotorConversacion.h"
#include "audio/AudioDispositivos.h"
#include "audio/EscuchaZuvi.h"
#include "core/Almacen.h"
#include "core/Cambiar.h"
#include "core/CarpetasMemoria.h"
#include "core/EstadoIA.h"
#include "core/Registro.h"
#include "core/TextoHablado.h"
#include "plataforma/Ajustes.h"
#include "plataforma/DispositivosSistema.h"
#include "plataforma/Reloj.h"
#include "plataforma/Sonidos.h"

#include <QFileDialog>
#include <QUrl>

#include <unistd.h>

namespace {

const QString claveAgente = QStringLiteral("agente");
const QString claveCarpeta = QStringLiteral("carpeta");
const QString claveNivel = QStringLiteral("nivel");
const QString claveLeer = QStringLiteral("leerRespuesta");
const QString claveEnviar = QStringLiteral("enviarAlCallar");
const QString claveMic = QStringLiteral("micUID");
const QString claveSalida = QStringLiteral("salidaUID");

const QString avisoNoSeOyo = QStringLiteral(
    "No pude leer la respuesta en voz alta: la salida de sonido no respondió. Revisa el sonido del computador.");

// An empty UID means the system default, the same as none.
std::optional<QString> uidONada(std::optional<QString> uid)
{
    if (uid && uid->isEmpty())
        return std::nullopt;
    return uid;
}

// A device the user chose is kept; the system default is no setting.
void guardarEleccion(Ajustes& ajustes, const QString& clave, const std::optional<QString>& uid)
{
    if (uid)
        ajustes.escribir(clave, *uid);
    else
        ajustes.quitar(clave);
}

// A stored folder: a path, or a file URL as other versions wrote it.
QString carpetaGuardada(const Ajustes& ajustes)
{
    const QString guardada = ajustes.texto(claveCarpeta);
    if (guardada.startsWith(QLatin1String("file:")))
        return QUrl(guardada).toLocalFile();
    return guardada;
}

GestorSesion::Pedido pedidoDe(const AsistenteVoz& asistente)
{
    return {asistente.carpeta(), asistente.nivel(), asistente.contextoPersona()};
}

}

AsistenteVoz::AsistenteVoz(Ajustes& ajustes, Reloj& reloj, Almacen& almacen, DispositivosSistema& sistema,
                           EstadoIA& deteccion, Sonidos& sonidos, std::function<bool()> comoRoot, QObject* parent)
    : AsistenteVoz(ajustes, reloj, almacen, sistema, deteccion, sonidos, Voz{}, std::move(comoRoot), parent)
{
}

AsistenteVoz::AsistenteVoz(Ajustes& ajustes, Reloj& reloj, Almacen& almacen, DispositivosSistema& sistema,
                           EstadoIA& deteccion, Sonidos& sonidos, Voz voz, std::function<bool()> comoRoot,
                           QObject* parent)
    : QObject(parent), ajustes_(ajustes), reloj_(reloj), almacen_(almacen), sistema_(sistema), deteccion_(deteccion),
      sonidos_(sonidos), comoRoot_(std::move(comoRoot)), voz_(std::move(voz))
{
    agente_ = ajustes_.textoOpcional(claveAgente) == QLatin1String("codex") ? AgenteCLI::codex : AgenteCLI::claude;
    carpeta_ = carpetaGuardada(ajustes_);
    if (carpeta_.isEmpty())
        carpeta_ = carpetaRaiz();
    nivel_ = nivelDesde(ajustes_.texto(claveNivel)).value_or(NivelPermiso::total);
    leerRespuesta_ = ajustes_.booleano(claveLeer, true);
    enviarAlCallar_ = ajustes_.booleano(claveEnviar, true);
    dictado_ = std::make_unique<DictadoAsistente>(
        DictadoAsistente::Capas{reloj_, sistema_, sonidos_, voz_.reconocedor, voz_.microfono, voz_.permisos,
                                voz_.escucha, voz_.callar},
        DictadoAsistente::Dueno{.escuchando = [this] { return escuchando_; },
                                .fijarEscuchando = [this](bool valor) { setEscuchando(valor); },
                                .fijarNivel = [this](float nivel) { setNivelAudio(nivel); },
                                .texto = [this] { return texto_; },
                                .fijarTexto = [this](const QString& texto) { setTexto(texto); },
                                .fijarAviso = [this](const std::optional<QString>& aviso) { setAviso(aviso); },
                                // The setup's voice test shows what is heard and sends nothing.
                                .enviaAlCallar = [this] { return enviarAlCallar_ && !modoPrueba_; },
                                .microfono = [this] { return DispositivoAudio::idDe(dispositivos_, dispositivoUID_); },
                                .enviar = [this] { return enviar(); }});
    conectarTurno();
    refrescarDispositivos();
    // The registration outlives a test's assistant; the guard drops late notices.
    AudioDispositivos::observarCambios(
        [receptor = *receptor_] {
            if (AsistenteVoz* a = receptor->destino())
                a->alCambiarDispositivos();
        },
        sistema_);
    connect(this, &AsistenteVoz::microfonoCambiadoPorDispositivos, this,
            &AsistenteVoz::reiniciarEscuchaSiCambioMicrofono);
}

AsistenteVoz::~AsistenteVoz()
{
    dictado_.reset();
    // Detection may outlive a test's assistant: its agent rule then rests.
    deteccion_.fijarAgente({});
}

bool AsistenteVoz::uidEfectivoCero() { return ::geteuid() == 0; }

void AsistenteVoz::conectarTurno()
{
    sesiones_ = std::make_unique<GestorSesion>(ajustes_, reloj_);
    anfitrion_ = std::make_unique<AnfitrionAsistente>(*this, deteccion_, sonidos_);
    turno_ = std::make_unique<TurnoAgente>(*anfitrion_, almacen_, ajustes_, reloj_);
    connect(sesiones_.get(), &GestorSesion::lineaSesion, this, &AsistenteVoz::lineaSesion);
    connect(sesiones_.get(), &GestorSesion::errorSesion, this, &AsistenteVoz::errorSesion);
    connect(sesiones_.get(), &GestorSesion::sesionTermino, this, &AsistenteVoz::sesionTermino);
    connect(this, &AsistenteVoz::lineaSesion, turno_.get(), &TurnoAgente::lineaSesion);
    connect(this, &AsistenteVoz::errorSesion, turno_.get(), &TurnoAgente::errorSesion);
    connect(this, &AsistenteVoz::sesionTermino, turno_.get(), &TurnoAgente::sesionTermino);
    connect(turno_.get(), &TurnoAgente::ejecutandoCambiado, this, &AsistenteVoz::ejecutandoCambiado);
    connect(turno_.get(), &TurnoAgente::actividadCambiada, this, &AsistenteVoz::actividadCambiada);
    // Detection's agent rule (Codex without its command-line tool falls
    // back to Claude Code) works on the assistant's own choice.
    deteccion_.fijarAgente({[this] { return agente(); }, [this](AgenteCLI a) { setAgente(a); }});
}

bool AsistenteVoz::ejecutando() const { return turno_->ejecutando(); }
std::optional<QString> AsistenteVoz::actividad() const { return turno_->actividad(); }

bool AsistenteVoz::enviar(const std::optional<QString>& instruccion, const std::optional<QString>& mostrar,
                          const std::optional<QString>& autor)
{
    // What the person asked is measured (the shown text when there is one):
    // what the application adds around it, such as a meeting's transcript
    // for its minutes, is not theirs to shorten.
    const QString pedido = mostrar.value_or(instruccion.value_or(texto_));
    if (const auto larga = TextosTurno::instruccionLarga(pedido)) {
        Registro::anotar(QStringLiteral("Instrucción rechazada: %1 caracteres").arg(TextosTurno::caracteres(pedido)));
        setAviso(*larga);
        return false;
    }
    if (!turno_->enviar(instruccion, mostrar, autor))
        return false;
    // A notice about an earlier attempt no longer applies.
    setAviso(std::nullopt);
    return true;
}

// Every stop means silence: the answer being read goes quiet too.
void AsistenteVoz::interrumpir()
{
    callarLectura();
    turno_->interrumpir();
}

void AsistenteVoz::cancelar()
{
    callarLectura();
    turno_->cancelar();
}

bool AsistenteVoz::pasarASegundoPlano() { return turno_->pasarASegundoPlano(); }
void AsistenteVoz::cancelarFondo() { turno_->cancelarFondo(); }
QString AsistenteVoz::resumenTrabajo() const { return turno_->resumenTrabajo(); }

// The Claude Code session: its key, reuse and start, kept by its
// GestorSesion, and the warm-up ahead of the first instruction.
ClaveSesion AsistenteVoz::claveSesion(const std::optional<QString>& reanudar) const
{
    return sesiones_->clave(pedidoDe(*this), reanudar);
}

std::shared_ptr<SesionClaude> AsistenteVoz::asegurarSesion(const QString& ruta, const std::optional<QString>& reanudar,
                                                           const std::optional<QUuid>& conversacion)
{
    std::optional<QUuid> de = conversacion;
    if (!de)
        if (const auto actual = almacen_.actual())
            de = actual->id;
    return sesiones_->asegurar(ruta, reanudar, de && turno_->fondoEn(*de), pedidoDe(*this));
}

std::shared_ptr<SesionClaude> AsistenteVoz::sesionClaude() const { return sesiones_->actual(); }
void AsistenteVoz::soltarSesionClaude() { sesiones_->soltar(); }

void AsistenteVoz::precalentar()
{
    // A session Claude Code refuses at start is not worth starting.
    if (agente_ != AgenteCLI::claude || turno_->ejecutando() || TextosTurno::rechazaNivel(agente_, nivel_, comoRoot()))
        return;
    anfitrion_->buscarEjecutable(AgenteCLI::claude, [receptor = *receptor_](std::optional<QString> ruta) {
        AsistenteVoz* yo = receptor->destino();
        // A turn that started during the search opens its own session.
        if (!yo || !ruta || yo->turno_->ejecutando())
            return;
        const auto actual = yo->almacen_.actual();
        try {
            yo->asegurarSesion(*ruta, actual ? actual->sesionClaude : std::nullopt);
        } catch (const std::exception&) {
            // The next turn starts its own session and reports the failure.
        }
    });
}

QString AsistenteVoz::carpetaRaiz() { return CarpetasMemoria::raiz(); }

void AsistenteVoz::alternarDictado() { dictado_->alternar(); }
void AsistenteVoz::iniciarDictado() { dictado_->iniciar(); }
void AsistenteVoz::detenerDictado() { dictado_->detener(); }
std::optional<QString> AsistenteVoz::idiomaReconocimiento() { return dictado_->idioma(); }

void AsistenteVoz::reiniciarEscuchaSiCambioMicrofono()
{
    EscuchaZuvi* e = voz_.escucha;
    if (!e || !e->escuchando())
        return;
    e->detener();
    e->iniciar();
}

bool AsistenteVoz::avisoDeLectura() const { return aviso_ == avisoNoSeOyo; }

void AsistenteVoz::hablar(const QString& respuesta, const QUuid& mensaje)
{
    const QString texto = TextoHablado::respuestaLeida(respuesta);
    const std::optional<QString> voz = ajustes_.textoOpcional(QStringLiteral("vozID"));
    const std::optional<uint32_t> salida = DispositivoAudio::idDe(salidas_, salidaUID_);
    if (!voz_.decir)
        return;
    if (voz_.seguir && !siguiendoHabla_) {
        siguiendoHabla_ = true;
        voz_.seguir(this, [this](bool hablando) {
            if (!hablando)
                setLeyendo(std::nullopt);
        });
        if (voz_.noSeOyo)
            voz_.noSeOyo(this, [this] { setAviso(avisoNoSeOyo); });
    }
    // A new reading clears the last one's failure; its own says so again.
    if (aviso_ == avisoNoSeOyo)
        setAviso(std::nullopt);
    voz_.decir(texto, voz, salida);
    if (voz_.seguir)
        setLeyendo(respuesta, mensaje);
}

void AsistenteVoz::callarLectura()
{
    if (voz_.callar)
        voz_.callar();
    setLeyendo(std::nullopt);
}

void AsistenteVoz::setLeyendo(const std::optional<QString>& respuesta, const QUuid& mensaje)
{
    const bool otroTexto = cambiar(leyendo_, respuesta);
    if (cambiar(leyendoMensaje_, respuesta ? mensaje : QUuid()) || otroTexto)
        emit leyendoCambiado();
}

void AsistenteVoz::setDispositivoUID(std::optional<QString> uid)
{
    uid = uidONada(std::move(uid));
    if (!cambiar(dispositivoUID_, uid))
        return;
    if (!asignandoAuto_)
        guardarEleccion(ajustes_, claveMic, uid);
    emit dispositivoUIDCambiado();
}

void AsistenteVoz::setSalidaUID(std::optional<QString> uid)
{
    uid = uidONada(std::move(uid));
    if (!cambiar(salidaUID_, uid))
        return;
    if (!asignandoAuto_)
        guardarEleccion(ajustes_, claveSalida, uid);
    emit salidaUIDCambiado();
}

void AsistenteVoz::setNivelAudio(float nivel)
{
    if (cambiar(nivelAudio_, nivel))
        emit nivelAudioCambiado();
}

void AsistenteVoz::setEscuchando(bool valor)
{
    if (cambiar(escuchando_, valor))
        emit escuchandoCambiado();
}

void AsistenteVoz::setTexto(const QString& texto)
{
    if (cambiar(texto_, texto))
        emit textoCambiado();
}

void AsistenteVoz::setAviso(const std::optional<QString>& aviso)
{
    if (cambiar(aviso_, aviso))
        emit avisoCambiado();
}

void AsistenteVoz::setModoPrueba(bool valor)
{
    if (cambiar(modoPrueba_, valor))
        emit modoPruebaCambiado();
}

void AsistenteVoz::setAgente(AgenteCLI agente)
{
    ajustes_.escribir(claveAgente, valorCrudo(agente));
    if (cambiar(agente_, agente))
        emit agenteCambiado();
}

void AsistenteVoz::setCarpeta(const QString& carpeta)
{
    ajustes_.escribir(claveCarpeta, carpeta);
    if (!cambiar(carpeta_, carpeta))
        return;
    // A warm session works in the old folder: no later turn can use it.
    if (const auto sesion = sesiones_->actual(); sesion && !turno_->ejecutando()) {
        sesiones_->soltar();
        sesion->cerrar();
    }
    emit carpetaCambiada();
}

void AsistenteVoz::setNivel(NivelPermiso nivel)
{
    ajustes_.escribir(claveNivel, valorCrudo(nivel));
    if (cambiar(nivel_, nivel))
        emit nivelCambiado();
}

void AsistenteVoz::setLeerRespuesta(bool valor)
{
    ajustes_.escribir(claveLeer, valor);
    if (cambiar(leerRespuesta_, valor))
        emit leerRespuestaCambiado();
    if (!valor && leyendo_)
        callarLectura();
}

void AsistenteVoz::setEnviarAlCallar(bool valor)
{
    ajustes_.escribir(claveEnviar, valor);
    if (cambiar(enviarAlCallar_, valor))
        emit enviarAlCallarCambiado();
}

void AsistenteVoz::setVozPropiaSilenciada(bool valor)
{
    if (cambiar(vozPropiaSilenciada_, valor))
        emit vozPropiaSilenciadaCambiada();
}

void AsistenteVoz::setContextoPersona(const std::optional<QString>& contexto)
{
    if (cambiar(contextoPersona_, contexto))
        emit contextoPersonaCambiado();
}

void AsistenteVoz::refrescarDispositivos()
{
    if (cambiar(dispositivos_, AudioDispositivos::dispositivos(true, sistema_)))
        emit dispositivosCambiados();
    if (cambiar(salidas_, AudioDispositivos::dispositivos(false, sistema_)))
        emit salidasCambiadas();
    asignandoAuto_ = true;
    setSalidaUID(EleccionDispositivos::salida(salidas_, ajustes_.textoOpcional(claveSalida),
                                              AudioDispositivos::predeterminado(false, sistema_)));
    setDispositivoUID(EleccionDispositivos::entrada(dispositivos_, ajustes_.textoOpcional(claveMic),
                                                    AudioDispositivos::predeterminado(true, sistema_)));
    asignandoAuto_ = false;
}

void AsistenteVoz::alCambiarDispositivos()
{
    const auto antes = dispositivoUID_;
    refrescarDispositivos();
    if (dispositivoUID_ != antes)
        emit microfonoCambiadoPorDispositivos();
}

void AsistenteVoz::elegirCarpeta()
{
    if (const auto elegida = pedirCarpeta(carpeta_))
        usarCarpeta(*elegida);
}

std::optional<QString> AsistenteVoz::pedirCarpeta(const QString& inicio)
{
    // Qt's own dialog, so the message and the button label show.
    QFileDialog dialogo(nullptr, QStringLiteral("Elige la carpeta del proyecto donde trabajará el agente."), inicio);
    dialogo.setOption(QFileDialog::DontUseNativeDialog);
    dialogo.setOption(QFileDialog::ShowDirsOnly);
    dialogo.setFileMode(QFileDialog::Directory);
    dialogo.setAcceptMode(QFileDialog::AcceptOpen);
    dialogo.setLabelText(QFileDialog::Accept, QStringLiteral("Usar esta carpeta"));
    dialogo.setWindowModality(Qt::ApplicationModal);
    if (dialogo.exec() != QDialog::Accepted)
        return std::nullopt;
    const QStringList elegidas = dialogo.selectedFiles();
    if (elegidas.isEmpty() || elegidas.first().isEmpty())
        return std::nullopt;
    return elegidas.first();
}

void AsistenteVoz::usarCarpeta(const QString& carpeta)
{
    setCarpeta(carpeta);
    if (const auto actual = almacen_.actual())
        almacen_.cambiar(actual->id, true, [&](Conversacion& c) { c.carpeta = carpeta; });
}
