#include "audio/DetectorVozEncima.h"

#include <algorithm>

float DetectorVozEncima::acopleDe(std::vector<float> historial)
{
    if (historial.size() < ratiosMinimos)
        return 1.0f;
    std::sort(historial.begin(), historial.end());
    return historial[size_t(double(historial.size() - 1) * 0.9)];
}

float DetectorVozEncima::umbral(float acople) { return std::max(1.7f * acople, acople + 0.45f); }

bool DetectorVozEncima::bloque(float mic, float salida, std::size_t retraso)
{
    if (salida <= salidaMinima) {
        bloquesEncima_ = 0;
        return false;
    }
    salidas_.push_back(salida);
    if (salidas_.size() > salidasRecientes + margenRetraso + retrasoMaximo)
        salidas_.pop_front();
    // Newer output than the block heard only raises the bar: the capture's
    // latency is an estimate, and a cut on the room's own echo is worse
    // than a voice heard a block later.
    const std::size_t n = std::min(salidas_.size(),
                                   salidasRecientes + margenRetraso + std::min(retraso, retrasoMaximo));
    const float razon = mic / *std::max_element(salidas_.end() - std::ptrdiff_t(n), salidas_.end());
    razon_ = razon;
    medidas_.push_back(razon);
    if (medidas_.size() > medidasGuardadas)
        medidas_.pop_front();
    acople_ = std::max(acopleDe({historialEco_.begin(), historialEco_.end()}), piso());
    if (mic > micMinimo && razon > umbral(acople_)) {
        // A barge-in block is never learned as echo; none is judged before
        // the playback's echo was measured.
        if (medidas_.size() < medidasMinimas) {
            bloquesEncima_ = 0;
            return false;
        }
        if (++bloquesEncima_ < 2)
            return false;
        // The two blocks heard as a person are not the room's own voice.
        medidas_.pop_back();
        medidas_.pop_back();
        bloquesEncima_ = 0;
        return true;
    }
    bloquesEncima_ = 0;
    historialEco_.push_back(razon);
    if (historialEco_.size() > ratiosGuardados)
        historialEco_.pop_front();
    return false;
}

float DetectorVozEncima::piso() const
{
    if (medidas_.size() < medidasMinimas)
        return 0;
    return acopleDe({medidas_.begin(), medidas_.end()});
}
