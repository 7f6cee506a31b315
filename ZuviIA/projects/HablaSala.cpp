#include "projects/HablaSala.h"

bool HablaSala::esPregunta(const QString& texto) { return texto.trimmed().endsWith(QLatin1Char('?')); }

void HablaSala::empiezaADecir(const QString& texto, const QDateTime& ahora)
{
    ultimaFuePregunta = esPregunta(texto);
    filtroEco.registrar(texto, ahora);
}

double HablaSala::desdeQueHablo(const QDateTime& ahora) const
{
    return ultimaVezHablo.isValid() ? double(ultimaVezHablo.msecsTo(ahora)) / 1000.0 : 1e9;
}
