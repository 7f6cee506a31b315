#include "ventana/AvisoAjustes.h"

#include "ventana/TarjetaAviso.h"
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
    const QString archivo = AvisoAlmacen::rutaCorta(ajustes.archivo(), casa);
    const QString copia = AvisoAlmacen::rutaCorta(dano->copia, casa);
    switch (dano->caso) {
    case Ajustes::Dano::Caso::apartado:
        // Says what was done: the lines that read are still in use.
        if (dano->conservadas)
            return QStringLiteral("Tus ajustes estaban dañados: guardé una copia en %1 y seguí con los que se podían "
                                  "leer. Revisa los demás.")
                .arg(copia);
        return QStringLiteral("No pude leer tus ajustes; guardé una copia en %1 y usé los valores de fábrica.")
            .arg(copia);
    case Ajustes::Dano::Caso::sinGuardar:
        return QStringLiteral("No pude guardar tus ajustes en %1: %2. Lo seguiré intentando; si cierras Zuvi IA "
                              "antes, se perderán tus cambios.")
            .arg(archivo, dano->motivo);
    case Ajustes::Dano::Caso::ilegible:
        break;
    }
    if (!dano->copia.isEmpty())
        return QStringLiteral("No pude leer tus ajustes de %1: %2. Guardé una copia en %3 y usé los valores de "
                              "fábrica; no tocaré ese archivo, así que lo que cambies se perderá al cerrar Zuvi IA.")
            .arg(archivo, dano->motivo, copia);
    return QStringLiteral("No pude leer tus ajustes de %1: %2. Usé los valores de fábrica; no tocaré ese archivo, así "
                          "que lo que cambies se perderá al cerrar Zuvi IA.")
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
