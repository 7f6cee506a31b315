#include "audio/VozNeural.h"

#include "audio/TextosVoz.h"

#include "core/EjecutorProceso.h"
#include "core/Registro.h"
#include "plataforma/Ajustes.h"
#include "plataforma/Privado.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcessEnvironment>
#include <QPromise>
#include <QRegularExpression>
#include <QThread>
#include <QtEndian>

#include <cstring>

using namespace std::chrono_literals;

namespace {

QString script(const QString& recursos) { return recursos + QStringLiteral("/Voz/servidor_voz.py"); }

template <typename T>
QFuture<T> listo(T valor)
{
    QPromise<T> promesa;
    promesa.start();
    promesa.addResult(std::move(valor));
    promesa.finish();
    return promesa.future();
}

QFuture<void> fallido(std::exception_ptr error)
{
    QPromise<void> promesa;
    promesa.start();
    promesa.setException(error);
    promesa.finish();
    return promesa.future();
}

}

ErrorVoz::ErrorVoz(int codigo, const QString& descripcion) : ErrorZuvi(descripcion), codigo_(codigo) {}

ErrorTransporteVoz::ErrorTransporteVoz(const QString& detalle)
    : ErrorZuvi(QStringLiteral("La voz neural no respondió. Inténtalo de nuevo en un momento.")), detalle_(detalle)
{
}

VozNeural::VozNeural(Ajustes& ajustes, Reloj& reloj, QString recursos, QObject* parent)
    : QObject(parent), ajustes_(ajustes), reloj_(reloj), recursos_(std::move(recursos)),
      token_(textoUuid(QUuid::createUuid())), cliente_(token_)
{
}

// Killed, never waited for: the runner reaps what is left.
VozNeural::~VozNeural()
{
    relanzar_.cancelar();
    for (const auto& [generacion, p] : procesos_)
        p->matar();
}

void VozNeural::alSalir()
{
    detener();
    // Asked to end, never waited for: a service busy in its model would
    // hold the quit for seconds. Whatever is left goes with this object.
    for (const auto& [generacion, p] : procesos_)
        p->terminar();
}

const QAudioFormat& VozNeural::formato()
{
    static const QAudioFormat f = [] {
        QAudioFormat a;
        a.setSampleRate(24000);
        a.setChannelCount(1);
        a.setChannelConfig(QAudioFormat::ChannelConfigMono);
        a.setSampleFormat(QAudioFormat::Float);
        return a;
    }();
    return f;
}

QString VozNeural::carpeta() { return Carpetas::datosApp() + QStringLiteral("/voz"); }

bool VozNeural::instalada()
{
    const QFileInfo python(carpeta() + QStringLiteral("/.venv/bin/python"));
    return python.isFile() && python.isExecutable()
           && QFileInfo::exists(carpeta() + QLatin1Char('/') + QLatin1String(marcaInstalada));
}

bool VozNeural::activada(const Ajustes& ajustes) { return ajustes.booleano(QStringLiteral("vozNeural"), true); }

void VozNeural::prepararReferencia(bool forzar, const QString& recursos)
{
    const QString dir = carpeta();
    Privado::carpeta(dir);
    const QString wav = dir + QStringLiteral("/referencia.wav");
    const QString txt = dir + QStringLiteral("/referencia.txt");
    if (!forzar && QFileInfo::exists(wav))
        return;
    const QString disenadaWav = dir + QStringLiteral("/voz_original.wav");
    const QString disenadaTxt = dir + QStringLiteral("/voz_original.txt");
    const bool disenada = QFileInfo::exists(disenadaWav) && QFileInfo::exists(disenadaTxt);
    const QString origenWav = disenada ? disenadaWav : recursos + QStringLiteral("/Voz/voz_zuvi.wav");
    const QString origenTxt = disenada ? disenadaTxt : recursos + QStringLiteral("/Voz/voz_zuvi.txt");
    if (!QFileInfo::exists(origenWav) || !QFileInfo::exists(origenTxt))
        return;
    QFile::remove(wav);
    QFile::remove(txt);
    QFile::copy(origenWav, wav);
    QFile::copy(origenTxt, txt);
}

EstadoVoz VozNeural::estado() const
{
    QMutexLocker guardia(&lock_);
    return {lista_, puerto_, reintentos_, motor_, lenta_, fallo_, caida_};
}

bool VozNeural::enMiHilo(void (VozNeural::*metodo)())
{
    if (enHiloGui())
        return true;
    Receptor<VozNeural>::enviar(receptor_, [metodo](VozNeural& v) { (v.*metodo)(); });
    return false;
}

MotorVoz VozNeural::motorDe(const QString& nombre)
{
    if (nombre == QLatin1String("qwen3-tts"))
        return MotorVoz::neural;
    if (nombre == QLatin1String("espeak-ng"))
        return MotorVoz::basica;
    return MotorVoz::ninguno;
}

void VozNeural::arrancar()
{
    if (!enMiHilo(&VozNeural::arrancar))
        return;
    if (!instalada() || !activada(ajustes_) || !QFileInfo::exists(script(recursos_)))
        return;
    {
        QMutexLocker guardia(&lock_);
        if (proceso_ != 0 || arrancando_)
            return;
        arrancando_ = true;
    }
    prepararReferencia(false, recursos_);
    lanzar();
    QMutexLocker guardia(&lock_);
    arrancando_ = false;
}

// Starts the service without waiting for its exec: a failure to start is
// heard as an exit, like a service that dies at once.
void VozNeural::lanzar()
{
    QProcessEnvironment entorno = QProcessEnvironment::systemEnvironment();
    entorno.insert(QStringLiteral("ZUVIIA_VOZ_DIR"), carpeta());
    entorno.insert(QStringLiteral("ZUVIIA_TOKEN"), token_);
    entorno.insert(QStringLiteral("ZUVIIA_MODELO"), QString::fromLatin1(modelo));
    entorno.insert(QStringLiteral("ZUVIIA_MODELO_DISENO"), QString::fromLatin1(modeloDiseno));
    entorno.insert(QStringLiteral("HF_HUB_OFFLINE"), QStringLiteral("1"));
    entorno.insert(QStringLiteral("TOKENIZERS_PARALLELISM"), QStringLiteral("false"));
    EjecutorProceso::Opciones opciones;
    // Standard input stays an open pipe that nothing writes to: the service
    // sees its end when this process goes away.
    opciones.conEntrada = true;
    opciones.entorno = entorno;

    quint64 generacion;
    {
        QMutexLocker guardia(&lock_);
        generacion = generacion_ + 1;
    }
    const auto alSalida = [receptor = *receptor_, generacion](const QString& trozo) {
        Receptor<VozNeural>::enviar(receptor, [generacion, trozo](VozNeural& v) { v.leerSalida(generacion, trozo); });
    };
    const auto alError = [receptor = *receptor_, generacion](const QString& trozo) {
        Receptor<VozNeural>::enviar(receptor, [generacion, trozo](VozNeural& v) { v.leerError(generacion, trozo); });
    };
    const auto alFin = [receptor = *receptor_, generacion](int codigo) {
        Receptor<VozNeural>::enviar(receptor,
                                    [generacion, codigo](VozNeural& v) { v.servidorTermino(generacion, codigo); });
    };
    std::shared_ptr<ProcesoEnMarcha> p;
    try {
        p = EjecutorProceso::lanzar(carpeta() + QStringLiteral("/.venv/bin/python"), {script(recursos_)},
                                    QDir::currentPath(), alSalida, alError, alFin, opciones);
    } catch (const ErrorProceso&) {
        return;
    }
    procesos_[generacion] = p;
    saludos_[generacion] = std::make_shared<SaludoVoz>();
    QMutexLocker guardia(&lock_);
    generacion_ = generacion;
    proceso_ = generacion;
    puerto_.reset();
    lista_ = false;
    motor_ = MotorVoz::ninguno;
    lenta_ = false;
    fallo_.reset();
}

void VozNeural::leerSalida(quint64 generacion, const QString& trozo)
{
    const auto saludo = saludos_.find(generacion);
    if (saludo == saludos_.end())
        return;
    const SaludoVoz::Anuncio a = saludo->second->leer(trozo.toUtf8());
    if (a.motor && motorDe(*a.motor) != MotorVoz::neural)
        Registro::anotar(QStringLiteral("Voz natural: el modelo no cargó (%1); habla la voz básica (espeak-ng).")
                             .arg(a.fallo.value_or(QStringLiteral("sin motivo"))));
    for (const QString& aviso : a.avisos)
        Registro::anotar(QStringLiteral("Voz natural: ") + aviso + u'.');
    if (a.lentaMs)
        Registro::anotar(QStringLiteral("Voz natural: la primera muestra tardó %1 ms; la voz básica (espeak-ng) "
                                        "responde antes.")
                             .arg(*a.lentaMs));
    QMutexLocker guardia(&lock_);
    if (generacion != proceso_)
        return; // a stopped service's late lines change nothing
    if (a.puerto)
        puerto_ = a.puerto;
    if (a.motor)
        motor_ = motorDe(*a.motor);
    if (a.lentaMs)
        lenta_ = true;
    if (a.fallo)
        fallo_ = a.fallo;
    if (a.listo) {
        lista_ = true;
        reintentos_ = 0;
        caida_.reset();
    }
}

void VozNeural::leerError(quint64 generacion, const QString& trozo)
{
    QString& ultimo = ultimoError_[generacion];
    ultimo += trozo;
    // Only the last line is kept, and the one being written: a traceback
    // ends with its reason.
    const QStringList lineas = ultimo.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const bool entera = ultimo.endsWith(QLatin1Char('\n'));
    ultimo = lineas.isEmpty() ? QString() : lineas.last().right(400);
    if (entera)
        ultimo += QLatin1Char('\n');
}

void VozNeural::servidorTermino(quint64 generacion, int codigo)
{
    procesos_.erase(generacion);
    saludos_.erase(generacion);
    const QString ultimo = ultimoError_[generacion].trimmed();
    ultimoError_.erase(generacion);
    int cuenta;
    {
        QMutexLocker guardia(&lock_);
        // Only the exit of the process launched last counts: after a
        // restart the old one's exit must leave the new one alone.
        if (generacion != generacion_)
            return;
        // Stopped on purpose (proceso_ already 0) or after it was ready:
        // not a failure to start.
        if (proceso_ == generacion && !lista_) {
            caida_ = TextosVoz::caida(codigo, ultimo);
            Registro::anotar(QStringLiteral("Voz: el servicio de voz terminó sin arrancar (código %1): %2")
                                 .arg(codigo)
                                 .arg(ultimo.isEmpty() ? QStringLiteral("sin mensaje") : ultimo));
        }
        puerto_.reset();
        lista_ = false;
        motor_ = MotorVoz::ninguno;
        lenta_ = false;
        fallo_.reset();
        if (proceso_ == generacion)
            proceso_ = 0;
        cuenta = ++reintentos_;
    }
    if (cuenta <= maximoReintentos)
        relanzar_ = reloj_.despues(3s, this, [this] { arrancar(); });
}

void VozNeural::detener()
{
    if (!enMiHilo(&VozNeural::detener))
        return;
    quint64 tomado;
    {
        QMutexLocker guardia(&lock_);
        tomado = std::exchange(proceso_, 0);
        lista_ = false;
        reintentos_ = 99;
    }
    relanzar_.cancelar();
    if (const auto p = procesos_.find(tomado); p != procesos_.end())
        p->second->terminar();
}

void VozNeural::reiniciar()
{
    if (!enMiHilo(&VozNeural::reiniciar))
        return;
    detener();
    {
        QMutexLocker guardia(&lock_);
        reintentos_ = 0;
    }
    arrancar();
}

std::shared_ptr<TareaVoz> VozNeural::sintetizar(const QString& texto, std::function<void(const QAudioBuffer&)> alBuffer,
                                                std::function<void(bool, bool)> alTerminar)
{
    const EstadoVoz e = estado();
    if (!e.listaParaHablar())
        return nullptr;
    auto tarea = std::make_shared<TareaVoz>();
    cliente_.hablar(*e.puerto, texto, tarea, std::move(alBuffer), std::move(alTerminar));
    return tarea;
}

QFuture<void> VozNeural::disenar(const QString& descripcion)
{
    const std::optional<int> puerto = estado().puerto;
    if (!puerto)
        return fallido(std::make_exception_ptr(ErrorVoz(2, QStringLiteral("La voz neural no está en marcha."))));
    return cliente_.enviar(*puerto, QStringLiteral("/disenar"), {{QStringLiteral("descripcion"), descripcion}}, 1800s)
        .then([](const ClienteVoz::Respuesta& r) {
            if (r.estado == 0)
                throw ErrorTransporteVoz(r.textoError);
            if (r.estado == 200)
                return;
            throw errorDeDiseno(r.cuerpo);
        });
}

QFuture<std::optional<QJsonObject>> VozNeural::pedir(const QString& ruta, const QJsonObject& cuerpo)
{
    const std::optional<int> puerto = estado().puerto;
    if (!puerto)
        return listo(std::optional<QJsonObject>());
    return cliente_.enviar(*puerto, ruta, cuerpo, 20s).then([](const ClienteVoz::Respuesta& r) {
        if (r.estado != 200 || r.error != QNetworkReply::NoError)
            return std::optional<QJsonObject>();
        const QJsonDocument doc = QJsonDocument::fromJson(r.cuerpo);
        return doc.isObject() ? std::optional(doc.object()) : std::nullopt;
    });
}

QFuture<bool> VozNeural::registrarHuella(const QUuid& id, const std::vector<float>& audio)
{
    if (audio.size() < minimoMuestrasHuella)
        return listo(false);
    return pedir(QStringLiteral("/huella/registrar"),
                 {{QStringLiteral("id"), textoUuid(id)}, {QStringLiteral("audio"), base64(audio)}})
        .then([](const std::optional<QJsonObject>& o) {
            return o && o->value(QStringLiteral("ok")) == QJsonValue(true);
        });
}

QFuture<std::optional<Identificacion>> VozNeural::identificar(const std::vector<float>& audio,
                                                              const QList<QUuid>& candidatos)
{
    if (audio.size() < minimoMuestrasHuella)
        return listo(std::optional<Identificacion>());
    QJsonArray lista;
    for (const QUuid& c : candidatos)
        lista.append(textoUuid(c));
    return pedir(QStringLiteral("/huella/identificar"),
                 {{QStringLiteral("audio"), base64(audio)}, {QStringLiteral("candidatos"), lista}})
        .then([](const std::optional<QJsonObject>& o) { return o ? identificacionDe(*o) : std::nullopt; });
}

std::optional<Identificacion> VozNeural::identificacionDe(const QJsonObject& o)
{
    static const QRegularExpression forma(
        QStringLiteral("^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}$"));
    const QJsonValue id = o.value(QStringLiteral("id"));
    if (!id.isString() || !forma.match(id.toString()).hasMatch())
        return std::nullopt;
    const QJsonValue puntaje = o.value(QStringLiteral("puntaje"));
    return Identificacion{QUuid::fromString(id.toString()), puntaje.isDouble() ? puntaje.toDouble() : 0.0};
}

ErrorVoz VozNeural::errorDeDiseno(const QByteArray& cuerpo)
{
    const QJsonValue error = QJsonDocument::fromJson(cuerpo).object().value(QStringLiteral("error"));
    return ErrorVoz(3, error.isString() ? error.toString() : QStringLiteral("No se pudo diseñar la voz."));
}

QString VozNeural::base64(const std::vector<float>& muestras)
{
    QByteArray bytes(qsizetype(muestras.size() * 4), Qt::Uninitialized);
    for (size_t i = 0; i < muestras.size(); ++i) {
        quint32 bits;
        std::memcpy(&bits, &muestras[i], 4);
        qToLittleEndian(bits, bytes.data() + i * 4);
    }
    return QString::fromLatin1(bytes.toBase64());
}

QString VozNeural::textoUuid(const QUuid& id) { return id.toString(QUuid::WithoutBraces).toUpper(); }
