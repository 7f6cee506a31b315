#include "core/LectorJson.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>

namespace {

// Qt's own limit: deeper documents are refused.
constexpr int profundidadMaxima = 1024;

// Bytes that end the plain run of a string: the quote, the backslash and
// the control characters.
constexpr std::array<bool, 256> especiales = [] {
    std::array<bool, 256> t{};
    for (int c = 0; c < 0x20; ++c)
        t[size_t(c)] = true;
    t['"'] = true;
    t['\\'] = true;
    return t;
}();

// Whether any of eight bytes is special: below a space, a quote or a
// backslash (a rare false positive only costs a byte-wise look).
bool hayEspecial(quint64 v)
{
    constexpr quint64 unos = 0x0101010101010101ULL;
    constexpr quint64 altos = 0x8080808080808080ULL;
    auto cero = [](quint64 x) { return (x - unos) & ~x & altos; };
    return ((v - unos * 0x20) & ~v & altos) | cero(v ^ (unos * '"')) | cero(v ^ (unos * '\\'));
}

bool espacio(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

int hex(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

}

LectorJson::LectorJson(QByteArrayView datos)
    : inicio_(datos.data()), p_(datos.data()), fin_(datos.data() + datos.size())
{
    // A byte order mark, as Qt allows.
    if (fin_ - p_ >= 3 && std::memcmp(p_, "\xEF\xBB\xBF", 3) == 0)
        p_ += 3;
}

bool LectorJson::utf8Valido(QByteArrayView datos)
{
    const auto* p = reinterpret_cast<const unsigned char*>(datos.data());
    const auto* fin = p + datos.size();
    while (p < fin) {
        // Eight plain ASCII bytes at a time: most of a store is text.
        if (fin - p >= 8) {
            quint64 ocho;
            std::memcpy(&ocho, p, 8);
            if ((ocho & 0x8080808080808080ULL) == 0) {
                p += 8;
                continue;
            }
        }
        const unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        int resto;
        unsigned minimo;
        unsigned cp;
        if ((c & 0xE0) == 0xC0) {
            resto = 1, minimo = 0x80, cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            resto = 2, minimo = 0x800, cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            resto = 3, minimo = 0x10000, cp = c & 0x07;
        } else {
            return false;
        }
        if (fin - p <= resto)
            return false;
        for (int i = 1; i <= resto; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (p[i] & 0x3F);
        }
        if (cp < minimo || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        p += resto + 1;
    }
    return true;
}

void LectorJson::fallar(const char* que) const
{
    throw Error(QStringLiteral("JSON no válido: %1 en el byte %2").arg(QString::fromUtf8(que)).arg(p_ - inicio_));
}

void LectorJson::espacios()
{
    while (p_ < fin_ && espacio(*p_)) {
        ++p_;
        espaciosVistos_ = true;
    }
}

char LectorJson::mirar()
{
    espacios();
    return p_ < fin_ ? *p_ : '\0';
}

void LectorJson::esperar(char c)
{
    if (mirar() != c)
        fallar(c == ':' ? "falta «:»" : "falta un signo");
    ++p_;
}

bool LectorJson::otro(char cierre, bool& primero)
{
    const char c = mirar();
    if (c == cierre) {
        if (!primero && p_[-1] == ',')
            fallar("coma de más");
        ++p_;
        return false;
    }
    if (!primero) {
        if (c != ',')
            fallar("falta una coma");
        ++p_;
        mirar();
    }
    primero = false;
    return true;
}

void LectorJson::terminar()
{
    if (mirar() != '\0')
        fallar("sobra contenido al final");
}

void LectorJson::saltarTexto()
{
    if (p_ >= fin_ || *p_ != '"')
        fallar("se esperaba un texto");
    ++p_;
    for (;;) {
        // Eight bytes at a time through plain text, then byte by byte.
        for (;;) {
            while (fin_ - p_ >= 8) {
                quint64 ocho;
                std::memcpy(&ocho, p_, 8);
                if (hayEspecial(ocho))
                    break;
                p_ += 8;
            }
            const char* tope = std::min(fin_, p_ + 8);
            while (p_ < tope && !especiales[static_cast<unsigned char>(*p_)])
                ++p_;
            if (p_ < tope || p_ >= fin_)
                break;
        }
        if (p_ >= fin_)
            fallar("texto sin cerrar");
        const char c = *p_;
        if (c == '"') {
            ++p_;
            return;
        }
        if (c != '\\')
            fallar("carácter de control en un texto");
        if (fin_ - p_ < 2)
            fallar("texto sin cerrar");
        switch (p_[1]) {
        case '/':
            escapesRaros_ = true;
            [[fallthrough]];
        case '"':
        case '\\':
        case 'b':
        case 'f':
        case 'n':
        case 'r':
        case 't':
            p_ += 2;
            break;
        case 'u': {
            if (fin_ - p_ < 6 || hex(p_[2]) < 0 || hex(p_[3]) < 0 || hex(p_[4]) < 0 || hex(p_[5]) < 0)
                fallar("escape \\u no válido");
            const int v = (hex(p_[2]) << 12) | (hex(p_[3]) << 8) | (hex(p_[4]) << 4) | hex(p_[5]);
            const bool corto = v == '\b' || v == '\f' || v == '\n' || v == '\r' || v == '\t';
            if (v >= 0x20 || corto || std::memchr("ABCDEF", p_[4], 6) || std::memchr("ABCDEF", p_[5], 6))
                escapesRaros_ = true;
            p_ += 6;
            break;
        }
        default:
            fallar("escape no válido");
        }
    }
}

QByteArrayView LectorJson::textoCrudo(bool& escapado)
{
    mirar();
    const char* desde = p_ + 1;
    saltarTexto();
    const QByteArrayView crudo(desde, p_ - 1 - desde);
    escapado = std::memchr(crudo.data(), '\\', size_t(crudo.size())) != nullptr;
    return crudo;
}

QString LectorJson::texto()
{
    bool escapado = false;
    const QByteArrayView crudo = textoCrudo(escapado);
    return escapado ? desescapar(crudo) : QString::fromUtf8(crudo);
}

QString LectorJson::desescapar(QByteArrayView crudo)
{
    QString s;
    s.reserve(crudo.size());
    const char* p = crudo.data();
    const char* fin = p + crudo.size();
    while (p < fin) {
        const char* barra = static_cast<const char*>(std::memchr(p, '\\', size_t(fin - p)));
        const char* hasta = barra ? barra : fin;
        s += QString::fromUtf8(p, hasta - p);
        if (!barra)
            break;
        // Checked by saltarTexto: every escape is whole and known.
        const char c = barra[1];
        p = barra + 2;
        switch (c) {
        case 'b':
            s += u'\b';
            break;
        case 'f':
            s += u'\f';
            break;
        case 'n':
            s += u'\n';
            break;
        case 'r':
            s += u'\r';
            break;
        case 't':
            s += u'\t';
            break;
        case 'u':
            // UTF-16 units as written, as Qt reads them.
            s += QChar(char16_t((hex(p[0]) << 12) | (hex(p[1]) << 8) | (hex(p[2]) << 4) | hex(p[3])));
            p += 4;
            break;
        default:
            s += QLatin1Char(c);
            break;
        }
    }
    return s;
}

void LectorJson::saltarNumero()
{
    const char* p = p_;
    if (p < fin_ && *p == '-')
        ++p;
    auto digitos = [&] {
        const char* d = p;
        while (p < fin_ && *p >= '0' && *p <= '9')
            ++p;
        return p - d;
    };
    if (p < fin_ && *p == '0')
        ++p;
    else if (digitos() == 0)
        fallar("número no válido");
    if (p < fin_ && *p == '.') {
        ++p;
        if (digitos() == 0)
            fallar("número no válido");
    }
    if (p < fin_ && (*p == 'e' || *p == 'E')) {
        ++p;
        if (p < fin_ && (*p == '+' || *p == '-'))
            ++p;
        if (digitos() == 0)
            fallar("número no válido");
    }
    p_ = p;
}

double LectorJson::numero()
{
    mirar();
    const char* desde = p_;
    saltarNumero();
    double v = 0;
    const auto r = std::from_chars(desde, p_, v);
    // Out of range: as Qt, an infinity, which no date accepts.
    if (r.ec == std::errc::result_out_of_range)
        return desde[0] == '-' ? -HUGE_VAL : HUGE_VAL;
    return v;
}

void LectorJson::palabra(const char* w, qsizetype n)
{
    if (fin_ - p_ < n || std::memcmp(p_, w, size_t(n)) != 0)
        fallar("valor desconocido");
    p_ += n;
}

bool LectorJson::booleano()
{
    if (mirar() == 't') {
        palabra("true", 4);
        return true;
    }
    palabra("false", 5);
    return false;
}

bool LectorJson::nulo()
{
    if (mirar() != 'n')
        return false;
    palabra("null", 4);
    return true;
}

void LectorJson::saltarValor(int profundidad)
{
    if (profundidad > profundidadMaxima)
        fallar("demasiado anidado");
    switch (mirar()) {
    case '"':
        saltarTexto();
        return;
    case '{': {
        ++p_;
        bool primero = true;
        while (otro('}', primero)) {
            saltarTexto();
            esperar(':');
            saltarValor(profundidad + 1);
        }
        return;
    }
    case '[': {
        ++p_;
        bool primero = true;
        while (otro(']', primero))
            saltarValor(profundidad + 1);
        return;
    }
    case 't':
    case 'f':
        booleano();
        return;
    case 'n':
        palabra("null", 4);
        return;
    default:
        saltarNumero();
    }
}

QByteArrayView LectorJson::saltar()
{
    mirar();
    const char* desde = p_;
    saltarValor(0);
    return QByteArrayView(desde, p_ - desde);
}
