#include "app/RegistroEscritorio.h"

#include "plataforma/Carpetas.h"
#include "plataforma/EntradaEscritorio.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>

#include <cstdio>

namespace RegistroEscritorio {

namespace {

const QString grupo = QStringLiteral("[Default Applications]");

bool escribir(const QString& ruta, const QString& contenido)
{
    const auto error = EntradaEscritorio::escribirArchivo(ruta, contenido.toUtf8());
    if (error)
        std::fprintf(stderr, "No se pudo registrar Zuvi IA: %s\n", qPrintable(*error));
    return !error;
}

}

QString archivoEntrada()
{
    return Carpetas::datos() + QStringLiteral("/applications/") + QString::fromLatin1(nombreEntrada);
}

QString archivoAsociaciones() { return Carpetas::configuracion() + QStringLiteral("/mimeapps.list"); }

QString archivoIcono()
{
    return Carpetas::datos() + QStringLiteral("/icons/hicolor/scalable/apps/") + QString::fromLatin1(nombreIcono)
           + QStringLiteral(".svg");
}

static QString recursoIcono() { return QStringLiteral(":/icono/cl.norp.ZuviIA.svg"); }

QIcon icono() { return QIcon(recursoIcono()); }

QString entrada(const QString& ejecutable)
{
    using EntradaEscritorio::grupo;
    using EntradaEscritorio::lineaExec;
    const auto accion = [&](const char* id, const char* nombre, const char* argumento) {
        return QStringLiteral("\n")
               + grupo(QStringLiteral("Desktop Action ") + QString::fromLatin1(id),
                       {{"Name", QString::fromUtf8(nombre)},
                        {"Exec", lineaExec({ejecutable, QString::fromLatin1(argumento)})}});
    };
    return grupo(QStringLiteral("Desktop Entry"), {{"Type", "Application"},
                                                   {"Name", "Zuvi IA"},
                                                   {"Comment", "Sala de voz con un agente de programación"},
                                                   {"Exec", lineaExec({ejecutable}) + QStringLiteral(" %u")},
                                                   {"Icon", QString::fromLatin1(nombreIcono)},
                                                   {"Terminal", "false"},
                                                   {"Categories", "Utility;"},
                                                   {"MimeType", QString::fromLatin1(tipoEnlaces) + QLatin1Char(';')},
                                                   {"StartupWMClass", "zuviia"},
                                                   {"Actions", "modo-proyectos;dictar;nuevo-proyecto;"}})
           + accion("modo-proyectos", "Modo proyectos", "--modo-proyectos")
           + accion("dictar", "Dictar instrucción", "--dictar")
           + accion("nuevo-proyecto", "Nuevo proyecto", "--nuevo-proyecto");
}

QString conManejador(const QString& asociaciones)
{
    const QString clave = QString::fromLatin1(tipoEnlaces) + QLatin1Char('=');
    const QString linea = clave + QString::fromLatin1(nombreEntrada);
    QStringList lineas = asociaciones.split(QLatin1Char('\n'));
    if (!lineas.isEmpty() && lineas.last().isEmpty())
        lineas.removeLast();
    const qsizetype inicio = lineas.indexOf(grupo);
    if (inicio < 0) {
        if (!lineas.isEmpty() && !lineas.last().trimmed().isEmpty())
            lineas << QString();
        lineas << grupo << linea;
        return lineas.join(QLatin1Char('\n')) + QLatin1Char('\n');
    }
    qsizetype fin = inicio + 1;
    while (fin < lineas.size() && !lineas[fin].startsWith(QLatin1Char('[')))
        ++fin;
    for (qsizetype i = inicio + 1; i < fin; ++i) {
        if (lineas[i].startsWith(clave)) {
            lineas[i] = linea;
            return lineas.join(QLatin1Char('\n')) + QLatin1Char('\n');
        }
    }
    // After the group's last entry, before the blank lines that close it.
    qsizetype donde = fin;
    while (donde > inicio + 1 && lineas[donde - 1].trimmed().isEmpty())
        --donde;
    lineas.insert(donde, linea);
    return lineas.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

bool registrar(const QString& ejecutable)
{
    QFile actual(archivoAsociaciones());
    const QString asociaciones = actual.open(QIODevice::ReadOnly) ? QString::fromUtf8(actual.readAll()) : QString();
    actual.close();
    QFile svg(recursoIcono());
    if (!svg.open(QIODevice::ReadOnly) || !escribir(archivoIcono(), QString::fromUtf8(svg.readAll()))
        || !escribir(archivoEntrada(), entrada(ejecutable))
        || !escribir(archivoAsociaciones(), conManejador(asociaciones)))
        return false;
    // The desktop's cache of handlers, where the tool exists.
    const QString cache = QStandardPaths::findExecutable(QStringLiteral("update-desktop-database"));
    if (!cache.isEmpty())
        QProcess::execute(cache, {QFileInfo(archivoEntrada()).path()});
    std::printf("Registrado %s como manejador de los enlaces zuviia://\n", qPrintable(archivoEntrada()));
    return true;
}

}
