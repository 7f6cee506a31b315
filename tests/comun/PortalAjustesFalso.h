#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QHash>
#include <QObject>
#include <QPair>
#include <QString>

// The desktop's settings portal as xdg-desktop-portal serves it, on a bus
// of the test's own: "Read" answers in two variants, "ReadOne" (version 2)
// in one, an unknown setting is org.freedesktop.portal.Error.NotFound, and
// a change is announced by "SettingChanged". At version 1 "ReadOne" is an
// unknown method, as on portals before it.
class PortalAjustesFalso : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
    Q_PROPERTY(uint version READ version)

public:
    explicit PortalAjustesFalso(uint version = 2) : version_(version) { qRegisterMetaType<QDBusVariant>(); }

    // Serves the portal on the bus at `direccion`; false when it could not.
    bool servir(const QString& direccion)
    {
        bus_ = QDBusConnection::connectToBus(direccion, QStringLiteral("portal-falso"));
        return bus_.isConnected()
               && bus_.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), this,
                                      QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals
                                          | QDBusConnection::ExportAllProperties)
               && bus_.registerService(QStringLiteral("org.freedesktop.portal.Desktop"));
    }

    ~PortalAjustesFalso() override
    {
        if (bus_.isConnected()) {
            bus_.unregisterService(QStringLiteral("org.freedesktop.portal.Desktop"));
            bus_.unregisterObject(QStringLiteral("/org/freedesktop/portal/desktop"));
        }
        QDBusConnection::disconnectFromBus(QStringLiteral("portal-falso"));
    }

    uint version() const { return version_; }

    // Sets a value and announces it, as the desktop's settings do.
    void fijar(const QString& espacio, const QString& clave, const QVariant& valor)
    {
        valores_.insert({espacio, clave}, valor);
        if (bus_.isConnected())
            emit SettingChanged(espacio, clave, QDBusVariant(valor));
    }

public slots:
    QDBusVariant ReadOne(const QString& espacio, const QString& clave)
    {
        if (version_ < 2) {
            sendErrorReply(QDBusError::UnknownMethod, QStringLiteral("No such method “ReadOne”"));
            return {};
        }
        return leer(espacio, clave);
    }

    QDBusVariant Read(const QString& espacio, const QString& clave)
    {
        const QDBusVariant v = leer(espacio, clave);
        return QDBusVariant(QVariant::fromValue(v));
    }

signals:
    void SettingChanged(const QString& espacio, const QString& clave, const QDBusVariant& valor);

private:
    QDBusVariant leer(const QString& espacio, const QString& clave)
    {
        const auto i = valores_.constFind({espacio, clave});
        if (i == valores_.constEnd()) {
            sendErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                           QStringLiteral("Requested setting not found"));
            return {};
        }
        return QDBusVariant(*i);
    }

    uint version_;
    QDBusConnection bus_{QString()};
    QHash<QPair<QString, QString>, QVariant> valores_;
};
