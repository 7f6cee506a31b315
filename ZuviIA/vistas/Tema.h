#pragma once

#include <QColor>
#include <QPalette>

// The application's colours, light or dark as the desktop prefers.
namespace Tema {

// The style's own light palette, or its dark counterpart: the same accent,
// light text on dark grounds, and secondary text readable on both.
QPalette paleta(bool oscuro);

// Whether `p` draws light text on a dark window.
bool esOscura(const QPalette& p);

// The tones a notice, a warning or a success is drawn in, text and symbol
// alike, readable on the grounds of the palette they are for.
enum class Tono { naranja, verde, morado };
QColor tono(Tono t, bool oscuro);
// For the application's palette as it is now.
QColor tono(Tono t);

// A colour a view set for `rol`, in `despues`: the one `antes` had for
// that role, or its secondary text's, becomes `despues`'s; a colour of a
// tone becomes the same tone in `despues`; any other colour
// (the room's white) stays.
QColor trasladar(const QColor& color, QPalette::ColorGroup grupo, QPalette::ColorRole rol, const QPalette& antes,
                 const QPalette& despues);

// The application's palette set to `p`; the colours views took from the
// palette before, and the symbols drawn in them, follow.
void aplicar(const QPalette& p);

// Sets the application's palette now and whenever the desktop's
// preference changes. Once, after the QApplication exists.
void seguirEscritorio();

}
