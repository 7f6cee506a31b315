#include "plataforma/VidaHijo.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <sys/prctl.h>
#include <unistd.h>

namespace VidaHijo {

void atarAlPadre(pid_t padre, int senal) noexcept
{
    ::prctl(PR_SET_PDEATHSIG, senal);
    // The parent may have died between the fork and the line above.
    if (::getppid() != padre)
        ::raise(senal);
}

namespace {

QByteArray leer(const QString& ruta)
{
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The group of a process from /proc/<pid>/stat: the fields after the
// command's closing parenthesis are state, parent, group.
pid_t grupoDe(const QByteArray& stat)
{
    const qsizetype cierre = stat.lastIndexOf(')');
    if (cierre < 0)
        return 0;
    const QList<QByteArray> campos = stat.mid(cierre + 2).split(' ');
    return campos.size() > 2 ? pid_t(campos[2].toInt()) : 0;
}

}

QList<pid_t> marcados(pid_t grupo, const QByteArray& marca)
{
    QList<pid_t> lista;
    if (grupo <= 1)
        return lista;
    const QStringList procesos = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& nombre : procesos) {
        bool numero = false;
        const pid_t pid = pid_t(nombre.toInt(&numero));
        if (!numero || grupoDe(leer(QStringLiteral("/proc/%1/stat").arg(pid))) != grupo)
            continue;
        if (leer(QStringLiteral("/proc/%1/environ").arg(pid)).split('\0').contains(marca))
            lista << pid;
    }
    return lista;
}

QList<QPair<pid_t, QByteArray>> conVariable(const QByteArray& nombre)
{
    QList<QPair<pid_t, QByteArray>> lista;
    const QByteArray prefijo = nombre + '=';
    const QStringList procesos = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& carpeta : procesos) {
        bool numero = false;
        const pid_t pid = pid_t(carpeta.toInt(&numero));
        if (!numero)
            continue;
        for (const QByteArray& variable : leer(QStringLiteral("/proc/%1/environ").arg(pid)).split('\0'))
            if (variable.startsWith(prefijo)) {
                lista.append({pid, variable.mid(prefijo.size())});
                break;
            }
    }
    return lista;
}

bool vive(pid_t pid) { return pid > 0 && (::kill(pid, 0) == 0 || errno == EPERM); }

}
