#pragma once

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>

// Every object of a file written one JSON line at a time, in order; none
// while the file does not exist.
inline QList<QJsonObject> lineasJson(const QString& ruta)
{
    QList<QJsonObject> lista;
    QFile f(ruta);
    if (!f.open(QIODevice::ReadOnly))
        return lista;
    for (const QByteArray& linea : f.readAll().split('\n'))
        if (!linea.isEmpty())
            lista << QJsonDocument::fromJson(linea).object();
    return lista;
}
