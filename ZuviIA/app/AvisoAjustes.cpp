#include "app/AvisoAjustes.h"

#include "app/TarjetaAviso.h"
#include "plataforma/Ajustes.h"
#include "vistas/MostrarCarpeta.h"
#include "vistas/TextoCorto.h"

#include <QDir>
#include <QLabel>
#include <QToolButton>

std::optional<QString> AvisoAjustes::titulo(const Ajustes& ajustes, const QString& casa)
{
    const auto dano = ajustes.dano();
    if (!dano)
        return std::nullopt;
    if (dano->caso == Ajustes::Dano::Caso::apartado)
        return QStringLiteral("No pude leer tus ajustes; guardé una copia en %1 y usé los valores de fábrica.")
            .arg(AvisoAlmacen::rutaCorta(dano->copia, casa));
    const QString archivo = AvisoAlmacen::rutaCorta(ajustes.archivo(), casa);
    if (dano->caso == Ajustes::Dano::Caso::sinGuardar)
        return QStringLiteral("No pude guardar tus ajustes en %1: %2. Tus cambios se perderán al cerrar Zuvi IA.")
            .arg(archivo, dano->motivo);
    return QStringLiteral("No pude leer tus ajustes de %1: %2. Usé los valores de fábrica y no cambiaré ese archivo.")
        .arg(archivo, dano->motivo);
}

AvisoAjustes::AvisoAjustes(Ajustes& ajustes, AvisoAlmacen::Mostrar mostrar, QWidget* parent)
    : QWidget(parent), ajustes_(ajustes),
      mostrar_(mostrar ? std::move(mostrar)
                       : AvisoAlmacen::Mostrar([this](const QString& ruta) { MostrarCarpeta::archivo(this, ruta); }))
{
    setObjectName(QStringLiteral("avisoAjustes"));
    tarjeta_ = AvisoAlmacen::armar(this, descartar_);
    connect(tarjeta_, &TarjetaAviso::pulsado, this, [this] {
        if (ajustes_.dano())
            mostrar_(rutaMostrada());
    });
    connect(descartar_, &QToolButton::clicked, &ajustes_, &Ajustes::descartarDano);
    connect(&ajustes_, &Ajustes::danoCambiado, this, &AvisoAjustes::seguir);
    seguir();
}

// The copy set aside, or the file that could not be read.
QString AvisoAjustes::rutaMostrada() const
{
    const auto dano = ajustes_.dano();
    return dano && !dano->copia.isEmpty() ? dano->copia : ajustes_.archivo();
}

void AvisoAjustes::seguir()
{
    const auto texto = titulo(ajustes_, QDir::homePath());
    if (texto)
        tarjeta_->setTitulo(*texto);
    tarjeta_->setDetalle(QString());
    tarjeta_->detalle()->setVisible(false);
    setVisible(texto.has_value());
}
