#pragma once

#include <QString>

#include <stdexcept>

// The base of every exception of the application (the convention is told in
// core/Errores.h). It lives here so the system's layers can throw it too.
class ErrorZuvi : public std::runtime_error {
public:
    explicit ErrorZuvi(const QString& mensaje) : std::runtime_error(mensaje.toStdString()) {}
    QString mensaje() const { return QString::fromUtf8(what()); }
};
