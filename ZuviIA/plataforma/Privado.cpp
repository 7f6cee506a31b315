#include "plataforma/Privado.h"

#include <QDir>
#include <QFile>
#include <QFileDevice>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

constexpr mode_t modoCarpeta = 0700;
constexpr mode_t modoArchivo = 0600;

// chmod through a descriptor opened without following a link, so a link
// put in place of the path is never followed to someone else's file.
void estrechar(const QByteArray& ruta, mode_t modo, bool esCarpeta)
{
    const int fd = ::open(ruta.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat s {};
    if (::fstat(fd, &s) == 0 && s.st_uid == ::geteuid() && (S_ISDIR(s.st_mode) == esCarpeta)
        && (esCarpeta || S_ISREG(s.st_mode)) && (s.st_mode & 07777 & ~modo) != 0) {
        // Only takes away: a file the user made unreadable on purpose stays so.
        // O_PATH descriptors take no fchmod; /proc names the very inode.
        ::chmod(QByteArray("/proc/self/fd/" + QByteArray::number(fd)).constData(), s.st_mode & modo);
    }
    ::close(fd);
}

}

namespace Privado {

bool carpeta(const QString& carpeta)
{
    const QString limpia = QDir::cleanPath(carpeta);
    QDir().mkpath(limpia.section(QLatin1Char('/'), 0, -2));
    const QByteArray ruta = QFile::encodeName(limpia);
    if (::mkdir(ruta.constData(), modoCarpeta) != 0 && errno != EEXIST)
        return false;
    // A link in its place is left alone, and so is what it points at.
    struct stat s {};
    if (::lstat(ruta.constData(), &s) != 0 || !S_ISDIR(s.st_mode))
        return false;
    estrechar(ruta, modoCarpeta, true);
    const QDir dir(limpia);
    for (const QString& nombre : dir.entryList(QDir::Files | QDir::Hidden | QDir::System))
        estrechar(QFile::encodeName(dir.filePath(nombre)), modoArchivo, false);
    return true;
}

void archivo(const QString& archivo) { estrechar(QFile::encodeName(archivo), modoArchivo, false); }

void crear(const QString& archivo)
{
    const int fd = ::open(QFile::encodeName(archivo).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          modoArchivo);
    if (fd >= 0)
        ::close(fd);
}

bool restringir(QFileDevice& archivo)
{
    return archivo.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

std::optional<QString> carpetaConfiable(const QString& carpeta)
{
    const QByteArray ruta = QFile::encodeName(carpeta);
    if (::mkdir(ruta.constData(), modoCarpeta) != 0 && errno != EEXIST)
        return QStringLiteral("no se pudo crear: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
    struct stat s {};
    if (::lstat(ruta.constData(), &s) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    if (S_ISLNK(s.st_mode))
        return QStringLiteral("es un enlace");
    if (!S_ISDIR(s.st_mode))
        return QStringLiteral("no es una carpeta");
    if (s.st_uid != ::geteuid())
        return QStringLiteral("es de otro usuario (uid %1)").arg(s.st_uid);
    estrechar(ruta, modoCarpeta, true);
    if (::lstat(ruta.constData(), &s) != 0 || (s.st_mode & 077) != 0)
        return QStringLiteral("otros usuarios pueden entrar en ella");
    return std::nullopt;
}

}
