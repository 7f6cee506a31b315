#include "settings/SeccionActualizaciones.h"

#include "plataforma/Ajustes.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using Caso = EstadoActualizacion::Caso;

namespace {

// A message that already says it could not ("no se pudo conectar…") is
// not said twice.
QString noSePudo(const QString& mensaje)
{
    const QString prefijo = QStringLiteral("no se pudo ");
    if (mensaje.startsWith(prefijo, Qt::CaseInsensitive))
        return QStringLiteral("No se pudo ") + mensaje.mid(prefijo.size());
    return QStringLiteral("No se pudo: ") + mensaje;
}

QString haceCuanto(const QDateTime& cuando, const QDateTime& ahora)
{
    const qint64 minutos = std::max<qint64>(0, cuando.secsTo(ahora) / 60);
    if (minutos < 1)
        return QStringLiteral("hace menos de 1 min");
    if (minutos < 60)
        return QStringLiteral("hace %1 min").arg(minutos);
    if (minutos < 48 * 60)
        return QStringLiteral("hace %1 h").arg(minutos / 60);
    return QStringLiteral("hace %1 días").arg(minutos / (24 * 60));
}

QLabel* textoEntero(const QString& nombre)
{
    auto* l = new QLabel;
    l->setObjectName(nombre);
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l->setMinimumWidth(200);
    return l;
}

QString fecha(const QDateTime& cuando) { return cuando.toLocalTime().toString(QStringLiteral("dd/MM/yyyy HH:mm")); }

}

QString SeccionActualizaciones::textoEstado(const Actualizador::Estado& estado, const RevisionActualizacion& revision)
{
    switch (estado.caso) {
    case Caso::alDia: {
        if (!revision.fallida)
            return QStringLiteral("Al día");
        // What the last check said and why; the line under it says when.
        const QString fallo = revision.fallo.isEmpty() ? QStringLiteral("No se pudo comprobar")
                                                       : noSePudo(revision.fallo);
        return revision.correcta ? fallo + QStringLiteral("; al día según la anterior") : fallo;
    }
    case Caso::buscando:
        return QStringLiteral("Buscando…");
    case Caso::descargando:
        return QStringLiteral("Descargando…");
    case Caso::instalando:
        return QStringLiteral("Instalando…");
    case Caso::disponible:
        return QStringLiteral("Disponible: ") + estado.texto;
    case Caso::lista:
        return QStringLiteral("Lista para instalar: ") + estado.texto;
    case Caso::error:
        return noSePudo(estado.texto);
    }
    return {};
}

QString SeccionActualizaciones::textoRevision(const RevisionActualizacion& revision, const QDateTime& ahora,
                                              const Actualizador::Estado& estado)
{
    if (!revision.fallida)
        return revision.correcta ? fecha(*revision.correcta) : QStringLiteral("Todavía ninguna");
    QString texto = haceCuanto(*revision.fallida, ahora);
    texto[0] = texto[0].toUpper();
    // The state line above already says why when it tells this failure.
    const bool dicho = estado.caso == Caso::alDia || estado.caso == Caso::error;
    if (!dicho && !revision.fallo.isEmpty())
        texto += QStringLiteral(", sin éxito: ") + revision.fallo;
    texto += QLatin1Char('.');
    if (revision.correcta)
        texto += QStringLiteral(" La última correcta fue el ") + fecha(*revision.correcta) + QLatin1Char('.');
    return texto;
}

SeccionActualizaciones::Botones SeccionActualizaciones::botones(const Actualizador::Estado& estado)
{
    return {estado.caso == Caso::lista, estado.caso != Caso::buscando && estado.caso != Caso::descargando};
}

QString SeccionActualizaciones::textoVersion(const QString& version, qint64 build)
{
    return version + QStringLiteral(" (build ") + QString::number(build) + QLatin1Char(')');
}

QString SeccionActualizaciones::pie(const QString& servidor)
{
    return QStringLiteral("Se instalan solo cuando la zuvi está desocupada. Cada versión viene firmada y se verifica "
                          "antes de instalar. Servidor: ")
           + servidor;
}

SeccionActualizaciones::SeccionActualizaciones(Actualizador& act, Ajustes& ajustes, QWidget* parent)
    : FormularioAjustes(parent), act_(act), ajustes_(ajustes)
{
    setObjectName(QStringLiteral("seccionActualizaciones"));
    const Grupo primera = seccion({});
    primera.encabezado->hide();
    auto* version = new QLabel(textoVersion(act_.instalacionActual().version, act_.instalacionActual().build));
    version->setObjectName(QStringLiteral("version"));
    version->setTextFormat(Qt::PlainText);
    version->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    primera.filas->addWidget(fila(QStringLiteral("Versión instalada"), version, primera.marco));
    // An error's text can come from the network: plain, whole, wrapped.
    estado_ = textoEntero(QStringLiteral("estado"));
    primera.filas->addWidget(fila(QStringLiteral("Estado"), estado_, primera.marco));
    revision_ = textoEntero(QStringLiteral("revision"));
    primera.filas->addWidget(fila(QStringLiteral("Última comprobación"), revision_, primera.marco));

    auto* filaBotones = new QWidget(primera.marco);
    auto* capaBotones = new QHBoxLayout(filaBotones);
    capaBotones->setContentsMargins(0, 0, 0, 0);
    capaBotones->addStretch(1);
    instalar_ = new QPushButton(QStringLiteral("Instalar ahora"), filaBotones);
    instalar_->setObjectName(QStringLiteral("instalarAhora"));
    instalar_->setDefault(true);
    buscar_ = new QPushButton(QStringLiteral("Buscar ahora"), filaBotones);
    buscar_->setObjectName(QStringLiteral("buscarAhora"));
    capaBotones->addWidget(instalar_);
    capaBotones->addWidget(buscar_);
    primera.filas->addWidget(filaBotones);

    const Grupo segunda = seccion({}, pie(act_.instalacionActual().manifiesto.host()));
    segunda.encabezado->hide();
    automatica_ = new QCheckBox(QStringLiteral("Instalar actualizaciones automáticamente"), segunda.marco);
    automatica_->setObjectName(QStringLiteral("automatica"));
    automatica_->setChecked(act_.automatica());
    segunda.filas->addWidget(automatica_);

    connect(instalar_, &QPushButton::clicked, &act_, &Actualizador::instalar);
    connect(buscar_, &QPushButton::clicked, &act_, [a = &act_] { a->buscar(false); });
    connect(automatica_, &QCheckBox::clicked, this,
            [this](bool valor) { ajustes_.escribir(QStringLiteral("actualizarSola"), valor); });
    connect(&act_, &Actualizador::estadoCambiado, this, &SeccionActualizaciones::seguir);
    connect(&act_, &Actualizador::revisionCambiada, this, &SeccionActualizaciones::seguir);
    seguir();
}

void SeccionActualizaciones::showEvent(QShowEvent* e)
{
    FormularioAjustes::showEvent(e);
    // "hace N min" counts from now.
    seguir();
}

void SeccionActualizaciones::seguir()
{
    const Actualizador::Estado& estado = act_.estado();
    estado_->setText(textoEstado(estado, act_.revision()));
    revision_->setText(textoRevision(act_.revision(), act_.ahora(), estado));
    const Botones b = botones(estado);
    instalar_->setVisible(b.instalar);
    buscar_->setEnabled(b.buscar);
}
