#include "vistas/MostrarCarpeta.h"

#include "plataforma/GestorArchivos.h"

#include <QDir>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>

namespace MostrarCarpeta {

QString sinAbridor(const QString& carpeta)
{
    return QStringLiteral("No hay un gestor de archivos que abra la carpeta. Puedes copiar su ruta y abrirla tú:\n\n")
           + QDir::toNativeSeparators(carpeta);
}

static GestorArchivos::AbrirCarpeta abrir(QWidget* padre)
{
    return GestorArchivos::conAbridor(padre, [yo = QPointer<QWidget>(padre)](const QString& carpeta) {
        if (!yo)
            return;
        auto* aviso = new QMessageBox(QMessageBox::Information, QStringLiteral("No se pudo abrir la carpeta"),
                                      sinAbridor(carpeta), QMessageBox::Ok, yo);
        aviso->setObjectName(QStringLiteral("sinAbridor"));
        aviso->setAttribute(Qt::WA_DeleteOnClose);
        aviso->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        aviso->open();
    });
}

void archivo(QWidget* padre, const QString& ruta) { GestorArchivos::mostrar(ruta, abrir(padre)); }

void carpeta(QWidget* padre, const QString& carpeta) { abrir(padre)(QUrl::fromLocalFile(carpeta)); }

}
