#include "core/ArchivoLista.h"

#include "core/Registro.h"
#include "plataforma/Apartado.h"
#include "plataforma/ArchivoMapeado.h"
#include "plataforma/Escritura.h"
#include "plataforma/Ajustes.h"

#include <QFile>
#include <QFileInfo>

#include <exception>

namespace {

using ArchivoLista::Carga;

// The settings' failed writes go to the same log as the stores'.
const bool anotadorPuesto = (Ajustes::setAnotador(&Registro::anotar), true);

Carga apartar(const QString& archivo, const QDateTime& ahora, const QString& motivo, QString* apartado)
{
    const QString destino = ArchivoLista::nombreApartado(archivo, ahora);
    // rename never replaces an existing file.
    if (QFile::rename(archivo, destino)) {
        if (apartado)
            *apartado = destino;
        Registro::anotar(QStringLiteral("No se pudo leer %1 (%2); se apartó como %3 y se empieza vacío")
                             .arg(archivo, motivo, destino));
        return Carga::apartada;
    }
    Registro::anotar(QStringLiteral("No se pudo leer %1 (%2) ni apartarlo como %3; se empieza vacío y no se "
                                    "guardará encima")
                         .arg(archivo, motivo, destino));
    return Carga::atascada;
}

}

namespace ArchivoLista {

QString nombreApartado(const QString& archivo, const QDateTime& ahora) { return Apartado::nombre(archivo, ahora); }

Carga cargar(const QString& archivo, const QDateTime& ahora, const std::function<void(const QByteArray&)>& decodificar,
             QString* apartado)
{
    const QFileInfo info(archivo);
    if (!info.exists() && !info.isSymLink())
        return Carga::ausente;
    QFile f(archivo);
    if (!info.isFile())
        return apartar(archivo, ahora, QStringLiteral("no es un archivo"), apartado);
    if (!f.open(QIODevice::ReadOnly))
        return apartar(archivo, ahora, f.errorString(), apartado);
    // Mapped rather than read: a big file read in would first take as many
    // fresh pages, cleared by the kernel, and a copy. The decoders copy what
    // they keep.
    std::optional<QString> error;
    {
        const ArchivoMapeado mapa(f);
        try {
            decodificar(mapa.datos());
        } catch (const std::exception& e) {
            error = QString::fromUtf8(e.what());
        }
    }
    f.close();
    return error ? apartar(archivo, ahora, *error, apartado) : Carga::leida;
}

void anotarIlegibles(const QString& archivo, const QList<Codificacion::Ilegible>& ilegibles)
{
    for (const auto& x : ilegibles)
        Registro::anotar(QStringLiteral("Elemento %1 de %2 ilegible (%3): se conserva tal cual y se sigue con el resto")
                             .arg(QString::number(x.posicion + 1), archivo, x.motivo));
}

std::optional<QString> escribir(const QString& archivo, const QByteArray& datos)
{
    return Escritura::reemplazar(archivo, datos);
}

}
