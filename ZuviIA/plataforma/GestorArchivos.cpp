#include "plataforma/GestorArchivos.h"

#include "plataforma/GrupoTareas.h"
#include "plataforma/Receptor.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>

namespace GestorArchivos {

void mostrar(const QString& ruta, AbrirCarpeta abrirCarpeta)
{
    if (!abrirCarpeta)
        abrirCarpeta = [](const QUrl& carpeta) { QDesktopServices::openUrl(carpeta); };
    const QFileInfo archivo(ruta);
    const QUrl carpeta = QUrl::fromLocalFile(archivo.absolutePath());
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        abrirCarpeta(carpeta);
        return;
    }
    QDBusMessage llamada = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    // A bus without a file manager must answer at once, not start one.
    llamada.setAutoStartService(false);
    llamada << QStringList{QUrl::fromLocalFile(archivo.absoluteFilePath()).toString()} << QString();
    auto* vigia = new QDBusPendingCallWatcher(bus.asyncCall(llamada, 5000));
    QObject::connect(vigia, &QDBusPendingCallWatcher::finished, vigia,
                     [vigia, carpeta, abrirCarpeta = std::move(abrirCarpeta)] {
                         vigia->deleteLater();
                         if (vigia->isError())
                             abrirCarpeta(carpeta);
                     });
}

// Whether the desktop names an application for folders: an opener with
// none starts, finds nothing to hand the folder to, and ends, with nothing
// shown. Asked on a worker thread.
static bool hayGestor(const QString& programa, const QStringList& argumentos)
{
    const QString ruta = QStandardPaths::findExecutable(programa);
    if (ruta.isEmpty())
        return false;
    QProcess consulta;
    consulta.start(ruta, argumentos);
    if (!consulta.waitForFinished(5000)) {
        consulta.kill();
        consulta.waitForFinished(1000);
        return false;
    }
    return consulta.exitCode() == 0 && consulta.readAllStandardOutput().contains(".desktop");
}

// An opener may stay in the foreground as long as the window it opened
// (xdg-open does without a known desktop): it is started, not waited for.
static bool abrirCon(const QUrl& carpeta)
{
    struct Abridor {
        QString programa;
        QStringList argumentos;
        QString consulta;
        QStringList argumentosConsulta;
    };
    static const Abridor abridores[] = {
        {QStringLiteral("xdg-open"),
         {},
         QStringLiteral("xdg-mime"),
         {QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("inode/directory")}},
        {QStringLiteral("gio"),
         {QStringLiteral("open")},
         QStringLiteral("gio"),
         {QStringLiteral("mime"), QStringLiteral("inode/directory")}},
    };
    for (const Abridor& a : abridores) {
        const QString programa = QStandardPaths::findExecutable(a.programa);
        const QString destino = carpeta.isLocalFile() ? carpeta.toLocalFile() : carpeta.toString(QUrl::FullyEncoded);
        if (!programa.isEmpty() && hayGestor(a.consulta, a.argumentosConsulta)
            && QProcess::startDetached(programa, a.argumentos + QStringList{destino}))
            return true;
    }
    return false;
}

namespace {

// The openers an object started: it waits for them as it goes, after its
// receiver has closed.
class Abridores final : public QObject {
public:
    explicit Abridores(QObject& dueno) : QObject(&dueno) {}
    GrupoTareas tareas;
    ReceptorPropio<Abridores> receptor{*this};
};

Abridores& abridoresDe(QObject& contexto)
{
    for (QObject* hijo : contexto.children()) {
        if (auto* abridores = dynamic_cast<Abridores*>(hijo))
            return *abridores;
    }
    return *new Abridores(contexto);
}

}

AbrirCarpeta conAbridor(QObject* contexto, std::function<void(const QString& carpeta)> sinAbridor)
{
    return [yo = QPointer<QObject>(contexto), sinAbridor = std::move(sinAbridor)](const QUrl& carpeta) {
        if (!yo)
            return;
        Abridores& abridores = abridoresDe(*yo);
        // Only starts an opener, never waits for it.
        abridores.tareas.lanzar([receptor = *abridores.receptor, carpeta, sinAbridor] {
            if (!abrirCon(carpeta) && sinAbridor)
                Receptor<Abridores>::enviar(receptor,
                                            [carpeta, sinAbridor](Abridores&) { sinAbridor(carpeta.toLocalFile()); });
        });
    };
}

}
