#include "setup/Segador.h"

#include "plataforma/Carpetas.h"
#include "plataforma/VidaHijo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <csignal>
#include <unistd.h>

namespace Segador {

QString script()
{
    // $1 the record, $2 the temporary folder, then the program. The
    // program runs in the background so that a signal reaches the trap at
    // once, not when the program ends.
    return QStringLiteral(R"SH(r="$1"; t="$2"; shift 2
printf '%s\n%s\n%s\n' "$$" "$t" "$PPID" 2>/dev/null > "$r"
trap 'if [ -n "$t" ]; then rm -rf -- "$t"; fi; rm -f -- "$r"; kill -s KILL 0' HUP INT TERM
"$@" &
wait $!
s=$?
rm -f -- "$r"
exit $s
)SH");
}

QString carpeta() { return Carpetas::ejecucionApp() + QStringLiteral("/grupos"); }

std::optional<Registro> leer(const QByteArray& contenido)
{
    const QList<QByteArray> lineas = contenido.split('\n');
    if (lineas.size() < 3)
        return std::nullopt;
    bool grupoBien = false, appBien = false;
    Registro r{pid_t(lineas[0].toInt(&grupoBien)), QString::fromUtf8(lineas[1]), pid_t(lineas[2].toInt(&appBien))};
    if (!grupoBien || !appBien || r.grupo <= 1 || r.app <= 1)
        return std::nullopt;
    return r;
}

bool temporalNuestro(const QString& ruta)
{
    const QFileInfo info(ruta);
    return info.isAbsolute() && info.fileName().startsWith(QLatin1String("zuviia-instalador-"))
           && !ruta.contains(QLatin1String("/../")) && info.isDir() && !info.isSymLink()
           && info.ownerId() == ::getuid();
}

int rematar(const QString& carpeta)
{
    int terminados = 0;
    const QFileInfoList registros = QDir(carpeta).entryInfoList(QDir::Files | QDir::NoDotAndDotDot);
    for (const QFileInfo& archivo : registros) {
        QFile f(archivo.absoluteFilePath());
        const auto r = f.open(QIODevice::ReadOnly) ? leer(f.readAll()) : std::nullopt;
        f.close();
        // Another instance's scripts are its own business.
        if (r && VidaHijo::vive(r->app))
            continue;
        if (r) {
            const QByteArray marca = QByteArray(variable) + '=' + QFile::encodeName(archivo.fileName());
            if (!VidaHijo::marcados(r->grupo, marca).isEmpty()) {
                ::kill(-r->grupo, SIGKILL);
                ++terminados;
            }
            if (temporalNuestro(r->temporal))
                QDir(r->temporal).removeRecursively();
        }
        QFile::remove(archivo.absoluteFilePath());
    }
    return terminados;
}

}
