#include "onboarding/TarjetaReconocimiento.h"

#include "onboarding/InsigniaEstado.h"
#include "core/ConsejoEscucha.h"
#include "plataforma/ComprobacionPermisos.h"
#include "setup/InstaladorReconocimiento.h"
#include "onboarding/Tarjeta.h"

#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

FaltaReconocimiento TarjetaReconocimiento::pieza(bool modeloEnDisco, std::optional<FaltaReconocimiento> respuesta)
{
    if (respuesta && *respuesta != FaltaReconocimiento::nada)
        return *respuesta;
    return modeloEnDisco ? FaltaReconocimiento::nada : FaltaReconocimiento::modelo;
}

QString TarjetaReconocimiento::texto(FaltaReconocimiento pieza, qint64 bytes)
{
    if (const auto c = ConsejoEscucha::consejo(true, pieza, InstaladorReconocimiento::tamano(bytes)))
        return c->detalle;
    return QStringLiteral("El modelo de voz en español con el que la zuvi te entiende. Funciona en tu computador, sin "
                          "internet.");
}

TarjetaReconocimiento::TarjetaReconocimiento(InstaladorReconocimiento& instalador, ComprobacionPermisos* comprobacion,
                                             QWidget* parent)
    : QWidget(parent), instalador_(instalador), comprobacion_(comprobacion)
{
    setObjectName(QStringLiteral("tarjetaReconocimiento"));
    auto* accesorio = new QWidget;
    auto* columna = new QVBoxLayout(accesorio);
    columna->setContentsMargins(0, 0, 0, 0);
    columna->setSpacing(6);
    insignia_ = new InsigniaEstado(instalador_.estado(), accesorio);
    instalar_ = new QPushButton(accesorio);
    instalar_->setObjectName(QStringLiteral("instalarReconocimiento"));
    instalar_->setAutoDefault(false);
    connect(instalar_, &QPushButton::clicked, this,
            [this] { instalador_.instalar(ConsejoEscucha::faltaBiblioteca(pieza())); });
    avance_ = new QProgressBar(accesorio);
    avance_->setObjectName(QStringLiteral("avanceReconocimiento"));
    avance_->setRange(0, 100);
    cancelar_ = new QPushButton(QStringLiteral("Cancelar"), accesorio);
    cancelar_->setObjectName(QStringLiteral("cancelarReconocimiento"));
    cancelar_->setAutoDefault(false);
    connect(cancelar_, &QPushButton::clicked, this, [this] { instalador_.cancelar(); });
    columna->addWidget(insignia_, 0, Qt::AlignRight);
    columna->addWidget(avance_);
    columna->addWidget(instalar_, 0, Qt::AlignRight);
    columna->addWidget(cancelar_, 0, Qt::AlignRight);

    auto* capa = new QVBoxLayout(this);
    capa->setContentsMargins(0, 0, 0, 0);
    tarjeta_ = new Tarjeta(QStringLiteral("ear"), QStringLiteral("Reconocimiento de voz en español"), QString(),
                           accesorio, this);
    capa->addWidget(tarjeta_);

    connect(&instalador_, &InstaladorReconocimiento::estadoCambiado, this, &TarjetaReconocimiento::mostrar);
    connect(&instalador_, &InstaladorReconocimiento::progresoCambiado, this, &TarjetaReconocimiento::mostrar);
    if (comprobacion_) {
        connect(comprobacion_, &ComprobacionPermisos::respondida, this, &TarjetaReconocimiento::mostrar);
        // What was just installed is asked about at once.
        connect(&instalador_, &InstaladorReconocimiento::estadoCambiado, this, [this] {
            if (instalador_.estado().es(EstadoPaso::Tipo::listo))
                comprobacion_->comprobar();
        });
        comprobacion_->comprobar();
    }
    instalador_.refrescar();
    mostrar();
}

FaltaReconocimiento TarjetaReconocimiento::pieza() const
{
    const auto r = comprobacion_ ? comprobacion_->ultima() : std::nullopt;
    return pieza(instalador_.instalado(), r ? std::optional(r->pieza()) : std::nullopt);
}

void TarjetaReconocimiento::mostrar()
{
    const EstadoPaso e = instalador_.estado();
    const FaltaReconocimiento p = pieza();
    const bool enCurso = e.es(EstadoPaso::Tipo::trabajando) || e.es(EstadoPaso::Tipo::error);
    // Between installs the card says what the recognizer lacks, as the
    // banner does; an install under way or failed speaks for itself.
    insignia_->setEstado(enCurso                          ? e
                         : p == FaltaReconocimiento::nada ? EstadoPaso::listo(QStringLiteral("Instalado"))
                                                          : EstadoPaso::falta());
    tarjeta_->setTexto(texto(p, instalador_.modelo().bytes));
    const auto c = ConsejoEscucha::consejo(true, p, InstaladorReconocimiento::tamano(instalador_.modelo().bytes));
    const bool error = e.es(EstadoPaso::Tipo::error);
    instalar_->setVisible(error || (!enCurso && c));
    instalar_->setText(error ? QStringLiteral("Reintentar") : c ? c->boton : QString());
    avance_->setVisible(e.es(EstadoPaso::Tipo::trabajando));
    avance_->setValue(int(instalador_.progreso() * 100));
    cancelar_->setVisible(instalador_.descargando());
}
