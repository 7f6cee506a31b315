#include "audio/EscuchaZuvi.h"

#include "core/Errores.h"
#include "core/Futuros.h"
#include "core/Registro.h"
#include "core/Texto.h"
#include "plataforma/HiloGui.h"

#include <QDesktopServices>

namespace {

const QString claveActivada = QStringLiteral("oyeZuvi");

// Tried in this order.
const QStringList frasesDespertar = {QStringLiteral("oye zuvi"), QStringLiteral("hola zuvi"),
                                     QStringLiteral("modo proyectos"), QStringLiteral("modo proyecto"),
                                     QStringLiteral("oye zuvi ia")};

QString booleano(bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); }

// Letters and blanks only, with one blank at each end, so a phrase matches
// as whole words.
QString acolchado(const QString& texto) { return QLatin1Char(' ') + Texto::plegar(texto).trimmed() + QLatin1Char(' '); }

// The same, with the name written "zuvi" however the model spelled it.
QString conNombre(const QString& texto)
{
    return QLatin1Char(' ') + TerminosReconocimiento::conNombre(Texto::plegar(texto)) + QLatin1Char(' ');
}

} // namespace

EscuchaZuvi::EscuchaZuvi(Capas capas, QObject* parent)
    : QObject(parent), ajustes_(capas.motor.ajustes), reloj_(capas.motor.reloj), permisos_(capas.permisos),
      sonidos_(capas.sonidos), despacho_([](const QUrl& url) { QDesktopServices::openUrl(url); }),
      activada_(ajustes_.booleano(claveActivada, true)),
      motor_(std::make_unique<MotorConversacion>(std::move(capas.motor)))
{
    // The engine calls from its own threads; the numbers drop what a newer
    // segment made stale by the time the call lands here.
    motor_->alTexto([receptor = *receptor_](const QString& texto, int segmento) {
        Receptor<EscuchaZuvi>::enviar(receptor, [texto, segmento](EscuchaZuvi& e) {
            if (segmento == e.motor_->segmento())
                e.oir(texto);
        });
    });
    // The listener waits for its phrases only: where the model allows it,
    // recognition hears nothing else.
    motor_->restringirA(TerminosReconocimiento::formasDespertar());
    // Deaf while listening (no model, a microphone that stopped): the
    // settings and the activation step show why.
    motor_->alAviso([receptor = *receptor_](const QString& aviso) {
        Receptor<EscuchaZuvi>::enviar(receptor, [aviso](EscuchaZuvi& e) {
            if (e.escuchando_)
                e.setAviso(aviso);
        });
    });
    // A microphone that delivers again ends its notice.
    motor_->alMicrofono([receptor = *receptor_](bool entrega) {
        if (!entrega)
            return;
        Receptor<EscuchaZuvi>::enviar(receptor, [](EscuchaZuvi& e) {
            if (e.escuchando_)
                e.setAviso(std::nullopt);
        });
    });
    motor_->alFinSegmento([receptor = *receptor_](int segmento) {
        Receptor<EscuchaZuvi>::enviar(receptor, [segmento](EscuchaZuvi& e) { e.finSegmento(segmento); });
    });
}

EscuchaZuvi::~EscuchaZuvi()
{
    // Its threads end before the fields they read go.
    motor_.reset();
}

const QUrl& EscuchaZuvi::enlaceModoProyectos()
{
    static const QUrl url(QStringLiteral("zuviia://modo-proyectos"));
    return url;
}

void EscuchaZuvi::setVecinos(Vecinos vecinos)
{
    SOLO_HILO_GUI();
    vecinos_ = std::move(vecinos);
}

void EscuchaZuvi::setDespacho(Despacho despacho)
{
    SOLO_HILO_GUI();
    despacho_ = std::move(despacho);
}

void EscuchaZuvi::setActivada(bool valor)
{
    SOLO_HILO_GUI();
    ajustes_.escribir(claveActivada, valor);
    if (valor != activada_) {
        activada_ = valor;
        emit activadaCambiada();
    }
    if (valor)
        reanudar();
    else
        detener();
}

void EscuchaZuvi::setPausas(int valor)
{
    SOLO_HILO_GUI();
    if (valor == pausas_)
        return;
    // Whoever pauses the listener now holds the microphone and gives it back.
    if (valor > pausas_)
        trasFrase_ = false;
    pausas_ = valor;
    emit pausasCambiadas();
}

void EscuchaZuvi::setEscuchando(bool valor)
{
    SOLO_HILO_GUI();
    if (valor == escuchando_)
        return;
    escuchando_ = valor;
    emit escuchandoCambiado();
}

void EscuchaZuvi::setAviso(const std::optional<QString>& valor)
{
    SOLO_HILO_GUI();
    if (valor == aviso_)
        return;
    aviso_ = valor;
    emit avisoCambiado();
}

void EscuchaZuvi::iniciar()
{
    // Reading the speech permission may load the recognition model.
    const auto estados = tareas_.lanzar([&permisos = permisos_] {
        return Estados{permisos.estadoReconocimiento(), permisos.estadoMicrofono()};
    });
    Futuros::luego(estados, receptor_, [this](const Estados& e) { continuarInicio(e); });
}

void EscuchaZuvi::continuarInicio(Estados estados)
{
    const bool permisos = estados.voz == Permisos::Estado::autorizado && estados.mic == Permisos::Estado::autorizado;
    Registro::anotar(QStringLiteral("Oye Zuvi: iniciar (activada=%1 pausas=%2 escuchando=%3 permisos=%4 voz=%5 mic=%6)")
                         .arg(booleano(activada_))
                         .arg(pausas_)
                         .arg(booleano(escuchando_), booleano(permisos))
                         .arg(int(estados.voz))
                         .arg(int(estados.mic)));
    if (puedeEmpezar(estados))
        arrancar();
}

bool EscuchaZuvi::puedeEmpezar(const Estados& estados) const
{
    auto o = [](const std::function<bool()>& f, bool sinVecino) { return f ? f() : sinVecino; };
    return activada_ && !o(vecinos_.escuchaSiempre, true) && pausas_ == 0 && !escuchando_
           && estados.voz == Permisos::Estado::autorizado && estados.mic == Permisos::Estado::autorizado
           && !o(vecinos_.modoProyectosActivo, false) && !o(vecinos_.dictando, false);
}

void EscuchaZuvi::arrancar()
{
    const std::optional<uint32_t> dispositivo = vecinos_.microfono ? vecinos_.microfono() : std::nullopt;
    try {
        motor_->arrancar(dispositivo, std::nullopt, false);
    } catch (const std::exception& e) {
        Registro::anotar(QStringLiteral("Oye Zuvi: ERROR ") + QString::fromUtf8(e.what()));
        setAviso(mensajeParaUsuario(e, QStringLiteral("No pude abrir el micrófono.")));
        return;
    }
    setEscuchando(true);
    setAviso(std::nullopt);
    trasFrase_ = false;
    retomar_.cancelar();
    programarRotacion();
    Registro::anotar(QStringLiteral("Oye Zuvi: escuchando"));
}

// A fresh segment every 40 s keeps recognition from growing stale. The last
// second goes into the new one, so a phrase said across the cut is heard.
void EscuchaZuvi::programarRotacion()
{
    rotacion_ = reloj_.despues(rotacion, this, [this] {
        if (!escuchando_)
            return;
        motor_->nuevoSegmentoConLoUltimo(segundosRealimentados);
        programarRotacion();
    });
}

void EscuchaZuvi::detener()
{
    rotacion_.cancelar();
    if (!escuchando_)
        return;
    motor_->detener();
    setEscuchando(false);
}

void EscuchaZuvi::reanudar()
{
    setPausas(std::max(0, pausas_ - 1));
    if (pausas_ == 0)
        reanudacion_ = reloj_.despues(esperaReanudar, this, [this] { iniciar(); });
}

void EscuchaZuvi::finSegmento(int segmento)
{
    if (escuchando_ && segmento == motor_->segmento())
        motor_->nuevoSegmentoConLoUltimo(segundosRealimentados);
}

std::optional<QString> EscuchaZuvi::frase(const QString& texto)
{
    const QString t = conNombre(texto);
    for (const QString& f : frasesDespertar) {
        if (t.contains(QLatin1Char(' ') + f + QLatin1Char(' ')))
            return f;
    }
    return std::nullopt;
}

int EscuchaZuvi::palabras(const QString& texto)
{
    return int(acolchado(texto).split(QLatin1Char(' '), Qt::SkipEmptyParts).size());
}

void EscuchaZuvi::oir(const QString& texto)
{
    if (!escuchando_)
        return;
    if (frase(texto)) {
        detener();
        sonidos_.reproducir(QStringLiteral("Hero"), [](const QString& motivo) {
            Registro::anotar(QStringLiteral("Oye Zuvi: no sonó Hero (") + motivo + QLatin1Char(')'));
        });
        trasFrase_ = true;
        despacho_(enlaceModoProyectos());
        retomarTrasFrase();
        return;
    }
    if (palabras(texto) >= palabrasParaRenovar)
        motor_->nuevoSegmento();
}

void EscuchaZuvi::modoProyectosCambiado() { retomarTrasFrase(); }

// The room may open a moment after the link, and may end at once (no
// permission, setup not finished) without ever pausing the listener; while
// it runs, it holds the microphone.
void EscuchaZuvi::retomarTrasFrase()
{
    if (!trasFrase_)
        return;
    if (vecinos_.modoProyectosActivo && vecinos_.modoProyectosActivo()) {
        retomar_.cancelar();
        return;
    }
    retomar_ = reloj_.despues(esperaReanudar, this, [this] { iniciar(); });
}
