#include "plataforma/MovimientoReducido.h"

#include "plataforma/PortalAjustes.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>

namespace {

const QString espacioGnome = QStringLiteral("org.gnome.desktop.interface");
const QString claveGnome = QStringLiteral("enable-animations");
const QString espacioKde = QStringLiteral("org.kde.kdeglobals.KDE");
const QString claveKde = QStringLiteral("AnimationDurationFactor");
}

MovimientoReducido& MovimientoReducido::compartido()
{
    static auto* m = new MovimientoReducido;
    return *m;
}

std::optional<bool> MovimientoReducido::desdeKdeglobals(const QString& texto)
{
    bool enKde = false;
    std::optional<bool> resultado;
    for (QStringView linea : QStringView(texto).split(u'\n')) {
        linea = linea.trimmed();
        if (linea.startsWith(u'[')) {
            enKde = linea == u"[KDE]";
            continue;
        }
        const qsizetype igual = linea.indexOf(u'=');
        if (!enKde || igual < 0 || linea.left(igual).trimmed() != claveKde)
            continue;
        bool ok = false;
        const double factor = linea.mid(igual + 1).trimmed().toDouble(&ok);
        if (ok)
            resultado = factor <= 0;
    }
    return resultado;
}

MovimientoReducido::Lectura MovimientoReducido::desdePortal(const QString& espacio, const QString& clave,
                                                            const QVariant& valor)
{
    const QVariant v = PortalAjustes::desenvolver(valor);
    if (!v.isValid())
        return {};
    if (espacio == espacioGnome && clave == claveGnome && v.metaType() == QMetaType::fromType<bool>())
        return {!v.toBool(), std::nullopt};
    if (espacio == espacioKde && clave == claveKde) {
        bool ok = false;
        const double factor = v.toDouble(&ok);
        if (ok)
            return {std::nullopt, factor <= 0};
    }
    return {};
}

void MovimientoReducido::fijar(bool reducido) { aplicar(!reducido, std::nullopt); }

void MovimientoReducido::aplicar(std::optional<bool> gnome, std::optional<bool> kde)
{
    const bool antes = reducido();
    gnome_ = gnome;
    kde_ = kde;
    if (reducido() != antes)
        emit reducidoCambiado(reducido());
}

void MovimientoReducido::vigilar(const QString& kdeglobals)
{
    kdeglobals_ = kdeglobals;
    if (!vigia_) {
        // Watched through its folder too: KDE writes the file anew.
        vigia_ = new QFileSystemWatcher(this);
        connect(vigia_, &QFileSystemWatcher::fileChanged, this, &MovimientoReducido::leerKdeglobals);
        connect(vigia_, &QFileSystemWatcher::directoryChanged, this, &MovimientoReducido::leerKdeglobals);
    }
    const QString carpeta = QFileInfo(kdeglobals).absolutePath();
    if (QFileInfo::exists(carpeta))
        vigia_->addPath(carpeta);
    leerKdeglobals();

    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    PortalAjustes::seguir(bus, this, SLOT(ajusteCambiado(QString, QString, QDBusVariant)));
    const auto preguntar = [this] {
        preguntarPortal(espacioGnome, claveGnome);
        preguntarPortal(espacioKde, claveKde);
    };
    PortalAjustes::alAparecer(bus, this, preguntar);
    preguntar();
}

void MovimientoReducido::leerKdeglobals()
{
    QFile archivo(kdeglobals_);
    std::optional<bool> kde;
    // A few lines of settings: read on the spot, as the desktop's own apps do.
    if (archivo.open(QIODevice::ReadOnly))
        kde = desdeKdeglobals(QString::fromUtf8(archivo.readAll()));
    if (vigia_ && archivo.exists() && !vigia_->files().contains(kdeglobals_))
        vigia_->addPath(kdeglobals_);
    aplicar(gnome_, kde);
}

void MovimientoReducido::preguntarPortal(const QString& espacio, const QString& clave)
{
    QDBusMessage llamada = QDBusMessage::createMethodCall(PortalAjustes::servicio, PortalAjustes::ruta,
                                                          PortalAjustes::interfaz, QStringLiteral("Read"));
    // A desktop without the portal answers at once rather than start one.
    llamada.setAutoStartService(false);
    llamada << espacio << clave;
    auto* vigia = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(llamada, 5000), this);
    connect(vigia, &QDBusPendingCallWatcher::finished, this, [this, vigia, espacio, clave] {
        vigia->deleteLater();
        const QDBusMessage respuesta = vigia->reply();
        if (respuesta.type() != QDBusMessage::ReplyMessage || respuesta.arguments().isEmpty())
            return;
        const Lectura l = desdePortal(espacio, clave, respuesta.arguments().constFirst());
        aplicar(l.gnome ? l.gnome : gnome_, l.kde ? l.kde : kde_);
    });
}

void MovimientoReducido::ajusteCambiado(const QString& espacio, const QString& clave, const QDBusVariant& valor)
{
    const Lectura l = desdePortal(espacio, clave, QVariant::fromValue(valor));
    if (l.gnome || l.kde)
        aplicar(l.gnome ? l.gnome : gnome_, l.kde ? l.kde : kde_);
}
