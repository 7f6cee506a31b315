#include "setup/LanzadorSala.h"

#include "core/InicioSesion.h"
#include "core/Registro.h"
#include "plataforma/Carpetas.h"
#include "plataforma/EntradaEscritorio.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>

namespace LanzadorSala {

namespace {

QString exec(const QString& ejecutable) { return EntradaEscritorio::lineaExec({ejecutable, QString::fromLatin1(url)}); }

}

QString archivo() { return Carpetas::datos() + QStringLiteral("/applications/cl.norp.ZuviIA.modo-proyectos.desktop"); }

QString entrada(const QString& ejecutable)
{
    return EntradaEscritorio::grupo(QStringLiteral("Desktop Entry"), {{"Type", "Application"},
                                                                      {"Name", QString::fromUtf8(nombre)},
                                                                      {"Comment", "Abre la sala de Zuvi IA"},
                                                                      {"Exec", exec(ejecutable)},
                                                                      {"Icon", "audio-input-microphone"},
                                                                      {"Terminal", "false"},
                                                                      {"Categories", "Utility;"}});
}

void crear() { crear(InicioSesion::ejecutable()); }

void crear(const QString& ejecutable)
{
    const QString ruta = archivo();
    const QByteArray contenido = entrada(ejecutable).toUtf8();
    QFile actual(ruta);
    if (actual.open(QIODevice::ReadOnly) && actual.readAll() == contenido)
        return;
    if (const auto error = EntradaEscritorio::escribirArchivo(ruta, contenido))
        throw ErrorLanzador(QStringLiteral("No se pudo crear el lanzador «Modo proyectos»: %1.").arg(*error));
}

bool instalado() { return instalado(InicioSesion::ejecutable()); }

bool instalado(const QString& ejecutable)
{
    const auto claves = EntradaEscritorio::leerArchivo(archivo());
    return claves && claves->value(QStringLiteral("Hidden")) != QLatin1String("true")
           && claves->value(QStringLiteral("Exec")) == exec(ejecutable);
}

void abrirAjustesDeVoces()
{
    const QString programa = QStandardPaths::findExecutable(QStringLiteral("gnome-control-center"));
    if (programa.isEmpty() || !QProcess::startDetached(programa, {QStringLiteral("universal-access")}))
        Registro::anotar(QStringLiteral("Lanzador: no hay una configuración de voces del sistema que abrir"));
}

}
