#include "core/Codificacion.h"

#include "core/EnParalelo.h"
#include "core/EscritorJson.h"
#include "core/LecturaAlmacen.h"
#include "core/Texto.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include <exception>
#include <thread>
#include <vector>

namespace {

using Codificacion::ErrorDecodificacion;

constexpr qint64 epoca2001Ms = 978307200000;

[[noreturn]] void fallo(QLatin1StringView clave, const char* esperado)
{
    throw ErrorDecodificacion(QStringLiteral("la clave «%1» no es %2").arg(clave, QString::fromUtf8(esperado)));
}

// One lookup per key; a missing key and null both read as unset.
std::optional<QJsonValue> campo(const QJsonObject& o, QLatin1StringView clave)
{
    const auto it = o.constFind(clave);
    if (it == o.constEnd() || it->isNull())
        return std::nullopt;
    return it.value();
}

template <typename F>
auto requerido(const QJsonObject& o, QLatin1StringView clave, F leer)
{
    const auto v = campo(o, clave);
    if (!v)
        throw ErrorDecodificacion(QStringLiteral("falta la clave «%1»").arg(clave));
    return leer(*v, clave);
}

template <typename F>
auto opcional(const QJsonObject& o, QLatin1StringView clave, F leer)
    -> std::optional<decltype(leer(QJsonValue(), clave))>
{
    const auto v = campo(o, clave);
    if (!v)
        return std::nullopt;
    return leer(*v, clave);
}

QString texto(const QJsonValue& v, QLatin1StringView clave)
{
    if (!v.isString())
        fallo(clave, "un texto");
    return v.toString();
}

QDateTime fecha(const QJsonValue& v, QLatin1StringView clave)
{
    const auto f = v.isDouble() ? Codificacion::fechaDesde2001(v.toDouble()) : std::nullopt;
    if (!f)
        fallo(clave, "una fecha");
    return *f;
}

QUuid uuid(const QJsonValue& v, QLatin1StringView clave)
{
    const auto id = v.isString() ? Codificacion::uuidDesde(v.toString()) : std::nullopt;
    if (!id)
        fallo(clave, "un UUID");
    return *id;
}

qint64 entero(const QJsonValue& v, QLatin1StringView clave)
{
    // An integral value reads the same whatever the fallback.
    if (!v.isDouble() || v.toInteger(0) != v.toInteger(1))
        fallo(clave, "un entero");
    return v.toInteger();
}

QJsonObject objeto(const QJsonValue& v)
{
    if (!v.isObject())
        throw ErrorDecodificacion("un elemento no es un objeto");
    return v.toObject();
}

const QLatin1StringView kId("id");

// The keys this version does not know, to be written back as read.
QJsonObject otrasClaves(const QJsonObject& o, std::initializer_list<QLatin1StringView> conocidas)
{
    QJsonObject otras;
    if (o.size() <= qsizetype(conocidas.size())
        && std::all_of(conocidas.begin(), conocidas.end(), [&](auto c) { return o.contains(c); }))
        return otras;
    for (auto it = o.begin(); it != o.end(); ++it)
        if (std::find(conocidas.begin(), conocidas.end(), it.key()) == conocidas.end())
            otras.insert(it.key(), it.value());
    return otras;
}

Perfil perfilDesde(const QJsonObject& o)
{
    Perfil p;
    p.id = requerido(o, kId, uuid);
    p.nombre = requerido(o, QLatin1StringView("nombre"), texto);
    p.creado = requerido(o, QLatin1StringView("creado"), fecha);
    p.ultimaVisita = requerido(o, QLatin1StringView("ultimaVisita"), fecha);
    p.visitas = requerido(o, QLatin1StringView("visitas"), entero);
    p.otras = otrasClaves(o, {kId, QLatin1StringView("nombre"), QLatin1StringView("creado"),
                              QLatin1StringView("ultimaVisita"), QLatin1StringView("visitas")});
    return p;
}

void escribir(EscritorJson& e, const Mensaje& m)
{
    e.separar();
    e.abrirObjeto();
    e.campo("id", m.id);
    e.campo("rol", valorCrudo(m.rol));
    e.campo("texto", m.texto);
    e.campo("fecha", m.fecha);
    if (m.agente)
        e.campo("agente", valorCrudo(*m.agente));
    e.campo("autor", m.autor);
    e.otras(m.otras);
    e.cerrarObjeto();
}

void escribir(EscritorJson& e, const QList<Mensaje>& mensajes)
{
    e.separar();
    e.abrirLista();
    for (const Mensaje& m : mensajes)
        escribir(e, m);
    e.cerrarLista();
}

void escribir(EscritorJson& e, const Conversacion& c)
{
    e.separar();
    e.abrirObjeto();
    e.campo("id", c.id);
    e.campo("titulo", c.titulo);
    e.clave("mensajes");
    // Messages still held as the file's bytes are written as they are.
    if (const QByteArray json = c.mensajes.json(); !json.isEmpty())
        e.crudo(json);
    else
        escribir(e, c.mensajes.lista());
    e.campo("creada", c.creada);
    e.campo("actualizada", c.actualizada);
    e.campo("sesionClaude", c.sesionClaude);
    e.campo("perfilID", c.perfilID);
    e.campo("carpeta", c.carpeta);
    e.campo("esReunion", c.esReunion);
    e.campo("asistentes", c.asistentes);
    e.otras(c.otras);
    e.cerrarObjeto();
}

void escribir(EscritorJson& e, const Perfil& p)
{
    e.separar();
    e.abrirObjeto();
    e.campo("id", p.id);
    e.campo("nombre", p.nombre);
    e.campo("creado", p.creado);
    e.campo("ultimaVisita", p.ultimaVisita);
    e.campo("visitas", p.visitas);
    e.otras(p.otras);
    e.cerrarObjeto();
}

QJsonArray lista(const QByteArray& datos)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(datos, &error);
    if (error.error != QJsonParseError::NoError)
        throw ErrorDecodificacion(QStringLiteral("JSON no válido: %1 en el byte %2")
                                      .arg(Texto::errorEnEspanol(error.error))
                                      .arg(error.offset));
    if (!doc.isArray())
        throw ErrorDecodificacion("el archivo no es una lista");
    return doc.array();
}

// Each element on its own: one that does not decode is kept as it was read,
// with its place in the file, and the others load.
template <typename T, typename F>
Codificacion::Lectura<T> decodificarLista(const QByteArray& datos, F desde)
{
    const QJsonArray arreglo = lista(datos);
    std::vector<std::optional<T>> leidos(static_cast<size_t>(arreglo.size()));
    std::vector<QString> motivos(static_cast<size_t>(arreglo.size()));
    EnParalelo::paraCada(arreglo.size(), [&](qsizetype i) {
        try {
            leidos[static_cast<size_t>(i)] = desde(objeto(arreglo.at(i)));
        } catch (const ErrorDecodificacion& e) {
            motivos[static_cast<size_t>(i)] = QString::fromUtf8(e.what());
        }
    });
    Codificacion::Lectura<T> resultado;
    resultado.elementos.reserve(arreglo.size());
    for (qsizetype i = 0; i < arreglo.size(); ++i) {
        if (auto& leido = leidos[static_cast<size_t>(i)])
            resultado.elementos << std::move(*leido);
        else
            resultado.ilegibles << Codificacion::Ilegible{i, arreglo.at(i), motivos[static_cast<size_t>(i)]};
    }
    return resultado;
}

template <typename T>
QByteArray codificarUno(const T& elemento)
{
    EscritorJson e;
    escribir(e, elemento);
    return std::move(e.datos);
}

template <typename T>
QByteArray codificarLista(const QList<T>& elementos, const QList<Codificacion::Ilegible>& ilegibles)
{
    std::vector<QByteArray> partes;
    partes.reserve(static_cast<size_t>(elementos.size()));
    for (const T& x : elementos)
        partes.push_back(codificarUno(x));
    return Codificacion::unir(std::move(partes), ilegibles);
}

}

namespace Codificacion {

double segundosDesde2001(const QDateTime& fecha)
{
    return static_cast<double>(fecha.toMSecsSinceEpoch() - epoca2001Ms) / 1000.0;
}

std::optional<QDateTime> fechaDesde2001(double segundos)
{
    // Past a 64-bit millisecond count there is no such date: never wrap it
    // into another one.
    const double ms = std::round(segundos * 1000.0) + double(epoca2001Ms);
    if (!std::isfinite(ms) || ms >= 0x1p63 || ms < -0x1p63)
        return std::nullopt;
    const QDateTime f = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(ms), Qt::UTC);
    if (!f.isValid() || f.toMSecsSinceEpoch() != static_cast<qint64>(ms))
        return std::nullopt;
    return f;
}

QString textoUuid(const QUuid& id) { return id.toString(QUuid::WithoutBraces).toUpper(); }

std::optional<QUuid> uuidDesde(const QString& texto)
{
    if (texto.size() != 36)
        return std::nullopt;
    for (int i = 0; i < 36; ++i) {
        const QChar c = texto.at(i);
        const bool guion = i == 8 || i == 13 || i == 18 || i == 23;
        const bool hex = (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
        if (guion ? c != u'-' : !hex)
            return std::nullopt;
    }
    return QUuid::fromString(texto);
}

QByteArray codificar(const Conversacion& conversacion) { return codificarUno(conversacion); }

// Unreadable elements go back to their places in the file; past the end of
// a list that has shrunk, they go last, in their order.
QByteArray unir(std::vector<QByteArray> partes, const QList<Ilegible>& ilegibles)
{
    for (const Ilegible& x : ilegibles) {
        EscritorJson e;
        e.valor(x.valor);
        const auto donde = std::min<size_t>(static_cast<size_t>(std::max<qsizetype>(x.posicion, 0)), partes.size());
        partes.insert(partes.begin() + static_cast<std::ptrdiff_t>(donde), std::move(e.datos));
    }
    qsizetype total = 2 + qsizetype(partes.size());
    for (const QByteArray& p : partes)
        total += p.size();
    QByteArray datos;
    datos.reserve(total);
    datos += '[';
    for (size_t i = 0; i < partes.size(); ++i) {
        if (i > 0)
            datos += ',';
        datos += partes[i];
    }
    datos += ']';
    return datos;
}

QByteArray codificar(const QList<Conversacion>& conversaciones, const QList<Ilegible>& ilegibles)
{
    return codificarLista(conversaciones, ilegibles);
}

QByteArray codificar(const QList<Perfil>& perfiles, const QList<Ilegible>& ilegibles)
{
    return codificarLista(perfiles, ilegibles);
}

Lectura<Conversacion> decodificarConversaciones(const QByteArray& datos)
{
    return LecturaAlmacen::conversaciones(datos);
}

QByteArray codificar(const QList<Mensaje>& mensajes)
{
    EscritorJson e;
    escribir(e, mensajes);
    return std::move(e.datos);
}

QList<Mensaje> decodificarMensajes(QByteArrayView json) { return LecturaAlmacen::mensajes(json); }

Lectura<Perfil> decodificarPerfiles(const QByteArray& datos) { return decodificarLista<Perfil>(datos, perfilDesde); }

}
