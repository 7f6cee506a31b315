#include "plataforma/TemaEscritorio.h"

#include "plataforma/PortalAjustes.h"

#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>

namespace {

const QString espacio = QStringLiteral("org.freedesktop.appearance");
const QString clave = QStringLiteral("color-scheme");

}

TemaEscritorio& TemaEscritorio::compartido()
{
    static auto* t = new TemaEscritorio;
    return *t;
}

std::optional<bool> TemaEscritorio::desdePortal(const QVariant& valor)
{
    const QVariant v = PortalAjustes::desenvolver(valor);
    if (v.metaType() != QMetaType::fromType<uint>())
        return std::nullopt;
    switch (v.toUInt()) {
    case 0:
    case 2:
        return false;
    case 1:
        return true;
    default:
        return std::nullopt;
    }
}

void TemaEscritorio::vigilar(QDBusConnection bus)
{
    if (!bus.isConnected())
        return;
    PortalAjustes::seguir(bus, this, SLOT(ajusteCambiado(QString, QString, QDBusVariant)));
    PortalAjustes::alAparecer(bus, this, [this, bus] { preguntar(bus, QStringLiteral("ReadOne")); });
    preguntar(bus, QStringLiteral("ReadOne"));
}

void TemaEscritorio::preguntar(QDBusConnection bus, const QString& metodo)
{
    QDBusMessage llamada = QDBusMessage::createMethodCall(PortalAjustes::servicio, PortalAjustes::ruta,
                                                          PortalAjustes::interfaz, metodo);
    // A desktop without the portal answers at once rather than start one.
    llamada.setAutoStartService(false);
    llamada << espacio << clave;
    auto* vigia = new QDBusPendingCallWatcher(bus.asyncCall(llamada, 5000), this);
    connect(vigia, &QDBusPendingCallWatcher::finished, this, [this, vigia, bus, metodo] {
        vigia->deleteLater();
        const QDBusMessage respuesta = vigia->reply();
        if (respuesta.type() == QDBusMessage::ReplyMessage && !respuesta.arguments().isEmpty()) {
            if (const auto oscuro = desdePortal(respuesta.arguments().constFirst()))
                aplicar(*oscuro);
            return;
        }
        // Portals before version 2 only have "Read".
        if (metodo != QLatin1String("Read")
            && respuesta.errorName() == QDBusError::errorString(QDBusError::UnknownMethod)) {
            preguntar(bus, QStringLiteral("Read"));
            return;
        }
        // Once at start, and useful on a desktop that looks light by mistake.
        qWarning("Tema: el portal del escritorio no dice si prefiere ventanas oscuras (%s); uso el tema claro",
                 qUtf8Printable(respuesta.errorMessage()));
    });
}

void TemaEscritorio::ajusteCambiado(const QString& espacioCambiado, const QString& claveCambiada,
                                    const QDBusVariant& valor)
{
    if (espacioCambiado != espacio || claveCambiada != clave)
        return;
    if (const auto oscuro = desdePortal(QVariant::fromValue(valor)))
        aplicar(*oscuro);
}

void TemaEscritorio::aplicar(bool oscuro)
{
    if (oscuro_ == oscuro)
        return;
    oscuro_ = oscuro;
    emit oscuroCambiado(oscuro);
}
