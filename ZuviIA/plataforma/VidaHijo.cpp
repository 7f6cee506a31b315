#include "plataforma/VidaHijo.h"

#include <QDir>
#include <QFile>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <linux/sock_diag.h>
#include <linux/tcp.h>
#include <netinet/in.h>
#include <optional>
#include <sys/prctl.h>
#include <sys/socket.h>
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

namespace {

// The fields of /proc/<pid>/stat after the command's closing parenthesis:
// state, parent, ..., utime, stime, cutime, cstime (12th to 15th), ...,
// starttime (20th).
std::optional<Proceso> leerStat(pid_t pid)
{
    const QByteArray stat = leer(QStringLiteral("/proc/%1/stat").arg(pid));
    const qsizetype abre = stat.indexOf('(');
    const qsizetype cierre = stat.lastIndexOf(')');
    if (abre < 0 || cierre < abre)
        return std::nullopt;
    const QList<QByteArray> campos = stat.mid(cierre + 2).split(' ');
    if (campos.size() < 20 || campos[0] == "Z" || campos[0] == "X")
        return std::nullopt;
    Proceso p;
    p.pid = pid;
    p.padre = pid_t(campos[1].toInt());
    // Its own time and that of the children it has waited for: a build's
    // many short compilers count after they end.
    p.cpu = campos[11].toULongLong() + campos[12].toULongLong() + campos[13].toULongLong() + campos[14].toULongLong();
    p.inicio = campos[19].toULongLong();
    p.programa = stat.mid(abre + 1, cierre - abre - 1);
    return p;
}

quint64 bytesDe(pid_t pid)
{
    quint64 total = 0;
    for (const QByteArray& linea : leer(QStringLiteral("/proc/%1/io").arg(pid)).split('\n'))
        if (linea.startsWith("rchar: ") || linea.startsWith("wchar: "))
            total += linea.mid(7).trimmed().toULongLong();
    return total;
}

}

QList<Proceso> arbol(pid_t raiz)
{
    QList<Proceso> todos;
    const QStringList procesos = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& nombre : procesos) {
        bool numero = false;
        const pid_t pid = pid_t(nombre.toInt(&numero));
        if (numero)
            if (auto p = leerStat(pid))
                todos << *p;
    }
    QList<Proceso> lista;
    for (const Proceso& p : todos)
        if (p.pid == raiz)
            lista << p;
    // Breadth first: each round adds the children of the one before.
    for (qsizetype desde = 0; desde < lista.size(); ++desde)
        for (const Proceso& p : todos)
            if (p.padre == lista[desde].pid)
                lista << p;
    for (Proceso& p : lista)
        p.bytes = bytesDe(p.pid);
    return lista;
}

namespace {

// The inodes of the sockets these processes hold open.
QSet<quint64> socketsDe(const QList<pid_t>& procesos)
{
    QSet<quint64> inodos;
    for (const pid_t pid : procesos) {
        const QString carpeta = QStringLiteral("/proc/%1/fd").arg(pid);
        for (const QString& fd : QDir(carpeta).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
            // The link's own text: Qt would make it a path.
            char destino[64];
            const QByteArray ruta = QFile::encodeName(carpeta + QLatin1Char('/') + fd);
            const ssize_t n = ::readlink(ruta.constData(), destino, sizeof destino - 1);
            const QByteArray texto(destino, n > 0 ? qsizetype(n) : 0);
            if (texto.startsWith("socket:[") && texto.endsWith(']'))
                inodos.insert(texto.mid(8).chopped(1).toULongLong());
        }
    }
    return inodos;
}

// Asks the kernel for every established TCP socket of one family with its
// tcp_info, and keeps the least time since data arrived among `inodos`.
void mirarFamilia(int fd, quint8 familia, const QSet<quint64>& inodos, std::optional<quint32>& menor)
{
    struct {
        nlmsghdr cabecera;
        inet_diag_req_v2 pedido;
    } mensaje{};
    mensaje.cabecera.nlmsg_len = sizeof mensaje;
    mensaje.cabecera.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    mensaje.cabecera.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    mensaje.pedido.sdiag_family = familia;
    mensaje.pedido.sdiag_protocol = IPPROTO_TCP;
    mensaje.pedido.idiag_states = 1U << 1; // TCP_ESTABLISHED
    mensaje.pedido.idiag_ext = 1U << (INET_DIAG_INFO - 1);
    if (::send(fd, &mensaje, sizeof mensaje, 0) < 0)
        return;
    alignas(nlmsghdr) char datos[32768];
    const auto alinear = [](size_t n) { return (n + 3) & ~size_t(3); };
    for (;;) {
        const ssize_t leidos = ::recv(fd, datos, sizeof datos, 0);
        if (leidos <= 0)
            return;
        // Read by hand: the netlink macros compare signed with unsigned.
        for (size_t desde = 0; desde + sizeof(nlmsghdr) <= size_t(leidos);) {
            nlmsghdr h;
            std::memcpy(&h, datos + desde, sizeof h);
            if (h.nlmsg_len < sizeof h || desde + h.nlmsg_len > size_t(leidos))
                return;
            if (h.nlmsg_type == NLMSG_DONE || h.nlmsg_type == NLMSG_ERROR)
                return;
            const size_t cuerpo = desde + alinear(sizeof h);
            inet_diag_msg diag;
            if (h.nlmsg_len >= alinear(sizeof h) + sizeof diag) {
                std::memcpy(&diag, datos + cuerpo, sizeof diag);
                if (inodos.contains(diag.idiag_inode))
                    for (size_t a = cuerpo + alinear(sizeof diag); a + sizeof(rtattr) <= desde + h.nlmsg_len;) {
                        rtattr atributo;
                        std::memcpy(&atributo, datos + a, sizeof atributo);
                        if (atributo.rta_len < sizeof atributo)
                            break;
                        if (atributo.rta_type == INET_DIAG_INFO) {
                            tcp_info info{};
                            const size_t cabe = std::min<size_t>(atributo.rta_len - alinear(sizeof atributo),
                                                                 sizeof info);
                            std::memcpy(&info, datos + a + alinear(sizeof atributo), cabe);
                            if (!menor || info.tcpi_last_data_recv < *menor)
                                menor = info.tcpi_last_data_recv;
                        }
                        a += alinear(atributo.rta_len);
                    }
            }
            desde += alinear(h.nlmsg_len);
        }
    }
}

}

std::optional<quint32> msDesdeDatos(const QList<pid_t>& procesos)
{
    const QSet<quint64> inodos = socketsDe(procesos);
    if (inodos.isEmpty())
        return std::nullopt;
    const int fd = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
    if (fd < 0)
        return std::nullopt;
    std::optional<quint32> menor;
    mirarFamilia(fd, AF_INET, inodos, menor);
    mirarFamilia(fd, AF_INET6, inodos, menor);
    ::close(fd);
    return menor;
}

}
