#pragma once

#include <cstddef>
#include <deque>
#include <vector>

// Tells someone talking over the room's own voice from that voice's echo:
// the microphone-to-output ratio of ordinary blocks is learned as the echo
// coupling, and two blocks in a row that are loud and stand well above it
// are barge-in. The echo reaches the microphone a little after the output
// level rises, so the ratio of every block played is also measured: nothing
// is judged until half a second of playback was, and the coupling never
// falls below what those measures show, or a loud echo, never learned as
// one, would cut each sentence as it arrived. The echo also goes on
// sounding a little after the output falls between words (the capture comes
// late, the room rings), so a block is measured against the loudest output
// of the last few; the microphone block is `retraso` blocks older than the
// output level it comes with (the capture's latency, which grows on a busy
// machine), so the blocks it may echo reach that much further back.
// Capture thread only.
class DetectorVozEncima {
public:
    static constexpr float salidaMinima = 0.003f; // nothing plays below it
    static constexpr float micMinimo = 0.03f;
    static constexpr std::size_t ratiosMinimos = 8;
    static constexpr std::size_t ratiosGuardados = 30;
    // Blocks of playback measured before barge-in is judged, and kept.
    static constexpr std::size_t medidasMinimas = 24;
    static constexpr std::size_t medidasGuardadas = 150;
    // Blocks of output (about 170 ms) the echo may still be sounding from.
    static constexpr std::size_t salidasRecientes = 8;
    // Blocks (about 130 ms) more for the delay no one reports: the
    // speaker's and the microphone's own, the room's, a software loopback's.
    static constexpr std::size_t margenRetraso = 6;
    // The furthest back a late capture is followed (about a second).
    static constexpr std::size_t retrasoMaximo = 48;

    // One microphone block of RMS `mic`, captured `retraso` blocks before
    // the output played at `salida` (0 when not speaking, or when music must
    // not be talked over). True on the second qualifying block in a row;
    // counting starts again after it.
    bool bloque(float mic, float salida, std::size_t retraso = 0);
    // Nothing playing: the count goes back to zero, and the output heard
    // before is forgotten.
    void reiniciar()
    {
        bloquesEncima_ = 0;
        salidas_.clear();
    }

    float acople() const { return acople_; }
    // The coupling the playback's own measures show; 0 until enough.
    float piso() const;
    float umbral() const { return umbral(acople_); }
    // The last block's microphone-to-output ratio.
    float razon() const { return razon_; }
    // The 90th percentile of the ratios, or 1 with fewer than eight.
    static float acopleDe(std::vector<float> historial);
    static float umbral(float acople);

private:
    std::deque<float> historialEco_;
    std::deque<float> medidas_;
    std::deque<float> salidas_;
    float acople_ = 0;
    float razon_ = 0;
    int bloquesEncima_ = 0;
};
