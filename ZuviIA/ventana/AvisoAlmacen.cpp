#include "ventana/AvisoAlmacen.h"

#include "ventana/TarjetaAviso.h"
#include "vistas/TextoCorto.h"
#include "core/Almacen.h"
#include "vistas/MostrarCarpeta.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

QString AvisoAlmacen::rutaCorta(const QString& ruta, const QString& casa)
{
    const QString limpia = QDir::cleanPath(ruta);
    const QString raiz = QDir::cleanPath(casa);
    if (!raiz.isEmpty() && raiz != QStringLiteral("/") && limpia.startsWith(raiz + QLatin1Char('/')))
        return QStringLiteral("~") + limpia.mid(raiz.size());
    return limpia;
}

QString AvisoAlmacen::titulo(const QString& apartado, const QString& casa)
{
    return QStringLiteral("No pude leer tus conversaciones; guardé una copia en %1 y empecé de cero.")
        .arg(rutaCorta(apartado, casa));
}

TarjetaAviso* AvisoAlmacen::armar(QWidget* aviso, QToolButton*& descartar)
{
    auto* capa = new QVBoxLayout(aviso);
    capa->setContentsMargins(24, 12, 24, 0);
    auto* tarjeta = new TarjetaAviso(QStringLiteral("exclamationmark.triangle.fill"), QColor(0xff, 0x3b, 0x30), 0.10,
                                     aviso);
    tarjeta->titulo()->setWordWrap(true);
    tarjeta->setBoton(QStringLiteral("Mostrar en el gestor de archivos"));
    tarjeta->boton()->setObjectName(QStringLiteral("mostrarCopia"));
    // Showing a file harms nothing: a plain button, not the warning's red.
    tarjeta->boton()->setStyleSheet(
        QStringLiteral("QPushButton { background: palette(button); color: palette(button-text); "
                       "border: 1px solid palette(mid); border-radius: 6px; padding: 5px 12px; }"));
    descartar = new QToolButton(tarjeta);
    descartar->setObjectName(QStringLiteral("descartarAviso"));
    descartar->setAutoRaise(true);
    descartar->setText(QStringLiteral("✕"));
    descartar->setToolTip(QStringLiteral("Cerrar"));
    descartar->setAccessibleName(QStringLiteral("Cerrar el aviso"));
    if (auto* fila = qobject_cast<QHBoxLayout*>(tarjeta->layout()))
        fila->addWidget(descartar, 0, Qt::AlignTop);
    capa->addWidget(tarjeta);
    return tarjeta;
}

AvisoAlmacen::AvisoAlmacen(Almacen& almacen, Mostrar mostrar, QWidget* parent)
    : QWidget(parent), almacen_(almacen),
      mostrar_(mostrar ? std::move(mostrar)
                       : Mostrar([this](const QString& ruta) { MostrarCarpeta::archivo(this, ruta); }))
{
    setObjectName(QStringLiteral("avisoAlmacen"));
    tarjeta_ = armar(this, descartar_);
    connect(tarjeta_, &TarjetaAviso::pulsado, this, [this] {
        if (const auto ruta = almacen_.apartado())
            mostrar_(*ruta);
    });
    connect(descartar_, &QToolButton::clicked, &almacen_, &Almacen::descartarApartado);
    connect(&almacen_, &Almacen::apartadoCambiado, this, &AvisoAlmacen::seguir);
    seguir();
}

void AvisoAlmacen::seguir()
{
    const auto ruta = almacen_.apartado();
    if (ruta)
        tarjeta_->setTitulo(titulo(*ruta, QDir::homePath()));
    tarjeta_->setDetalle(QString());
    tarjeta_->detalle()->setVisible(false);
    setVisible(ruta.has_value());
}
