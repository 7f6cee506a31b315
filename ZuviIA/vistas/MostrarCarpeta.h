#pragma once

#include <QString>

class QMessageBox;
class QWidget;

// "Mostrar" buttons: the file manager when one answers, else the first
// folder opener installed, else a note with the path for the user to copy.
namespace MostrarCarpeta {

// The note shown when nothing can open `carpeta`.
QString sinAbridor(const QString& carpeta);

// Shows the file selected in its folder.
void archivo(QWidget* padre, const QString& ruta);
// Opens the folder itself.
void carpeta(QWidget* padre, const QString& carpeta);

}
