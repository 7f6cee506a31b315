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
// receivers have closed.
class Abridores final : public QObject {
public:
    explicit Abridores(QObject& dueno) : QObject(&dueno) {}
    GrupoTareas tareas;
};

GrupoTareas& abridoresDe(QObject& contexto)
{
    for (QObject* hijo : contexto.children()) {
        if (auto* abridores = dynamic_cast<Abridores*>(hijo))
            return abridores->tareas;
    }
    return (new Abridores(contexto))->tareas;
}

}

AbrirCarpeta conAbridor(QObject* contexto, std::function<void(const QString& carpeta)> sinAbridor)
{
    return [yo = QPointer<QObject>(contexto), sinAbridor = std::move(sinAbridor)](const QUrl& carpeta) {
        if (!yo)
            return;
        auto receptor = Receptor<QObject>::mientrasViva(*yo);
        // Only starts an opener, never waits for it.
        abridoresDe(*yo).lanzar([receptor, carpeta, sinAbridor] {
            if (!abrirCon(carpeta) && sinAbridor)
                Receptor<QObject>::enviar(receptor,
                                          [carpeta, sinAbridor](QObject&) { sinAbridor(carpeta.toLocalFile()); });
        });
    };
}

}
