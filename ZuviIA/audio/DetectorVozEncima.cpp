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

namespace {

// A rise this steep is a syllable's start, and the other side shows it
// within this factor.
constexpr float subidaMinima = 1.6f;
constexpr float holgura = 1.5f;
// Per block: a coupling learned at once falls to half in about 3 s.
constexpr float caidaSeguido = 0.995f;

} // namespace

void DetectorVozEncima::reiniciar()
{
    bloquesEncima_ = 0;
    salidas_.clear();
    mics_.clear();
    picosMic_.clear();
    // What was on trial stays: the stretch gave no evidence against it.
    antesDePrueba_.reset();
    enPrueba_.clear();
    desdeContra_ = bloquesPrueba;
}

float DetectorVozEncima::subida(const std::deque<float>& xs, std::size_t i)
{
    // Before the first block of a stretch there was silence.
    float mejor = 0;
    for (std::size_t k = 1; k <= 2; ++k)
        mejor = std::max(mejor, xs[i] / std::max(k <= i ? xs[i - k] : 0.0f, 1e-4f));
    return mejor;
}

bool DetectorVozEncima::contraEco(std::size_t retraso) const
{
    const std::size_t desde = retraso > 0 ? retraso - 1 : 0, hasta = retraso + margenRetraso;
    const std::size_t n = picosMic_.size();
    // The microphone rose with no rise of the output to echo.
    const float pico = picosMic_.back();
    if (pico >= micMinimo) {
        const float sube = pico / std::max(n >= 2 ? picosMic_[n - 2] : 0.0f, 0.01f);
        if (sube >= subidaMinima) {
            float mejor = 0;
            for (std::size_t d = desde; d <= hasta && d < n; ++d)
                mejor = std::max(mejor, subida(salidas_, n - 1 - d));
            if (mejor * holgura < sube)
                return true;
        }
    }
    // The output rose `hasta` blocks ago, and the microphone never came
    // near the echo the coupling says.
    if (n > hasta + 2) {
        const std::size_t j = n - 1 - hasta;
        const float esperado = acople_ * salidas_[j];
        if (subida(salidas_, j) >= subidaMinima && esperado >= micMinimo) {
            float mejor = 0;
            for (std::size_t d = desde; d <= hasta; ++d)
                mejor = std::max(mejor, mics_[j + d]);
            if (mejor * holgura < esperado)
                return true;
        }
    }
    return false;
}

void DetectorVozEncima::recalcular()
{
    acople_ = std::max({acopleDe({historialEco_.begin(), historialEco_.end()}), piso(), acopleSeguido_});
}

bool DetectorVozEncima::bloque(float mic, float salida, std::size_t retraso)
{
    if (salida <= salidaMinima) {
        bloquesEncima_ = 0;
        return false;
    }
    constexpr std::size_t guardadas = salidasRecientes + margenRetraso + retrasoMaximo;
    salidas_.push_back(salida);
    mics_.push_back(mic);
    picosMic_.push_back(std::max(mic, picosMic_.empty() ? 0.0f : 0.9f * picosMic_.back()));
    if (salidas_.size() > guardadas) {
        salidas_.pop_front();
        mics_.pop_front();
        picosMic_.pop_front();
    }
    retraso = std::min(retraso, retrasoMaximo);
    desdeContra_ = contraEco(retraso) ? 0 : std::min(desdeContra_ + 1, bloquesPrueba);
    acopleSeguido_ *= caidaSeguido;
    // Newer output than the block heard only raises the bar: the capture's
    // latency is an estimate, and a cut on the room's own echo is worse
    // than a voice heard a block later.
    const std::size_t n = std::min(salidas_.size(), salidasRecientes + margenRetraso + retraso);
    const float razon = mic / *std::max_element(salidas_.end() - std::ptrdiff_t(n), salidas_.end());
    razon_ = razon;
    medidas_.push_back(razon);
    if (medidas_.size() > medidasGuardadas)
        medidas_.pop_front();
    recalcular();

    if (antesDePrueba_ && desdeContra_ == 0) {
        // Not an echo after all: the blocks on trial are judged at the old bar.
        acopleSeguido_ = *antesDePrueba_;
        antesDePrueba_.reset();
        recalcular();
        int seguidos = 0;
        bool persona = false;
        for (const Bloque& b : enPrueba_) {
            seguidos = b.mic > micMinimo && b.razon > umbral(acople_) ? seguidos + 1 : 0;
            persona = persona || seguidos >= 2;
        }
        enPrueba_.clear();
        if (persona) {
            bloquesEncima_ = 0;
            return true;
        }
    }
    if (antesDePrueba_ && enPrueba_.size() >= bloquesPrueba) {
        // The microphone followed the room all along: its echo is learned.
        for (const Bloque& b : enPrueba_)
            historialEco_.push_back(b.razon);
        while (historialEco_.size() > ratiosGuardados)
            historialEco_.pop_front();
        antesDePrueba_.reset();
        enPrueba_.clear();
    }

    bool encima = mic > micMinimo && razon > umbral(acople_);
    if (antesDePrueba_) {
        enPrueba_.push_back({mic, razon});
        if (encima && razon <= acopleNuevoMaximo) {
            acopleSeguido_ = std::max(acopleSeguido_, razon);
            acople_ = std::max(acople_, acopleSeguido_);
            encima = false;
        }
        if (!encima) {
            bloquesEncima_ = 0;
            return false;
        }
    } else if (encima && medidas_.size() >= medidasMinimas && razon <= acopleNuevoMaximo
               && desdeContra_ >= bloquesPrueba) {
        // A level the room's own output explains, with nothing against an
        // echo lately: an echo that appeared, on trial.
        antesDePrueba_ = acopleSeguido_;
        enPrueba_ = {{mic, razon}};
        acopleSeguido_ = std::max(acopleSeguido_, razon);
        acople_ = std::max(acople_, acopleSeguido_);
        bloquesEncima_ = 0;
        return false;
    }
    if (encima) {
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
