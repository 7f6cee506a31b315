#include "ventana/AvisoGuardado.h"

#include "ventana/AvisoAlmacen.h"
#include "ventana/TarjetaAviso.h"
#include "core/Almacen.h"
#include "core/Perfiles.h"
#include "plataforma/Escritura.h"
#include "vistas/TextoCorto.h"

#include <QPushButton>
#include <QToolButton>

#include <cerrno>

QString AvisoGuardado::titulo(const QString& que, const QString& motivo)
{
    const bool espacio = motivo == Escritura::motivo(ENOSPC) || motivo == Escritura::motivo(EDQUOT);
    return QStringLiteral("No pude guardar %1: %2. Lo último guardado sigue intacto y lo volveré a intentar solo%3.")
        .arg(que, motivo, espacio ? QStringLiteral("; libera espacio en el disco") : QString());
}

AvisoGuardado::AvisoGuardado(Almacen& almacen, Perfiles& perfiles, QWidget* parent)
    : QWidget(parent), almacen_(almacen), perfiles_(perfiles)
{
    setObjectName(QStringLiteral("avisoGuardado"));
    tarjeta_ = AvisoAlmacen::armar(this, descartar_);
    // Nothing to show or open: the close button is all it needs.
    tarjeta_->boton()->hide();
    connect(descartar_, &QToolButton::clicked, this, [this] {
        descartado_ = true;
        seguir();
    });
    connect(&almacen_, &Almacen::errorGuardadoCambiado, this, &AvisoGuardado::seguir);
    connect(&perfiles_, &Perfiles::errorGuardadoCambiado, this, &AvisoGuardado::seguir);
    seguir();
}

void AvisoGuardado::seguir()
{
    const auto conversaciones = almacen_.errorGuardado();
    const auto personas = perfiles_.errorGuardado();
    if (!conversaciones && !personas)
        descartado_ = false;
    if (conversaciones)
        tarjeta_->setTitulo(titulo(QStringLiteral("tus conversaciones"), *conversaciones));
    else if (personas)
        tarjeta_->setTitulo(titulo(QStringLiteral("las personas que conozco"), *personas));
    tarjeta_->setDetalle(QString());
    tarjeta_->detalle()->setVisible(false);
    setVisible((conversaciones || personas) && !descartado_);
}
