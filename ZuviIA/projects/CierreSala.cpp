#include "projects/CierreSala.h"

#include "projects/ComandosVoz.h"

#include <QSet>

#include <algorithm>

int CierreSala::esperaFinDeFrase(const QString& texto)
{
    static const QSet<QString> conectores = {
        "y",   "o",   "que",  "de",   "del",      "para", "con",    "en",     "el",       "la",    "los", "las", "un",
        "una", "a",   "al",   "pero", "porque",   "como", "cuando", "si",     "mi",       "tu",    "su",  "por", "eh",
        "em",  "mmm", "este", "esta", "entonces", "pues", "osea",   "quiero", "necesito", "hazme", "dame"};
    const QStringList p = ComandosVoz::palabras(ComandosVoz::normalizar(texto));
    if (p.isEmpty())
        return 1000;
    if (conectores.contains(p.last()))
        return 1900;
    return p.size() < 3 ? 1300 : 1000;
}

bool CierreSala::sigueLaVoz(double silencio, int esperaMs) { return silencio < 0.7 * esperaMs / 1000.0; }

double CierreSala::silencioDesde(const QDateTime& ultimaVoz, const QDateTime& ahora)
{
    return ultimaVoz.isValid() ? double(ultimaVoz.msecsTo(ahora)) / 1000.0 : 1e9;
}

bool CierreSala::modalidadEncima(const QString& normalizado)
{
    const bool grupo = ComandosVoz::contiene(normalizado, {"grupo", "grupal", "equipo"});
    const bool solo = ComandosVoz::contiene(normalizado, {"individual", "solo", "sola"});
    return grupo != solo && ComandosVoz::palabras(normalizado).size() < 5;
}

CierreSala::Musica CierreSala::sobreMusica(bool llamada, bool llamadaAntes, float cercania)
{
    if (llamada)
        return Musica::atender;
    if (llamadaAntes)
        return Musica::conNombre;
    return cercania < 3.5f ? Musica::ignorar : Musica::cercana;
}

bool CierreSala::porHuella(bool modoGrupo, qsizetype presentes, FaseDialogo fase)
{
    return (modoGrupo || presentes >= 2) && fase != FaseDialogo::enPresentaciones;
}

void CierreSala::esperarSilencio(int espera, Temporizador tarea)
{
    esperaSilencio_ = espera;
    silencio_ = std::move(tarea);
}

bool CierreSala::sigueEsperando(double silencio, std::chrono::milliseconds monotono) const
{
    return sigueLaVoz(silencio, esperaSilencio_) && monotono - inicioRevision_ < revisionMaxima;
}

void CierreSala::retener(QString texto, Temporizador revision)
{
    ignorado_ = std::move(texto);
    revisionIgnorado_ = std::move(revision);
}

std::optional<QString> CierreSala::tomarRetenido()
{
    revisionIgnorado_.cancelar();
    return std::exchange(ignorado_, std::nullopt);
}

void CierreSala::oido(bool llamada, bool primeras, const QDateTime& ahora)
{
    if (llamada)
        llamadaEnSegmento_ = true;
    if (primeras)
        inicioFrase_ = ahora;
}

QDateTime CierreSala::desdeLaVoz(const QDateTime& inicioSegmento) const
{
    return inicioFrase_.isValid() ? std::max(inicioSegmento, inicioFrase_.addSecs(-1)) : inicioSegmento;
}

CierreSala::Cerrada CierreSala::cerrar(QString texto, std::vector<float> audio)
{
    return Cerrada{++numero_, std::move(texto), std::move(audio), std::nullopt, false, inicioFrase_};
}

void CierreSala::identificar(const std::vector<float>& audio, const QList<QUuid>& candidatos,
                             const AlIdentificar& listo) const
{
    if (identificar_)
        identificar_(audio, candidatos, listo);
    else
        listo(std::nullopt);
}

bool CierreSala::identificada(quint64 numero, const std::optional<Perfil>& hablante)
{
    for (Cerrada& c : cerradas_) {
        if (c.numero != numero)
            continue;
        if (hablante)
            c.hablante = hablante;
        c.lista = true;
        return true;
    }
    return false;
}

std::optional<CierreSala::Cerrada> CierreSala::siguienteLista()
{
    if (cerradas_.empty() || !cerradas_.front().lista)
        return std::nullopt;
    Cerrada c = std::move(cerradas_.front());
    cerradas_.pop_front();
    return c;
}

void CierreSala::descartar()
{
    silencio_.cancelar();
    revisionIgnorado_.cancelar();
    ignorado_.reset();
    cerradas_.clear();
}
