#pragma once

#include <QObject>
#include <QVariant>

#include <optional>

class QDBusVariant;
class QFileSystemWatcher;

// Whether the desktop asked for less motion: GNOME's "enable-animations"
// turned off, or KDE's animation speed set to instant. The views' springs
// end at once while it holds.
class MovimientoReducido : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool reducido READ reducido NOTIFY reducidoCambiado)

public:
    explicit MovimientoReducido(QObject* parent = nullptr) : QObject(parent) {}
    static MovimientoReducido& compartido();

    bool reducido() const { return gnome_ == false || kde_ == true; }

    // Reads the desktop's choice now (the file at once, the settings portal
    // when it answers) and follows its changes; `kdeglobals` is KDE's file.
    void vigilar(const QString& kdeglobals);
    // For a window built without a desktop to ask.
    void fijar(bool reducido);

    // The KDE answer in a "kdeglobals" text: reduced when the [KDE]
    // group's AnimationDurationFactor is 0; none when it is not set.
    static std::optional<bool> desdeKdeglobals(const QString& texto);
    // One setting read from, or announced by, the settings portal:
    // GNOME's answer, KDE's answer, or none for any other setting.
    struct Lectura {
        std::optional<bool> gnome;
        std::optional<bool> kde;
    };
    static Lectura desdePortal(const QString& espacio, const QString& clave, const QVariant& valor);

signals:
    void reducidoCambiado(bool reducido);

private slots:
    void ajusteCambiado(const QString& espacio, const QString& clave, const QDBusVariant& valor);

private:
    void aplicar(std::optional<bool> gnome, std::optional<bool> kde);
    void leerKdeglobals();
    void preguntarPortal(const QString& espacio, const QString& clave);

    std::optional<bool> gnome_;
    std::optional<bool> kde_;
    QString kdeglobals_;
    QFileSystemWatcher* vigia_ = nullptr;
};
