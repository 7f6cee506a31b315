#pragma once

#include <QDir>
#include <QFile>

#include <unistd.h>

// Seconds of CPU process `pid` has used so far, user and system; 0 when it
// is gone.
inline double segundosCpu(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> campos = stat.readAll().split(')').value(1).trimmed().split(' ');
    // utime and stime are fields 14 and 15; the split starts at field 3.
    return double(campos.value(11).toLongLong() + campos.value(12).toLongLong()) / double(::sysconf(_SC_CLK_TCK));
}

// How many times the threads of process `pid` have been switched out so
// far, waiting or preempted: each one woke for it.
inline long long cambiosDeHilo(qint64 pid)
{
    const QString tareas = QStringLiteral("/proc/%1/task").arg(pid);
    long long total = 0;
    for (const QString& hilo : QDir(tareas).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile status(tareas + QLatin1Char('/') + hilo + QStringLiteral("/status"));
        if (!status.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& linea : status.readAll().split('\n')) {
            if (linea.startsWith("voluntary_ctxt_switches:") || linea.startsWith("nonvoluntary_ctxt_switches:"))
                total += linea.split(':').value(1).trimmed().toLongLong();
        }
    }
    return total;
}
