#pragma once

#include <QDir>
#include <QString>
#include <QTemporaryDir>

// Where a test saves its screenshots: the folder ZUVI_CAPTURAS names, to
// look at them, else a temporary folder of this run, gone at its end.
namespace Capturas {

inline QString ruta(const QString& nombre)
{
    const QString pedida = qEnvironmentVariable("ZUVI_CAPTURAS");
    if (!pedida.isEmpty()) {
        QDir().mkpath(pedida);
        return QDir(pedida).filePath(nombre);
    }
    static QTemporaryDir propia;
    return QDir(propia.path()).filePath(nombre);
}

}
