#pragma once

#include "plataforma/ErrorZuvi.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <stdexcept>
#include <utility>

// A strict JSON reader over bytes in memory, for the store files: it checks
// the syntax as it goes and hands out strings, numbers and the raw span of
// any value, so a caller builds Qt values only for what it keeps. Errors
// throw LectorJson::Error with a Spanish message.
class LectorJson {
public:
    class Error : public ErrorZuvi {
    public:
        using ErrorZuvi::ErrorZuvi;
    };

    // The bytes must outlive the reader.
    explicit LectorJson(QByteArrayView datos);

    // Whether the whole of `datos` is well-formed UTF-8.
    static bool utf8Valido(QByteArrayView datos);

    // The next character past white space, without taking it; 0 at the end.
    char mirar();
    void esperar(char c);
    // Inside a list or an object: true when another element follows (its
    // comma taken), false when `cierre` ends it (taken too).
    bool otro(char cierre, bool& primero);
    // Past the end of the value: only white space may remain.
    void terminar();

    // A string value, unescaped.
    QString texto();
    // A string's bytes between its quotes; `escapado` tells whether they
    // hold escapes (and need texto() to be read).
    QByteArrayView textoCrudo(bool& escapado);
    double numero();
    bool booleano();
    // Takes a null and returns true, or leaves anything else.
    bool nulo();
    // Skips one value of any kind, checking it, and returns its bytes.
    QByteArrayView saltar();

    qsizetype posicion() const { return p_ - inicio_; }
    // Whether white space lay between tokens since the last call.
    bool tomarEspacios() { return std::exchange(espaciosVistos_, false); }
    // Whether a string since the last call held an escape other than the
    // ones the store writes (\" \\ \b \f \n \r \t, \u00xx below a space).
    bool tomarEscapesRaros() { return std::exchange(escapesRaros_, false); }
    // The bytes from `desde` (a posicion()) to here.
    QByteArrayView desde(qsizetype desde) const { return QByteArrayView(inicio_ + desde, p_ - inicio_ - desde); }
    [[noreturn]] void fallar(const char* que) const;

    // The unescaped text of a string's inner bytes.
    static QString desescapar(QByteArrayView crudo);

private:
    void espacios();
    void saltarTexto();
    void saltarNumero();
    void saltarValor(int profundidad);
    void palabra(const char* p, qsizetype n);

    const char* inicio_;
    const char* p_;
    const char* fin_;
    bool espaciosVistos_ = false;
    bool escapesRaros_ = false;
};
