#pragma once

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
