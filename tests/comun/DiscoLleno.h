#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

// A real full disk for a test: the test process takes mounts of its own
// (a user namespace when it is not root) and mounts a tmpfs of a few pages
// where the files under test live, then fills it. The children it starts
// share those mounts; nothing is seen outside the process.
namespace DiscoLleno {

inline QString errorSistema(const char* que)
{
    return QStringLiteral("%1: %2").arg(QString::fromLatin1(que), QString::fromLocal8Bit(std::strerror(errno)));
}

inline bool escribirEn(const char* ruta, const QByteArray& datos)
{
    const int fd = ::open(ruta, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool bien = ::write(fd, datos.constData(), size_t(datos.size())) == datos.size();
    ::close(fd);
    return bien;
}

// From main, before any thread: the reason when the process cannot have
// mounts of its own.
inline std::optional<QString> aislar()
{
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    if (uid == 0) {
        if (::unshare(CLONE_NEWNS) != 0)
            return errorSistema("unshare(CLONE_NEWNS)");
    } else {
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
            return errorSistema("unshare(CLONE_NEWUSER | CLONE_NEWNS)");
        if (!escribirEn("/proc/self/setgroups", "deny")
            || !escribirEn("/proc/self/uid_map", "0 " + QByteArray::number(uid) + " 1")
            || !escribirEn("/proc/self/gid_map", "0 " + QByteArray::number(gid) + " 1"))
            return errorSistema("uid_map");
    }
    // Nothing mounted here reaches the machine's other processes.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return errorSistema("mount --make-rprivate /");
    return std::nullopt;
}

// A tmpfs of `kb` KiB at `carpeta` (made when missing), private to its user.
inline std::optional<QString> montar(const QString& carpeta, int kb)
{
    QDir().mkpath(carpeta);
    const QByteArray opciones = "size=" + QByteArray::number(kb) + "k,mode=0700";
    if (::mount("tmpfs", QFile::encodeName(carpeta).constData(), "tmpfs", 0, opciones.constData()) != 0)
        return errorSistema("mount tmpfs");
    return std::nullopt;
}

inline void desmontar(const QString& carpeta) { ::umount2(QFile::encodeName(carpeta).constData(), MNT_DETACH); }

inline QString relleno(const QString& carpeta) { return carpeta + QStringLiteral("/.relleno"); }

// Fills what is left of the tmpfs at `carpeta`; true once a write was
// refused for want of space.
inline bool llenar(const QString& carpeta)
{
    const int fd = ::open(QFile::encodeName(relleno(carpeta)).constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC,
                          0600);
    if (fd < 0)
        return false;
    const QByteArray bloque(4096, 'x');
    bool lleno = false;
    for (;;) {
        // A short write takes the last bytes; the next one is refused.
        const ssize_t n = ::write(fd, bloque.constData(), size_t(bloque.size()));
        if (n > 0 || (n < 0 && errno == EINTR))
            continue;
        lleno = n < 0 && errno == ENOSPC;
        break;
    }
    ::close(fd);
    return lleno;
}

// Space again.
inline void vaciar(const QString& carpeta) { QFile::remove(relleno(carpeta)); }

}
