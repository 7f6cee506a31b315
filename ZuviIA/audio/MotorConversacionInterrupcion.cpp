// Barge-in over the engine's own voice and the background-music state that
// projects mode asks about when it closes an utterance.
#include "audio/MotorConversacion.h"

#include "core/Registro.h"

#include <algorithm>
#include <utility>

namespace {

constexpr qint64 msMusicaAhora = 2500;

} // namespace

bool MotorConversacion::hayMusicaAhoraBloqueado() const
{
    if (clasificaciones_.empty())
        return false;
    const Clasificacion& c = clasificaciones_.back();
    return reloj_.monotono().count() - c.ms < msMusicaAhora && c.musical;
}

qint64 MotorConversacion::msMonotonos(const QDateTime& desde) const
{
    return reloj_.monotono().count() - desde.msecsTo(reloj_.ahora());
}

bool MotorConversacion::hayMusicaAhora() const
{
    std::lock_guard g(lock_);
    return hayMusicaAhoraBloqueado();
}

std::size_t MotorConversacion::bloquesTarde(const BloqueAudio& bloque, std::chrono::steady_clock::time_point ahora)
{
    if (bloque.sonado == std::chrono::steady_clock::time_point{} || bloque.frecuencia <= 0 || bloque.frames() <= 0)
        return 0;
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(ahora - bloque.sonado).count();
    if (us <= 0)
        return 0;
    const qint64 usBloque = std::max<qint64>(1, qint64(bloque.frames()) * 1'000'000 / bloque.frecuencia);
    return std::size_t((us + usBloque - 1) / usBloque);
}

// Step 7 of every block, on the capture thread.
void MotorConversacion::detectarVozEncima(float mic, std::size_t tarde, const Avisos& avisos)
{
    bool hablando;
    float salida;
    bool musica;
    {
        std::lock_guard g(lock_);
        hablando = habla_->hablando();
        salida = std::max(nivelSalidaBloqueado(), std::exchange(picoSalida_, 0.0f));
        musica = hayMusicaAhoraBloqueado();
    }
    if (!hablando || salida <= DetectorVozEncima::salidaMinima
        || (musica && ajustes_.booleano(QStringLiteral("ignorarMusica"), true))) {
        vozEncima_.reiniciar();
        return;
    }
    if (!vozEncima_.bloque(mic, salida, tarde))
        return;
    Registro::anotar(QStringLiteral("Duplex: voz encima (razón %1 > umbral %2, mic %3, captura %4 bloques tarde)")
                         .arg(double(vozEncima_.razon()), 0, 'f', 2)
                         .arg(double(vozEncima_.umbral()), 0, 'f', 2)
                         .arg(double(mic), 0, 'f', 3)
                         .arg(tarde));
    if (avisos.vozEncima)
        avisos.vozEncima();
}

bool MotorConversacion::musicaDominante(const std::vector<double>& musicas)
{
    if (musicas.empty())
        return false;
    const auto conMusica = std::count_if(musicas.begin(), musicas.end(), [](double m) { return m > 0.4; });
    return double(conMusica) / double(musicas.size()) >= 0.5;
}

float MotorConversacion::cercaniaDeVoz(std::vector<float> niveles)
{
    if (niveles.size() < 5)
        return 0;
    std::sort(niveles.begin(), niveles.end());
    const double n1 = double(niveles.size() - 1);
    const float fuerte = niveles[size_t(n1 * 0.9)];
    const float quieto = niveles[size_t(n1 * 0.15)];
    return fuerte / std::max(quieto, 0.0005f);
}

bool MotorConversacion::musicaDominante(const QDateTime& desde) const
{
    const qint64 d = msMonotonos(desde);
    std::vector<double> musicas;
    {
        std::lock_guard g(lock_);
        for (const Clasificacion& c : clasificaciones_) {
            // Judged by the state each reading left, so the quiet stretches
            // of continuous music count as music.
            if (c.ms >= d)
                musicas.push_back(c.musical ? 1.0 : 0.0);
        }
    }
    return musicaDominante(musicas);
}

float MotorConversacion::cercaniaDeVoz(const QDateTime& desde) const
{
    const qint64 d = msMonotonos(desde);
    std::vector<float> niveles;
    {
        std::lock_guard g(lock_);
        for (const Nivel& n : nivelesRecientes_) {
            if (n.ms >= d)
                niveles.push_back(n.rms);
        }
    }
    return cercaniaDeVoz(std::move(niveles));
}
