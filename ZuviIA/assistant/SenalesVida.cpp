#include "assistant/SenalesVida.h"

#include <unistd.h>

namespace SenalesVida {

bool esDelAgente(const QByteArray& programa)
{
    return programa == "node" || programa == "MainThread" || programa.startsWith("codex")
           || programa.startsWith("claude") || programa == "zuvi-supervisor";
}

QSet<std::pair<pid_t, quint64>> procesos(const QList<VidaHijo::Proceso>& arbol)
{
    QSet<std::pair<pid_t, quint64>> lista;
    for (const VidaHijo::Proceso& p : arbol)
        lista.insert({p.pid, p.inicio});
    return lista;
}

Huella huella(const QList<VidaHijo::Proceso>& arbol, const QSet<std::pair<pid_t, quint64>>& previos)
{
    Huella h;
    for (const VidaHijo::Proceso& p : arbol) {
        h.cpu += p.cpu;
        h.bytes += p.bytes;
        if (!esDelAgente(p.programa) && !previos.contains({p.pid, p.inicio}))
            h.comandos.insert({p.pid, p.inicio});
    }
    return h;
}

quint64 cpuMinima(std::chrono::milliseconds intervalo)
{
    static const long porSegundo = ::sysconf(_SC_CLK_TCK) > 0 ? ::sysconf(_SC_CLK_TCK) : 100;
    return quint64(intervalo.count()) * quint64(porSegundo) * 2 / 100000;
}

bool trabaja(const Huella& antes, const Huella& ahora, std::chrono::milliseconds intervalo)
{
    // A process that ended takes its time and bytes with it: only growth
    // counts, never a smaller sum.
    return !ahora.comandos.isEmpty() || (ahora.msDatos && std::chrono::milliseconds(*ahora.msDatos) < intervalo)
           || ahora.cpu > antes.cpu + cpuMinima(intervalo) || ahora.bytes > antes.bytes + bytesMinimos;
}

}
