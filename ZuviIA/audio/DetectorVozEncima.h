#pragma once

#include <cstddef>
#include <deque>
#include <optional>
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
// The echo may also appear or grow in the middle of a session (headphones
// unplugged, speakers turned up) while the coupling learned so far is that
// of a silent microphone. A level above the bar that the room's own output
// can explain (no louder than 1.5 times it) is then taken as echo for a
// while and the coupling raised at once; it stays only if the microphone
// goes on following the output at the capture's delay: each of its rises
// comes when the output rose, and each rise of the output reaches it as
// loud as that coupling says. Evidence against it (a person's voice rising
// on its own, or falling silent while the room goes on) takes the raise
// back and judges those blocks again at the old bar.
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
    // An echo that appears is learned at once only up to this ratio.
    static constexpr float acopleNuevoMaximo = 1.5f;
    // Blocks (about 0.7 s) a coupling learned at once stays on trial, and
    // without evidence against an echo before one is.
    static constexpr std::size_t bloquesPrueba = 32;

    // One microphone block of RMS `mic`, captured `retraso` blocks before
    // the output played at `salida` (0 when not speaking, or when music must
    // not be talked over). True on the second qualifying block in a row;
    // counting starts again after it.
    bool bloque(float mic, float salida, std::size_t retraso = 0);
    // Nothing playing: the count goes back to zero, and the output heard
    // before is forgotten.
    void reiniciar();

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
    // How far `xs[i]` stands above the lower of the one or two before it,
    // or above silence at the start.
    static float subida(const std::deque<float>& xs, std::size_t i);
    struct Bloque {
        float mic;
        float razon;
    };
    // Whether the newest block goes against the microphone following the
    // output at that delay.
    bool contraEco(std::size_t retraso) const;
    void recalcular();

    std::deque<float> historialEco_;
    std::deque<float> medidas_;
    // Of the stretch being spoken, aligned block by block.
    std::deque<float> salidas_;
    std::deque<float> mics_;
    std::deque<float> picosMic_; // the microphone's level, falling a tenth a block
    float acople_ = 0;
    float razon_ = 0;
    int bloquesEncima_ = 0;
    // The coupling learned at once, falling slowly; the value before the
    // trial while one runs, and its blocks.
    float acopleSeguido_ = 0;
    std::optional<float> antesDePrueba_;
    std::vector<Bloque> enPrueba_;
    std::size_t desdeContra_ = bloquesPrueba;
};
