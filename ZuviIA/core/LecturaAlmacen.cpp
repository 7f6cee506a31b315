#include "core/LecturaAlmacen.h"

#include "core/EnParalelo.h"
#include "core/LectorJson.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>

#include <algorithm>
#include <exception>
#include <thread>
#include <vector>

namespace {

using Codificacion::ErrorDecodificacion;

[[noreturn]] void fallo(const char* clave, const char* esperado)
{
    throw ErrorDecodificacion(
        QStringLiteral("la clave «%1» no es %2").arg(QLatin1StringView(clave), QString::fromUtf8(esperado)));
}

[[noreturn]] void falta(const char* clave)
{
    throw ErrorDecodificacion(QStringLiteral("falta la clave «%1»").arg(QLatin1StringView(clave)));
}

void objeto(LectorJson& l)
{
    if (l.mirar() != '{')
        throw ErrorDecodificacion("un elemento no es un objeto");
    l.esperar('{');
}

// A key's bytes; an escaped one is unescaped into `propia`.
QByteArrayView clave(LectorJson& l, QByteArray& propia)
{
    bool escapado = false;
    const QByteArrayView v = l.textoCrudo(escapado);
    if (!escapado)
        return v;
    propia = LectorJson::desescapar(v).toUtf8();
    return propia;
}

// A value kept as it was read, for a key or an element this version does
// not know: rare, so Qt builds it.
QJsonValue valorDe(QByteArrayView crudo)
{
    QByteArray lista;
    lista.reserve(crudo.size() + 2);
    lista += '[';
    lista += crudo;
    lista += ']';
    return QJsonDocument::fromJson(lista).array().first();
}

QString texto(LectorJson& l, const char* k)
{
    if (l.mirar() != '"')
        fallo(k, "un texto");
    return l.texto();
}

QByteArray textoCrudo(LectorJson& l, const char* k)
{
    if (l.mirar() != '"')
        fallo(k, "un texto");
    bool escapado = false;
    const QByteArrayView v = l.textoCrudo(escapado);
    return escapado ? LectorJson::desescapar(v).toUtf8() : v.toByteArray();
}

// `escrita` tells whether the number is written as the store writes it.
QDateTime fecha(LectorJson& l, const char* k, bool* escrita = nullptr)
{
    const char c = l.mirar();
    if (c != '-' && (c < '0' || c > '9'))
        fallo(k, "una fecha");
    const qsizetype desde = l.posicion();
    const double segundos = l.numero();
    const auto f = Codificacion::fechaDesde2001(segundos);
    if (!f)
        fallo(k, "una fecha");
    if (escrita)
        *escrita = l.desde(desde) == QByteArray::number(segundos, 'g', QLocale::FloatingPointShortest);
    return *f;
}

// As Codificacion::uuidDesde, on the bytes of a text without escapes.
bool formaUuid(QByteArrayView v)
{
    if (v.size() != 36)
        return false;
    for (qsizetype i = 0; i < 36; ++i) {
        const char c = v[i];
        const bool guion = i == 8 || i == 13 || i == 18 || i == 23;
        const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (guion ? c != '-' : !hex)
            return false;
    }
    return true;
}

// Checked always; built only when `id` is given. Every message has one,
// so checking must not cost a string.
void uuid(LectorJson& l, const char* k, QUuid* id)
{
    if (l.mirar() != '"')
        fallo(k, "un UUID");
    bool escapado = false;
    const QByteArrayView v = l.textoCrudo(escapado);
    if (!escapado && formaUuid(v)) {
        if (id)
            *id = QUuid::fromString(QLatin1StringView(v));
        return;
    }
    const auto leido = Codificacion::uuidDesde(escapado ? LectorJson::desescapar(v) : QString::fromLatin1(v));
    if (!leido)
        fallo(k, "un UUID");
    if (id)
        *id = *leido;
}

QUuid uuid(LectorJson& l, const char* k)
{
    QUuid id;
    uuid(l, k, &id);
    return id;
}

bool booleano(LectorJson& l, const char* k)
{
    const char c = l.mirar();
    if (c != 't' && c != 'f')
        fallo(k, "verdadero o falso");
    return l.booleano();
}

QStringList textos(LectorJson& l, const char* k)
{
    if (l.mirar() != '[')
        fallo(k, "una lista");
    l.esperar('[');
    QStringList lista;
    bool primero = true;
    while (l.otro(']', primero))
        lista << texto(l, k);
    return lista;
}

// The newest agent answer seen while checking a list of messages.
struct Respuesta {
    bool hay = false;
    QByteArrayView crudo;
    bool escapado = false;
};

// Checks one message and, when `m` is given, fills it. `canonico` turns
// false when the message is not written as the store writes it (key order,
// nulls, numbers, escapes, keys of a newer version).
void mensaje(LectorJson& l, Mensaje* m, Respuesta* r, bool* canonico = nullptr)
{
    objeto(l);
    int orden = -1;
    auto paso = [&](int n) {
        if (canonico && n <= orden)
            *canonico = false;
        orden = n;
    };
    auto nulo = [&] {
        if (!l.nulo())
            return false;
        if (canonico)
            *canonico = false;
        return true;
    };
    bool id = false, rol = false, texto_ = false, fecha_ = false;
    Mensaje::Rol elRol = Mensaje::Rol::usuario;
    QByteArrayView crudo;
    bool escapado = false;
    QByteArray propia;
    bool primero = true;
    while (l.otro('}', primero)) {
        const QByteArrayView k = clave(l, propia);
        l.esperar(':');
        if (k == "id") {
            paso(0);
            if ((id = !nulo()))
                uuid(l, "id", m ? &m->id : nullptr);
        } else if (k == "rol") {
            paso(1);
            if ((rol = !nulo())) {
                const auto r2 = rolDesde(QString::fromUtf8(textoCrudo(l, "rol")));
                if (!r2)
                    fallo("rol", "un rol conocido");
                elRol = *r2;
            }
        } else if (k == "texto") {
            paso(2);
            if ((texto_ = !nulo())) {
                if (l.mirar() != '"')
                    fallo("texto", "un texto");
                crudo = l.textoCrudo(escapado);
            }
        } else if (k == "fecha") {
            paso(3);
            if ((fecha_ = !nulo())) {
                bool escrita = true;
                const QDateTime f = fecha(l, "fecha", &escrita);
                if (canonico && !escrita)
                    *canonico = false;
                if (m)
                    m->fecha = f;
            }
        } else if (k == "agente") {
            paso(4);
            std::optional<AgenteCLI> a;
            if (!nulo()) {
                a = agenteDesde(QString::fromUtf8(textoCrudo(l, "agente")));
                if (!a)
                    fallo("agente", "un agente conocido");
            }
            if (m)
                m->agente = a;
        } else if (k == "autor") {
            paso(5);
            std::optional<QString> a;
            if (!nulo())
                a = texto(l, "autor");
            if (m)
                m->autor = a;
        } else {
            paso(6);
            if (canonico)
                *canonico = false;
            const QByteArrayView v = l.saltar();
            if (m)
                m->otras.insert(QString::fromUtf8(k), valorDe(v));
        }
    }
    if (!id)
        falta("id");
    if (!rol)
        falta("rol");
    if (!texto_)
        falta("texto");
    if (!fecha_)
        falta("fecha");
    if (m) {
        m->rol = elRol;
        m->texto = escapado ? LectorJson::desescapar(crudo) : QString::fromUtf8(crudo);
    }
    if (r && elRol == Mensaje::Rol::agente)
        *r = Respuesta{true, crudo, escapado};
}

std::optional<QString> resumen(const Respuesta& r)
{
    if (!r.hay)
        return std::nullopt;
    // Enough bytes for the characters kept, without decoding a long answer.
    const qsizetype bytes = Mensajes::largoResumen * 4;
    QString t = r.escapado || r.crudo.size() <= bytes
                    ? (r.escapado ? LectorJson::desescapar(r.crudo) : QString::fromUtf8(r.crudo))
                    : QString::fromUtf8(r.crudo.first(bytes));
    t.truncate(Mensajes::largoResumen);
    return t;
}

// The list checked whole and kept as bytes. A list not written as the
// store writes it (another writer, white space) is decoded now, so that a
// save writes it as the store would.
Mensajes mensajes(LectorJson& l)
{
    if (l.mirar() != '[')
        fallo("mensajes", "una lista");
    const qsizetype desde = l.posicion();
    l.tomarEspacios();
    l.tomarEscapesRaros();
    l.esperar('[');
    qsizetype cuantos = 0;
    Respuesta r;
    bool canonico = true;
    bool primero = true;
    while (l.otro(']', primero)) {
        mensaje(l, nullptr, &r, &canonico);
        ++cuantos;
    }
    const QByteArrayView json = l.desde(desde);
    const bool espacios = l.tomarEspacios();
    if (l.tomarEscapesRaros() || espacios || !canonico)
        return Mensajes(LecturaAlmacen::mensajes(json));
    return Mensajes::codificados(json.toByteArray(), cuantos, resumen(r));
}

Conversacion conversacion(QByteArrayView elemento)
{
    LectorJson l(elemento);
    objeto(l);
    Conversacion c;
    bool id = false, titulo = false, lista = false, creada = false, actualizada = false;
    QByteArray propia;
    bool primero = true;
    while (l.otro('}', primero)) {
        const QByteArrayView k = clave(l, propia);
        l.esperar(':');
        if (k == "id") {
            if ((id = !l.nulo()))
                c.id = uuid(l, "id");
        } else if (k == "titulo") {
            if ((titulo = !l.nulo()))
                c.titulo = texto(l, "titulo");
        } else if (k == "mensajes") {
            if ((lista = !l.nulo()))
                c.mensajes = mensajes(l);
        } else if (k == "creada") {
            if ((creada = !l.nulo()))
                c.creada = fecha(l, "creada");
        } else if (k == "actualizada") {
            if ((actualizada = !l.nulo()))
                c.actualizada = fecha(l, "actualizada");
        } else if (k == "sesionClaude") {
            c.sesionClaude = l.nulo() ? std::nullopt : std::optional(texto(l, "sesionClaude"));
        } else if (k == "perfilID") {
            c.perfilID = l.nulo() ? std::nullopt : std::optional(uuid(l, "perfilID"));
        } else if (k == "carpeta") {
            c.carpeta = l.nulo() ? std::nullopt : std::optional(texto(l, "carpeta"));
        } else if (k == "esReunion") {
            c.esReunion = l.nulo() ? std::nullopt : std::optional(booleano(l, "esReunion"));
        } else if (k == "asistentes") {
            c.asistentes = l.nulo() ? std::nullopt : std::optional(textos(l, "asistentes"));
        } else {
            c.otras.insert(QString::fromUtf8(k), valorDe(l.saltar()));
        }
    }
    if (!id)
        falta("id");
    if (!titulo)
        falta("titulo");
    if (!lista)
        falta("mensajes");
    if (!creada)
        falta("creada");
    if (!actualizada)
        falta("actualizada");
    return c;
}

// The list's elements, its syntax checked whole.
std::vector<QByteArrayView> recorrer(const QByteArray& datos)
{
    std::vector<QByteArrayView> lista;
    try {
        LectorJson l(datos);
        if (l.mirar() != '[') {
            l.saltar();
            l.terminar();
            throw ErrorDecodificacion("el archivo no es una lista");
        }
        l.esperar('[');
        bool primero = true;
        while (l.otro(']', primero))
            lista.push_back(l.saltar());
        l.terminar();
    } catch (const LectorJson::Error& e) {
        throw ErrorDecodificacion(e.what());
    }
    return lista;
}

// UTF-8 checked in pieces on a few threads. A piece starts on a byte that
// starts a character, so no valid character is cut in two.
bool utf8Valido(QByteArrayView datos)
{
    constexpr qsizetype pieza = 64 * 1024;
    std::vector<qsizetype> cortes{0};
    for (qsizetype c = pieza; c < datos.size(); c += pieza) {
        qsizetype k = c;
        for (int paso = 0; paso < 3 && k < datos.size() && (quint8(datos[k]) & 0xC0) == 0x80; ++paso)
            ++k;
        if (k > cortes.back())
            cortes.push_back(k);
    }
    cortes.push_back(datos.size());
    std::vector<char> validas(cortes.size() - 1, 0);
    EnParalelo::paraCada(qsizetype(validas.size()), [&](qsizetype i) {
        const auto u = size_t(i);
        validas[u] = LectorJson::utf8Valido(datos.sliced(cortes[u], cortes[u + 1] - cortes[u]));
    });
    return std::all_of(validas.cbegin(), validas.cend(), [](char v) { return v != 0; });
}

// The elements of the file's list, its syntax checked whole first: one
// fault anywhere makes the file unreadable. Bad UTF-8 is told first, as
// Qt's reader would; the syntax is walked meanwhile.
std::vector<QByteArrayView> elementos(const QByteArray& datos)
{
    bool utf8 = false;
    std::thread comprobacion([&] { utf8 = utf8Valido(datos); });
    std::exception_ptr error;
    std::vector<QByteArrayView> lista;
    try {
        lista = recorrer(datos);
    } catch (...) {
        error = std::current_exception();
    }
    comprobacion.join();
    if (!utf8)
        throw ErrorDecodificacion("JSON no válido: UTF-8 mal formado");
    if (error)
        std::rethrow_exception(error);
    return lista;
}

}

namespace LecturaAlmacen {

Codificacion::Lectura<Conversacion> conversaciones(const QByteArray& datos)
{
    const std::vector<QByteArrayView> partes = elementos(datos);
    const qsizetype n = qsizetype(partes.size());
    std::vector<std::optional<Conversacion>> leidas(partes.size());
    std::vector<QString> motivos(partes.size());
    EnParalelo::paraCada(n, [&](qsizetype i) {
        const auto u = static_cast<size_t>(i);
        try {
            leidas[u] = conversacion(partes[u]);
        } catch (const std::exception& e) {
            motivos[u] = QString::fromUtf8(e.what());
        }
    });
    Codificacion::Lectura<Conversacion> resultado;
    resultado.elementos.reserve(n);
    for (qsizetype i = 0; i < n; ++i) {
        const auto u = static_cast<size_t>(i);
        if (leidas[u])
            resultado.elementos << std::move(*leidas[u]);
        else
            resultado.ilegibles << Codificacion::Ilegible{i, valorDe(partes[u]), motivos[u]};
    }
    return resultado;
}

QList<Mensaje> mensajes(QByteArrayView json)
{
    QList<Mensaje> lista;
    try {
        LectorJson l(json);
        if (l.mirar() != '[')
            fallo("mensajes", "una lista");
        l.esperar('[');
        bool primero = true;
        while (l.otro(']', primero)) {
            Mensaje m;
            mensaje(l, &m, nullptr);
            lista << std::move(m);
        }
        l.terminar();
    } catch (const LectorJson::Error& e) {
        throw ErrorDecodificacion(e.what());
    }
    return lista;
}

}
