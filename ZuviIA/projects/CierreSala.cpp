#include "projects/CierreSala.h"

bool CierreSala::sigueLaVoz(double silencio, int esperaMs) { return silencio < 0.7 * esperaMs / 1000.0; }

CierreSala::Cerrada CierreSala::cerrar(QString texto, std::vector<float> audio)
{
    return Cerrada{++numero_, std::move(texto), std::move(audio), std::nullopt, false, inicioFrase};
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
    silencio.cancelar();
    revisionIgnorado.cancelar();
    ignorado.reset();
    cerradas_.clear();
}
