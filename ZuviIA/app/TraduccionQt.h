#pragma once

#include <QString>

// Qt's own texts (the context menus of text fields, the standard dialog
// buttons) in Spanish, from the system's Qt translations.
namespace TraduccionQt {

// Installs the translation on the running application; false, with a log
// line, when the system has none. Key names are written as the desktop
// writes them in Spanish ("Ctrl+Mayús+P"), with or without it.
bool cargar();

// The name of a key as the desktop writes it; the empty text for a name
// Qt's own translation may keep.
QString tecla(const QString& nombreQt);

}
