#include "projects/HablaSala.h"

namespace {

// How far back the room's own voice may still come through the microphone.
constexpr double segundosVozPropia = 10;

}

bool HablaSala::esPregunta(const QString& texto) { return texto.trimmed().endsWith(QLatin1Char('?')); }

float HablaSala::velocidad(float guardada) { return guardada > 0 ? guardada : 0.5f; }

bool HablaSala::segmentoAparte(const QString& texto, bool cancelaEco, FaseDialogo fase)
{
    return esPregunta(texto) || (!cancelaEco && fase != FaseDialogo::esperandoModalidad);
}

void HablaSala::empiezaADecir(const QString& texto, const QDateTime& ahora)
{
    ultimaFuePregunta_ = esPregunta(texto);
    filtroEco_.registrar(texto, ahora);
}

std::optional<std::chrono::milliseconds> HablaSala::retener(const QString& texto, FaseDialogo fase,
                                                            const QDateTime& ahora)
{
    if (ahora < ignorarHasta_ && !esperaRespuesta(fase) && filtroEco_.todasDichas(texto, 60, ahora))
        return std::chrono::milliseconds(ahora.msecsTo(ignorarHasta_) + 1);
    return std::nullopt;
}

bool HablaSala::esSuVoz(const QString& texto, const QDateTime& ahora)
{
    return filtroEco_.todasDichas(texto, segundosVozPropia, ahora)
           || filtroEco_.esEcoSeguido(texto, segundosVozPropia, ahora);
}

bool HablaSala::esEcoSeguido(const QString& texto, const QDateTime& ahora)
{
    return filtroEco_.esEcoSeguido(texto, segundosVozPropia, ahora);
}

bool HablaSala::oidoSobreLaSala(const QDateTime& inicio, bool salaHabla) const
{
    return salaHabla || (inicio.isValid() && ultimaVezHablo_.isValid() && inicio < ultimaVezHablo_);
}

QString HablaSala::sinEcoDelante(const QString& texto, const QDateTime& ahora)
{
    return filtroEco_.sinEcoDelante(texto, segundosVozPropia, ahora);
}

bool HablaSala::esEcoAlCerrar(const QString& texto, bool sobreLaSala, const QDateTime& ahora)
{
    return filtroEco_.esEco(texto, ahora) || (sobreLaSala && filtroEco_.esEcoSeguido(texto, segundosVozPropia, ahora));
}

bool HablaSala::esEcoEnPresentacion(const QString& texto, const QDateTime& ahora)
{
    return filtroEco_.todasDichas(texto, 30, ahora) || filtroEco_.esEco(texto, ahora);
}

bool HablaSala::ecoReciente(const QString& texto, const QDateTime& ahora)
{
    return desdeQueHablo(ahora) < 1.5 && filtroEco_.todasDichas(texto, 60, ahora);
}

double HablaSala::desdeQueHablo(const QDateTime& ahora) const
{
    return ultimaVezHablo_.isValid() ? double(ultimaVezHablo_.msecsTo(ahora)) / 1000.0 : 1e9;
}
