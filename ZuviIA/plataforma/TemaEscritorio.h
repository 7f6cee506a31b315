#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QVariant>

#include <optional>

class QDBusVariant;

// Whether the desktop prefers dark windows, as the settings portal says
// ("color-scheme" of "org.freedesktop.appearance"); light while no portal
// answers. Follows the portal's changes live.
class TemaEscritorio : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool oscuro READ oscuro NOTIFY oscuroCambiado)

public:
    explicit TemaEscritorio(QObject* parent = nullptr) : QObject(parent) {}
    static TemaEscritorio& compartido();

    bool oscuro() const { return oscuro_; }

    // Asks the portal on `bus` now and follows its announcements there.
    void vigilar(QDBusConnection bus);

    // The preference in a portal value, however deeply wrapped: dark for
    // 1, light for 0 (no preference) and 2; none for anything else.
    static std::optional<bool> desdePortal(const QVariant& valor);

signals:
    void oscuroCambiado(bool oscuro);

private slots:
    void ajusteCambiado(const QString& espacio, const QString& clave, const QDBusVariant& valor);

private:
    void preguntar(QDBusConnection bus, const QString& metodo);
    void aplicar(bool oscuro);

    bool oscuro_ = false;
};
