#pragma once

#include "audio/VozNeural.h"

#include <QString>

#include <optional>

class Ajustes;

// What every view says of the voice that speaks, from the service's
// handshake: the natural voice is named only when its engine answered.
namespace TextosVoz {

inline const QString basica = QStringLiteral("Voz básica (espeak-ng)");
inline const QString natural = QStringLiteral("Qwen3-TTS local");
inline const QString cargando = QStringLiteral("Instalada, cargando…");

struct Vista {
    QString insignia;        // the card badge's detail
    QString tarjeta;         // the card's text
    QString estado;          // the settings panel's "Estado"
    bool reinstalar = false; // installed, yet its model did not load
    bool operator==(const Vista&) const = default;
};

// Above this the install leaves the natural voice off: the basic voice
// answers at once.
inline constexpr int maximoPrimeraMs = 3000;
// The install's measure of the time to the first sample, in ms.
inline const QString claveMedida = QStringLiteral("vozNeuralPrimeraMs");
std::optional<int> medida(const Ajustes& ajustes);

// `instalada`: the install finished with the model loaded once;
// `activada`: the "vozNeural" setting; `aqui`: what would run on this
// computer and how soon answers would sound, said before the download;
// `primeraMs`: the install's measure; `descargaGB`: what the install
// downloads on this computer.
Vista vista(bool instalada, bool activada, const EstadoVoz& estado, const QString& aqui = {},
            std::optional<int> primeraMs = {}, int descargaGB = VozNeural::descargaGB);

// Why the voice service ended before it was ready, for the user: from its
// exit code and the last line it wrote on its standard error.
QString caida(int codigo, const QString& ultimaLinea);

}
