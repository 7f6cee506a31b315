#include "projects/DespachoSala.h"

#include <algorithm>

int DespachoSala::elegir(int n) const
{
    if (n <= 0)
        return 0;
    return alAzar ? std::clamp(alAzar(n), 0, n - 1) : 0;
}

QStringList DespachoSala::textos() const
{
    QStringList t;
    for (const Pendiente& p : pendientes)
        t << p.texto;
    return t;
}

bool DespachoSala::puedeAsentir(qsizetype palabras, bool cancelaEco, const QDateTime& ahora) const
{
    return cancelaEco && palabras >= 14 && ultimoAsentir.msecsTo(ahora) > 8000;
}
