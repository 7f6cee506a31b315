#pragma once

#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QString>
#include <QVariant>

#include <functional>

// The desktop's settings portal, as every reader of it names it.
namespace PortalAjustes {

inline const QString servicio = QStringLiteral("org.freedesktop.portal.Desktop");
inline const QString ruta = QStringLiteral("/org/freedesktop/portal/desktop");
inline const QString interfaz = QStringLiteral("org.freedesktop.portal.Settings");

// Calls `ranura` (QString, QString, QDBusVariant) of `receptor` with each
// setting the portal on `bus` announces. The variant's type must be known
// by name before the connection, or Qt cannot match the slot and the
// announcements never arrive.
inline bool seguir(QDBusConnection bus, QObject* receptor, const char* ranura)
{
    qRegisterMetaType<QDBusVariant>();
    return bus.connect(servicio, ruta, interfaz, QStringLiteral("SettingChanged"), receptor, ranura);
}

// Calls `alAparecer` each time the portal takes its name on `bus`: a
// portal started after the application (from the same autostart, say)
// is asked then, as every call to it refuses to start one.
inline void alAparecer(QDBusConnection bus, QObject* receptor, std::function<void()> alAparecer)
{
    auto* vigia = new QDBusServiceWatcher(servicio, bus, QDBusServiceWatcher::WatchForRegistration, receptor);
    QObject::connect(vigia, &QDBusServiceWatcher::serviceRegistered, receptor,
                     [alAparecer = std::move(alAparecer)] { alAparecer(); });
}

// The portal wraps its answers in as many variants as it likes ("Read"
// in two, "ReadOne" and "SettingChanged" in one).
inline QVariant desenvolver(QVariant v)
{
    while (v.metaType() == QMetaType::fromType<QDBusVariant>())
        v = v.value<QDBusVariant>().variant();
    return v;
}

}
