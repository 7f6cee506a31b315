#pragma once

#include "plataforma/Reconocedor.h"

#include <QString>

#include <optional>

// What the window's notices say when listening cannot start, from the
// piece that is missing. The banner, the settings, the room's notice and
// the dictation line all read it here, so they never disagree.
namespace ConsejoEscucha {

enum class Accion {
    instalar,        // the recognizer installer (library and/or model)
    elegirMicrofono, // the system's sound settings
};

struct Consejo {
    QString titulo;
    QString detalle;
    QString boton;
    Accion accion = Accion::instalar;
    bool operator==(const Consejo&) const = default;
};

// None when nothing is missing. `tamanoModelo` is the model's download
// size as shown ("39 MB").
std::optional<Consejo> consejo(bool microfono, FaltaReconocimiento pieza, const QString& tamanoModelo);

// One sentence naming what is missing, for places without the banner's
// button (the room, the tray, the dictation line); it names no place, so
// it is right wherever it shows.
QString frase(bool microfono, FaltaReconocimiento pieza);

// A notice after a new answer: one that named what was missing (one of
// frase's) names what is missing now, or goes when nothing is; any other
// notice stays as it is.
std::optional<QString> renovar(const std::optional<QString>& aviso, bool microfono, FaltaReconocimiento pieza);

// The installer must put the library in place first.
bool faltaBiblioteca(FaltaReconocimiento pieza);

} // namespace ConsejoEscucha
