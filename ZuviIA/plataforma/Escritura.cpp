#include "plataforma/Escritura.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

// Closes the descriptor and removes the unfinished file unless told it
// took its name.
class Temporal {
public:
    explicit Temporal(const QByteArray& carpeta) : carpeta_(carpeta)
    {
        // Unnamed until whole: a kill before the end leaves nothing behind.
        fd_ = ::open(carpeta_.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
        if (fd_ >= 0)
            return;
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
            return;
        nombre_ = carpeta_ + "/.zuvi-XXXXXX";
        fd_ = ::mkostemp(nombre_.data(), O_CLOEXEC);
        if (fd_ < 0)
            nombre_.clear();
    }
    ~Temporal()
    {
        if (fd_ >= 0)
            ::close(fd_);
        if (!nombre_.isEmpty())
            ::unlink(nombre_.constData());
    }
    Temporal(const Temporal&) = delete;
    Temporal& operator=(const Temporal&) = delete;

    int fd() const { return fd_; }

    // Gives the finished file a name beside `destino`; errno on failure.
    bool nombrar()
    {
        if (!nombre_.isEmpty())
            return true;
        for (int intento = 0; intento < 100; ++intento) {
            QByteArray nombre = carpeta_ + "/.zuvi-XXXXXX";
            // A free name, taken at once by linkat or tried again.
            const int fd = ::mkostemp(nombre.data(), O_CLOEXEC);
            if (fd < 0)
                return false;
            ::close(fd);
            ::unlink(nombre.constData());
            const QByteArray propio = "/proc/self/fd/" + QByteArray::number(fd_);
            if (::linkat(AT_FDCWD, propio.constData(), AT_FDCWD, nombre.constData(), AT_SYMLINK_FOLLOW) == 0) {
                nombre_ = nombre;
                return true;
            }
            if (errno != EEXIST)
                return false;
        }
        return false;
    }

    bool cerrar()
    {
        const int fd = std::exchange(fd_, -1);
        return ::close(fd) == 0 || errno == EINTR;
    }

    // Takes `destino`'s name; errno on failure.
    bool renombrar(const QByteArray& destino)
    {
        if (::rename(nombre_.constData(), destino.constData()) != 0)
            return false;
        nombre_.clear();
        return true;
    }

private:
    QByteArray carpeta_;
    QByteArray nombre_;
    int fd_ = -1;
};

bool escribirTodo(int fd, QByteArrayView datos)
{
    const char* p = datos.data();
    qsizetype quedan = datos.size();
    while (quedan > 0) {
        const ssize_t n = ::write(fd, p, size_t(quedan));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += n;
        quedan -= n;
    }
    return true;
}

}

namespace Escritura {

QString motivo(int error)
{
    switch (error) {
    case ENOSPC:
        return QStringLiteral("el disco está lleno");
    case EDQUOT:
        return QStringLiteral("se acabó tu cuota de disco");
    case EFBIG:
        return QStringLiteral("el archivo pasa del tamaño que el sistema permite");
    case EACCES:
    case EPERM:
        return QStringLiteral("no tengo permiso para escribir ahí");
    case EROFS:
        return QStringLiteral("el disco es de solo lectura");
    case EIO:
        return QStringLiteral("el disco dio un error de escritura");
    case ENOENT:
    case ENOTDIR:
        return QStringLiteral("la carpeta no existe");
    default:
        return QStringLiteral("error del sistema %1 (%2)")
            .arg(error)
            .arg(QString::fromLocal8Bit(strerrorname_np(error)));
    }
}

std::optional<QString> reemplazar(const QString& archivo, QByteArrayView datos, Enlace enlace)
{
    QString destino = archivo;
    if (enlace == Enlace::seguir) {
        const QFileInfo info(archivo);
        if (info.isSymLink()) {
            // A dangling link gets its target made, as any writer would.
            const QString objetivo = info.exists() ? info.canonicalFilePath() : info.symLinkTarget();
            if (!objetivo.isEmpty())
                destino = objetivo;
        }
    }
    const QByteArray ruta = QFile::encodeName(destino);
    const QByteArray carpeta = QFile::encodeName(QFileInfo(destino).absolutePath());
    Temporal t(carpeta);
    if (t.fd() < 0)
        return motivo(errno);
    // Each write and the flush are checked: a failure of either must leave
    // the old file in place.
    if (!escribirTodo(t.fd(), datos) || ::fdatasync(t.fd()) != 0 || !t.nombrar())
        return motivo(errno);
    if (!t.cerrar() || !t.renombrar(ruta))
        return motivo(errno);
    // The new name itself on the disk; a failure here loses nothing.
    const int dir = ::open(carpeta.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return std::nullopt;
}

}
