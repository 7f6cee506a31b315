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

// A colour a view set for `rol`, in `despues`: the one `antes` had for
// that role, or its secondary text's, becomes `despues`'s; any other
// colour (an orange, the room's white) stays.
QColor trasladar(const QColor& color, QPalette::ColorGroup grupo, QPalette::ColorRole rol, const QPalette& antes,
                 const QPalette& despues);

// The application's palette set to `p`; the colours views took from the
// palette before, and the symbols drawn in them, follow.
void aplicar(const QPalette& p);

// Sets the application's palette now and whenever the desktop's
// preference changes. Once, after the QApplication exists.
void seguirEscritorio();

}
