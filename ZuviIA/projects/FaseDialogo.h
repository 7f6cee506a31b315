#pragma once

// The question the room has open, if any. One at a time: the question
// asked last is the one the next utterance answers.
enum class FaseDialogo {
    libre,              // nothing asked: every utterance is routed as it comes
    esperandoModalidad, // individual or group? (the greeting asks it)
    enPresentaciones,   // a meeting's people introduce themselves
    esperandoNombre,    // who does the room work with?
    preguntaContinuar,  // go on with the person's last project or start anew?
};

// Whatever is said now answers the room: no echo or music guard may drop
// it, and only the commands that leave the question are taken.
constexpr bool esperaRespuesta(FaseDialogo fase)
{
    return fase == FaseDialogo::esperandoModalidad || fase == FaseDialogo::enPresentaciones;
}
