#include "core/RespuestaEnCurso.h"

#include "core/ArchivoLista.h"
#include "core/Codificacion.h"
#include "core/EscritorAlmacen.h"
#include "core/LectorJson.h"
#include "core/Registro.h"
#include "plataforma/Escritura.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// The file's side, touched only by tasks of the one-thread pool, in order.
struct RespuestaEnCurso::Estado {
    QString archivo;
    QString archivoAlmacen;
    // Left by the last process: written back with every write until a save
    // of the store that holds them is on disk.
    QList<Copia> previas;
    bool fallando = false;
    std::function<void(const std::optional<QString>&)> alCambiarFallo;

    void escribir(const QList<Copia>& copias)
    {
        const QList<Copia> todas = previas + copias;
        const auto error = todas.isEmpty() ? std::optional<QString>()
                                           : ArchivoLista::escribir(archivo, RespuestaEnCurso::codificar(todas));
        if (todas.isEmpty())
            QFile::remove(archivo);
        if (error && !fallando)
            Registro::anotar(QStringLiteral("No se pudo guardar %1: %2").arg(archivo, *error));
        else if (!error && fallando)
            Registro::anotar(QStringLiteral("Se volvió a guardar %1").arg(archivo));
        if (error.has_value() != fallando && alCambiarFallo)
            alCambiarFallo(error);
        fallando = error.has_value();
    }
};

namespace {

QString textoUuid(const QUuid& id) { return id.toString(QUuid::WithoutBraces).toUpper(); }

// Moves the file aside, beside it, so that its words stay for the user.
void apartar(const QString& archivo, const QDateTime& ahora, const QString& motivo)
{
    const QString destino = ArchivoLista::nombreApartado(archivo, ahora);
    if (QFile::rename(archivo, destino))
        Registro::anotar(QStringLiteral("%1 %2: se apartó como %3").arg(archivo, motivo, destino));
    else
        Registro::anotar(QStringLiteral("%1 %2 y no se pudo apartar: se deja donde está").arg(archivo, motivo));
}

// What the last process left: only a regular file, never waited on (a
// pipe in its place would hold the thread, and the application's end),
// and of a size an answer's copy can have.
QList<RespuestaEnCurso::Copia> leerPrevias(const QString& archivo, const QDateTime& ahora)
{
    const QByteArray ruta = QFile::encodeName(archivo);
    const int fd = ::open(ruta.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        if (errno != ENOENT)
            apartar(archivo, ahora, QStringLiteral("no se pudo abrir (%1)").arg(Escritura::motivo(errno)));
        return {};
    }
    QFile f;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        apartar(archivo, ahora, QStringLiteral("no es un archivo"));
        return {};
    }
    if (info.st_size > RespuestaEnCurso::tamanoMaximo) {
        ::close(fd);
        apartar(archivo, ahora, QStringLiteral("es demasiado grande (%1 bytes)").arg(info.st_size));
        return {};
    }
    if (!f.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return {};
    }
    const QByteArray datos = f.read(RespuestaEnCurso::tamanoMaximo + 1);
    const auto lectura = RespuestaEnCurso::decodificar(datos);
    if (!lectura) {
        apartar(archivo, ahora, QStringLiteral("no es una lista de respuestas"));
        return {};
    }
    for (const auto& [posicion, motivo] : lectura->descartadas)
        Registro::anotar(QStringLiteral("Respuesta a medias %1 de %2 ilegible (%3): se descarta")
                             .arg(QString::number(posicion + 1), archivo, motivo));
    // Its good entries are written back with the next write; the file
    // with the bad ones stays aside.
    if (!lectura->descartadas.isEmpty())
        apartar(archivo, ahora, QStringLiteral("tenía respuestas ilegibles"));
    return lectura->copias;
}

}

QString RespuestaEnCurso::nota() { return QStringLiteral("La respuesta quedó a medias (Zuvi IA se cerró)."); }

RespuestaEnCurso::RespuestaEnCurso(Reloj& reloj, const QString& archivoAlmacen,
                                   std::function<void(const std::optional<QString>&)> alCambiarFallo, QObject* parent)
    : QObject(parent), reloj_(reloj), estado_(std::make_shared<Estado>())
{
    estado_->alCambiarFallo = std::move(alCambiarFallo);
    archivo_ = QFileInfo(archivoAlmacen).absolutePath() + QStringLiteral("/respuesta-en-curso.json");
    estado_->archivo = archivo_;
    estado_->archivoAlmacen = archivoAlmacen;
    hilo_.setMaxThreadCount(1);
    auto promesa = std::make_shared<std::promise<QList<Copia>>>();
    previas_ = promesa->get_future().share();
    hilo_.start([e = estado_, promesa, ahora = reloj_.ahora()] {
        e->previas = leerPrevias(e->archivo, ahora);
        promesa->set_value(e->previas);
    });
}

RespuestaEnCurso::~RespuestaEnCurso()
{
    if (sucio_)
        escribir();
    hilo_.waitForDone();
}

void RespuestaEnCurso::anotar(const QUuid& conversacion, const Mensaje& mensaje)
{
    copias_.insert(mensaje.id, Copia{conversacion, mensaje.id, mensaje.texto, mensaje.fecha, mensaje.agente});
    sucio_ = true;
    if (pendiente_.pendiente())
        return;
    const auto ahora = reloj_.monotono();
    const auto desde = ultimaEscritura_ ? ahora - *ultimaEscritura_ : std::chrono::milliseconds(intervalo);
    if (desde >= intervalo) {
        escribir();
        return;
    }
    pendiente_ = reloj_.despues(std::chrono::milliseconds(intervalo) - desde, this, [this] { escribir(); });
}

void RespuestaEnCurso::escribir()
{
    pendiente_.cancelar();
    ultimaEscritura_ = reloj_.monotono();
    sucio_ = false;
    hilo_.start([e = estado_, copias = copias_.values()] { e->escribir(copias); });
}

void RespuestaEnCurso::guardado()
{
    pendiente_.cancelar();
    // An answer still without words stays: the store holds it empty, and
    // only this file says, after a crash, that it was cut.
    for (auto c = copias_.begin(); c != copias_.end();)
        c = c->texto.isEmpty() ? std::next(c) : copias_.erase(c);
    sucio_ = false;
    hilo_.start([e = estado_, abiertas = copias_.values()] {
        // Only once the store holds what this file held: a failed write
        // leaves the file as it is.
        if (!EscritorAlmacen::esperarArchivo(e->archivoAlmacen))
            return;
        e->previas.clear();
        e->escribir(abiertas);
    });
}

void RespuestaEnCurso::terminada(const QUuid& mensaje)
{
    if (copias_.remove(mensaje) == 0)
        return;
    sucio_ = true;
    escribir();
}

QList<RespuestaEnCurso::Copia> RespuestaEnCurso::previas() const { return previas_.get(); }

void RespuestaEnCurso::esperar() { hilo_.waitForDone(); }

namespace {

// True when the conversation took the copy.
bool fusionarEn(Conversacion& c, const RespuestaEnCurso::Copia& copia)
{
    // An answer cut before its first word (its agent was still at work)
    // says only that it was cut, as an error: there are no words of its own.
    const bool vacia = copia.texto.isEmpty();
    const QString completa = vacia ? RespuestaEnCurso::nota()
                                   : copia.texto + QStringLiteral("\n\n") + RespuestaEnCurso::nota();
    const Mensaje::Rol rol = vacia ? Mensaje::Rol::error : Mensaje::Rol::agente;
    for (auto m = c.mensajes.rbegin(); m != c.mensajes.rend(); ++m) {
        if (m->id != copia.mensaje)
            continue;
        if (m->rol != Mensaje::Rol::agente)
            return false;
        if (vacia ? !m->texto.trimmed().isEmpty() : copia.texto.size() <= m->texto.size())
            return false;
        m->texto = completa;
        m->rol = rol;
        return true;
    }
    // Added to the conversation in memory only, then cut off.
    Mensaje m = Mensaje::nuevo(rol, completa, copia.fecha.isValid() ? copia.fecha : c.actualizada,
                               vacia ? std::nullopt : copia.agente);
    m.id = copia.mensaje;
    c.mensajes.append(std::move(m));
    return true;
}

}

int RespuestaEnCurso::fusionar(QList<Conversacion>& conversaciones, const QList<Copia>& copias)
{
    int cambiados = 0;
    for (const Copia& copia : copias) {
        const auto c = std::find_if(conversaciones.begin(), conversaciones.end(),
                                    [&](const Conversacion& x) { return x.id == copia.conversacion; });
        if (c != conversaciones.end())
            cambiados += fusionarEn(*c, copia) ? 1 : 0;
        else if (!copia.texto.isEmpty())
            Registro::anotar(QStringLiteral("Se descarta una respuesta a medias (%1 caracteres): su conversación %2 "
                                            "ya no está")
                                 .arg(copia.texto.size())
                                 .arg(textoUuid(copia.conversacion)));
    }
    return cambiados;
}

QByteArray RespuestaEnCurso::codificar(const QList<Copia>& copias)
{
    QJsonArray lista;
    for (const Copia& c : copias) {
        QJsonObject o{{QStringLiteral("conversacion"), textoUuid(c.conversacion)},
                      {QStringLiteral("mensaje"), textoUuid(c.mensaje)},
                      {QStringLiteral("texto"), c.texto}};
        if (c.fecha.isValid())
            o.insert(QStringLiteral("fecha"), Codificacion::segundosDesde2001(c.fecha));
        if (c.agente)
            o.insert(QStringLiteral("agente"), valorCrudo(*c.agente));
        lista.append(o);
    }
    return QJsonDocument(lista).toJson(QJsonDocument::Compact);
}

namespace {

RespuestaEnCurso::Copia copiaDesde(QByteArrayView bytes)
{
    if (!LectorJson::utf8Valido(bytes))
        throw LectorJson::Error(QStringLiteral("texto que no es UTF-8"));
    const QJsonDocument documento = QJsonDocument::fromJson(bytes.toByteArray());
    if (!documento.isObject())
        throw LectorJson::Error(QStringLiteral("no es un objeto"));
    const QJsonObject o = documento.object();
    const auto conversacion = Codificacion::uuidDesde(o.value(QLatin1String("conversacion")).toString());
    const auto mensaje = Codificacion::uuidDesde(o.value(QLatin1String("mensaje")).toString());
    const QJsonValue texto = o.value(QLatin1String("texto"));
    if (!conversacion || !mensaje)
        throw LectorJson::Error(QStringLiteral("identificador no válido"));
    if (!texto.isString())
        throw LectorJson::Error(QStringLiteral("sin texto"));
    // Absent from older files; a bad one only loses the message's date
    // or agent, never its words.
    const QJsonValue fecha = o.value(QLatin1String("fecha"));
    const auto leida = fecha.isDouble() ? Codificacion::fechaDesde2001(fecha.toDouble()) : std::nullopt;
    return RespuestaEnCurso::Copia{*conversacion, *mensaje, texto.toString(), leida.value_or(QDateTime()),
                                   agenteDesde(o.value(QLatin1String("agente")).toString())};
}

}

std::optional<RespuestaEnCurso::Lectura> RespuestaEnCurso::decodificar(const QByteArray& datos)
{
    // Entry by entry: a bad one is dropped alone, and the others kept.
    Lectura lectura;
    try {
        LectorJson lector(datos);
        lector.esperar('[');
        bool primero = true;
        for (qsizetype i = 0; lector.otro(']', primero); ++i) {
            const QByteArrayView bytes = lector.saltar();
            try {
                lectura.copias << copiaDesde(bytes);
            } catch (const LectorJson::Error& e) {
                lectura.descartadas << std::pair(i, QString::fromUtf8(e.what()));
            }
        }
        lector.terminar();
    } catch (const LectorJson::Error&) {
        return std::nullopt;
    }
    return lectura;
}
