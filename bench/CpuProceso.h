#pragma once

#include <QDir>
#include <QFile>
#include <QMap>

#include <unistd.h>

// Seconds of CPU process `pid` (or its thread `hilo`) has used so far, user
// and system; 0 when it is gone.
inline double segundosCpu(qint64 pid, qint64 hilo = 0)
{
    QFile stat(hilo ? QStringLiteral("/proc/%1/task/%2/stat").arg(pid).arg(hilo)
                    : QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> campos = stat.readAll().split(')').value(1).trimmed().split(' ');
    // utime and stime are fields 14 and 15; the split starts at field 3.
    return double(campos.value(11).toLongLong() + campos.value(12).toLongLong()) / double(::sysconf(_SC_CLK_TCK));
}

// What each thread of process `pid` has used so far, summed by thread
// name (the main thread as "principal"): its context switches, voluntary
// and not, each a wakeup the machine paid for, and its seconds of CPU.
struct UsoHilo {
    qint64 cambios = 0;
    double cpu = 0;
};
inline QMap<QString, UsoHilo> usoPorHilo(qint64 pid)
{
    QMap<QString, UsoHilo> uso;
    const QString raiz = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString& hilo : QDir(raiz).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(raiz + u'/' + hilo + QStringLiteral("/comm"));
        QFile status(raiz + u'/' + hilo + QStringLiteral("/status"));
        if (!comm.open(QIODevice::ReadOnly) || !status.open(QIODevice::ReadOnly))
            continue;
        const QString nombre = hilo.toLongLong() == pid ? QStringLiteral("principal")
                                                        : QString::fromUtf8(comm.readAll().trimmed());
        UsoHilo& u = uso[nombre];
        for (const QByteArray& linea : status.readAll().split('\n'))
            if (linea.contains("ctxt_switches:"))
                u.cambios += linea.split(':').value(1).trimmed().toLongLong();
        u.cpu += segundosCpu(pid, hilo.toLongLong());
    }
    return uso;
}
