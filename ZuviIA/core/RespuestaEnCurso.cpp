#include "core/RespuestaEnCurso.h"

#include "core/ArchivoLista.h"
#include "core/Codificacion.h"
#include "core/EscritorAlmacen.h"
#include "core/Registro.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

// The file's side, touched only by tasks of the one-thread pool, in order.
struct RespuestaEnCurso::Estado {
    QString archivo;
    QString archivoAlmacen;
    // Left by the last process: written back with every write until a save
    // of the store that holds them is on disk.
    QList<Copia> previas;
    bool fallando = false;

    void escribir(const QList<Copia>& copias)
    {
        const QList<Copia> todas = previas + copias;
        const auto error = todas.isEmpty() ? std::optional<QString>()
                                           : ArchivoLista::escribir(archivo, RespuestaEnCurso::codificar(todas));
        if (todas.isEmpty())
            QFile::remove(archivo);
        if (error && !fallando)
            Registro::anotar(QStringLiteral("No se pudo guardar %1: %2").arg(archivo, *error));
        fallando = error.has_value();
    }
};

namespace {

QString textoUuid(const QUuid& id) { return id.toString(QUuid::WithoutBraces).toUpper(); }

}

QString RespuestaEnCurso::nota() { return QStringLiteral("La respuesta quedó a medias (Zuvi IA se cerró)."); }

RespuestaEnCurso::RespuestaEnCurso(Reloj& reloj, const QString& archivoAlmacen, QObject* parent)
    : QObject(parent), reloj_(reloj), estado_(std::make_shared<Estado>())
{
    archivo_ = QFileInfo(archivoAlmacen).absolutePath() + QStringLiteral("/respuesta-en-curso.json");
    estado_->archivo = archivo_;
    estado_->archivoAlmacen = archivoAlmacen;
    hilo_.setMaxThreadCount(1);
    auto promesa = std::make_shared<std::promise<QList<Copia>>>();
    previas_ = promesa->get_future().share();
    hilo_.start([e = estado_, promesa] {
        QFile f(e->archivo);
        if (f.exists() && f.open(QIODevice::ReadOnly)) {
            if (const auto leidas = decodificar(f.readAll()))
                e->previas = *leidas;
            else
                Registro::anotar(QStringLiteral("Se descarta %1: no se pudo leer").arg(e->archivo));
        }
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
        for (Conversacion& c : conversaciones) {
            if (c.id != copia.conversacion)
                continue;
            cambiados += fusionarEn(c, copia) ? 1 : 0;
            break;
        }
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

std::optional<QList<RespuestaEnCurso::Copia>> RespuestaEnCurso::decodificar(const QByteArray& datos)
{
    const QJsonDocument documento = QJsonDocument::fromJson(datos);
    if (!documento.isArray())
        return std::nullopt;
    QList<Copia> copias;
    for (const QJsonValue& valor : documento.array()) {
        const QJsonObject o = valor.toObject();
        const QUuid conversacion = QUuid::fromString(o.value(QLatin1String("conversacion")).toString());
        const QUuid mensaje = QUuid::fromString(o.value(QLatin1String("mensaje")).toString());
        const QJsonValue texto = o.value(QLatin1String("texto"));
        if (conversacion.isNull() || mensaje.isNull() || !texto.isString())
            return std::nullopt;
        // Absent from older files; a bad one only loses the message's date
        // or agent, never its words.
        const QJsonValue fecha = o.value(QLatin1String("fecha"));
        const auto leida = fecha.isDouble() ? Codificacion::fechaDesde2001(fecha.toDouble()) : std::nullopt;
        copias << Copia{conversacion, mensaje, texto.toString(), leida.value_or(QDateTime()),
                        agenteDesde(o.value(QLatin1String("agente")).toString())};
    }
    return copias;
}
