#include "vistas/Iconos.h"

#include "vistas/Tema.h"

#include <QDir>
#include <QGuiApplication>
#include <QIconEngine>
#include <QLabel>
#include <QPainter>
#include <QStandardPaths>

namespace {

// A theme's symbolic icon, drawn in the palette's text colour while the
// application is dark: the themes draw them dark grey, for light windows.
class SimboloTenido : public QIconEngine {
public:
    explicit SimboloTenido(QIcon base, bool segmento = false) : base_(std::move(base)), segmento_(segmento) {}

    QIconEngine* clone() const override { return new SimboloTenido(base_, segmento_); }
    bool isNull() override { return base_.isNull(); }
    QString iconName() override { return base_.name(); }
    QSize actualSize(const QSize& tamano, QIcon::Mode modo, QIcon::State estado) override
    {
        return base_.actualSize(tamano, modo, estado);
    }
    QList<QSize> availableSizes(QIcon::Mode modo, QIcon::State estado) override
    {
        return base_.availableSizes(modo, estado);
    }

    QPixmap pixmap(const QSize& tamano, QIcon::Mode modo, QIcon::State estado) override
    {
        return scaledPixmap(tamano, modo, estado, 1.0);
    }

    QPixmap scaledPixmap(const QSize& tamano, QIcon::Mode modo, QIcon::State estado, qreal escala) override
    {
        QPixmap p = base_.pixmap(tamano, escala, modo, estado);
        const QPalette paleta = QGuiApplication::palette();
        if (p.isNull() || (!Tema::esOscura(paleta) && !segmento_))
            return p;
        const bool elegido = modo == QIcon::Selected || (segmento_ && estado == QIcon::On);
        const QColor color = elegido                   ? paleta.color(QPalette::HighlightedText)
                             : modo == QIcon::Disabled ? paleta.color(QPalette::Disabled, QPalette::WindowText)
                                                       : paleta.color(QPalette::WindowText);
        QPainter pintor(&p);
        pintor.setCompositionMode(QPainter::CompositionMode_SourceIn);
        pintor.fillRect(p.rect(), color);
        return p;
    }

    void paint(QPainter* pintor, const QRect& rect, QIcon::Mode modo, QIcon::State estado) override
    {
        const qreal escala = pintor->device() ? pintor->device()->devicePixelRatioF() : 1.0;
        pintor->drawPixmap(rect, scaledPixmap(rect.size(), modo, estado, escala));
    }

private:
    QIcon base_;
    bool segmento_;
};

// The symbols no icon theme has, drawn here: a waveform is five rounded
// bars of the heights a voice makes.
bool dibujable(const QString& simbolo) { return simbolo == QLatin1String("waveform"); }

void dibujar(QPainter* p, const QRectF& caja, const QColor& color)
{
    constexpr double alturas[] = {0.35, 0.7, 1.0, 0.6, 0.3};
    const double paso = caja.width() / 5;
    const double ancho = paso * 0.55;
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    p->setPen(Qt::NoPen);
    p->setBrush(color);
    for (int i = 0; i < 5; ++i) {
        const double alto = caja.height() * 0.9 * alturas[i];
        const QRectF barra(caja.left() + paso * i + (paso - ancho) / 2, caja.center().y() - alto / 2, ancho, alto);
        p->drawRoundedRect(barra, ancho / 2, ancho / 2);
    }
    p->restore();
}

class SimboloDibujado : public QIconEngine {
public:
    QIconEngine* clone() const override { return new SimboloDibujado; }
    QString iconName() override { return QStringLiteral("waveform"); }

    QPixmap pixmap(const QSize& tamano, QIcon::Mode modo, QIcon::State estado) override
    {
        return scaledPixmap(tamano, modo, estado, 1.0);
    }

    QPixmap scaledPixmap(const QSize& tamano, QIcon::Mode modo, QIcon::State, qreal escala) override
    {
        QPixmap p(tamano * escala);
        p.setDevicePixelRatio(escala);
        p.fill(Qt::transparent);
        QPainter pintor(&p);
        dibujar(&pintor, QRectF(QPointF(), QSizeF(tamano)), color(modo));
        return p;
    }

    void paint(QPainter* pintor, const QRect& rect, QIcon::Mode modo, QIcon::State) override
    {
        dibujar(pintor, rect, color(modo));
    }

private:
    static QColor color(QIcon::Mode modo)
    {
        const QPalette paleta = QGuiApplication::palette();
        return modo == QIcon::Selected   ? paleta.color(QPalette::HighlightedText)
               : modo == QIcon::Disabled ? paleta.color(QPalette::Disabled, QPalette::WindowText)
                                         : paleta.color(QPalette::WindowText);
    }
};

}

namespace Iconos {

const QList<std::pair<QString, QString>>& tabla()
{
    static const QList<std::pair<QString, QString>> simbolos{
        {QStringLiteral("ear.fill"), QStringLiteral("audio-input-microphone-symbolic")},
        {QStringLiteral("ear.slash"), QStringLiteral("microphone-disabled-symbolic")},
        {QStringLiteral("folder"), QStringLiteral("folder-symbolic")},
        {QStringLiteral("folder.badge.plus"), QStringLiteral("folder-new-symbolic")},
        {QStringLiteral("person.3.fill"), QStringLiteral("system-users-symbolic")},
        {QStringLiteral("mic.fill"), QStringLiteral("audio-input-microphone-symbolic")},
        {QStringLiteral("checkmark.seal.fill"), QStringLiteral("emblem-ok-symbolic")},
        {QStringLiteral("quote.opening"), QStringLiteral("chat-message-new-symbolic")},
        {QStringLiteral("sparkle"), QStringLiteral("starred-symbolic")},
        {QStringLiteral("chevron.left.forwardslash.chevron.right"), QStringLiteral("utilities-terminal-symbolic")},
        {QStringLiteral("stop.circle.fill"), QStringLiteral("media-playback-stop-symbolic")},
        {QStringLiteral("arrow.up.circle.fill"), QStringLiteral("go-up-symbolic")},
        {QStringLiteral("speaker.slash.fill"), QStringLiteral("audio-volume-muted-symbolic")},
        {QStringLiteral("speaker.slash"), QStringLiteral("audio-volume-muted-symbolic")},
        {QStringLiteral("speaker.wave.2"), QStringLiteral("audio-volume-high-symbolic")},
        {QStringLiteral("speaker.wave.2.fill"), QStringLiteral("audio-volume-high-symbolic")},
        {QStringLiteral("music.note"), QStringLiteral("audio-x-generic-symbolic")},
        {QStringLiteral("mic.slash"), QStringLiteral("microphone-disabled-symbolic")},
        {QStringLiteral("mic"), QStringLiteral("audio-input-microphone-symbolic")},
        {QStringLiteral("laptopcomputer"), QStringLiteral("computer-symbolic")},
        {QStringLiteral("headphones"), QStringLiteral("audio-headphones-symbolic")},
        {QStringLiteral("iphone"), QStringLiteral("phone-symbolic")},
        {QStringLiteral("homepod.2"), QStringLiteral("audio-speakers-symbolic")},
        {QStringLiteral("display"), QStringLiteral("video-display-symbolic")},
        {QStringLiteral("doc.on.doc"), QStringLiteral("edit-copy-symbolic")},
        {QStringLiteral("exclamationmark.triangle.fill"), QStringLiteral("dialog-warning-symbolic")},
        {QStringLiteral("lock.open.fill"), QStringLiteral("changes-allow-symbolic")},
        {QStringLiteral("gearshape"), QStringLiteral("emblem-system-symbolic")},
        {QStringLiteral("sparkles.tv"), QStringLiteral("view-fullscreen-symbolic")},
        {QStringLiteral("text.quote"), QStringLiteral("format-justify-left-symbolic")},
        {QStringLiteral("arrow.down.circle.fill"), QStringLiteral("software-update-available-symbolic")},
        {QStringLiteral("hand.raised.fill"), QStringLiteral("preferences-desktop-accessibility-symbolic")},
        {QStringLiteral("person.crop.circle.fill"), QStringLiteral("avatar-default-symbolic")},
        {QStringLiteral("trash"), QStringLiteral("user-trash-symbolic")},
        {QStringLiteral("exclamationmark.circle.fill"), QStringLiteral("emblem-important-symbolic")},
        {QStringLiteral("sparkles"), QStringLiteral("starred-symbolic")},
        {QStringLiteral("ear"), QStringLiteral("audio-input-microphone-symbolic")},
        {QStringLiteral("person.2"), QStringLiteral("system-users-symbolic")},
        {QStringLiteral("arrow.down.circle"), QStringLiteral("go-down-symbolic")},
        {QStringLiteral("gearshape.2"), QStringLiteral("preferences-system-symbolic")},
        {QStringLiteral("checkmark.circle.fill"), QStringLiteral("emblem-ok-symbolic")},
        {QStringLiteral("circle"), QStringLiteral("radio-symbolic")},
        {QStringLiteral("stop.fill"), QStringLiteral("media-playback-stop-symbolic")},
        {QStringLiteral("hand.tap"), QStringLiteral("input-touchpad-symbolic")},
        {QStringLiteral("ear.trianglebadge.exclamationmark"), QStringLiteral("dialog-warning-symbolic")},
        {QStringLiteral("cube.transparent"), QStringLiteral("applications-graphics-symbolic")},
        {QStringLiteral("printer.filled.and.paper"), QStringLiteral("printer-symbolic")},
        {QStringLiteral("doc.richtext"), QStringLiteral("x-office-document-symbolic")},
        {QStringLiteral("chart.bar.doc.horizontal"), QStringLiteral("x-office-spreadsheet-symbolic")},
        {QStringLiteral("waveform.circle.fill"), QStringLiteral("microphone-sensitivity-high-symbolic")},
        {QStringLiteral("waveform.circle"), QStringLiteral("microphone-sensitivity-high-symbolic")},
        {QStringLiteral("cpu"), QStringLiteral("computer-symbolic")},
        {QStringLiteral("bubble.left.and.text.bubble.right"), QStringLiteral("chat-message-new-symbolic")},
        {QStringLiteral("puzzlepiece.extension"), QStringLiteral("application-x-addon-symbolic")},
        {QStringLiteral("shippingbox"), QStringLiteral("package-x-generic-symbolic")},
        {QStringLiteral("point.3.connected.trianglepath.dotted"), QStringLiteral("network-workgroup-symbolic")},
        {QStringLiteral("macwindow.on.rectangle"), QStringLiteral("focus-windows-symbolic")},
        {QStringLiteral("info.circle"), QStringLiteral("dialog-information-symbolic")},
        {QStringLiteral("waveform.badge.mic"), QStringLiteral("audio-speakers-symbolic")},
        {QStringLiteral("ear.and.waveform"), QStringLiteral("audio-input-microphone-symbolic")},
        {QStringLiteral("power"), QStringLiteral("system-shutdown-symbolic")},
        {QStringLiteral("mic.badge.plus"), QStringLiteral("list-add-symbolic")},
        {QStringLiteral("person.badge.key"), QStringLiteral("dialog-password-symbolic")},
        {QStringLiteral("exclamationmark.shield.fill"), QStringLiteral("security-low-symbolic")},
        {QStringLiteral("circle.dashed"), QStringLiteral("content-loading-symbolic")},
        {QStringLiteral("pause.circle"), QStringLiteral("media-playback-pause-symbolic")},
        {QStringLiteral("text.alignleft"), QStringLiteral("format-justify-left-symbolic")},
    };
    return simbolos;
}

QString nombre(const QString& simbolo)
{
    for (const auto& [s, n] : tabla())
        if (s == simbolo)
            return n;
    return {};
}

QIcon icono(const QString& simbolo)
{
    if (dibujable(simbolo))
        return QIcon(new SimboloDibujado);
    const QString n = nombre(simbolo);
    if (n.isEmpty())
        return {};
    QIcon tema = QIcon::fromTheme(n);
    return tema.isNull() ? tema : QIcon(new SimboloTenido(tema));
}

QIcon segmento(const QString& simbolo)
{
    const QString n = nombre(simbolo);
    const QIcon tema = n.isEmpty() ? QIcon() : QIcon::fromTheme(n);
    return tema.isNull() ? tema : QIcon(new SimboloTenido(tema, true));
}

QPixmap pintado(const QString& simbolo, const QSize& tamano, const QColor& color, qreal escala)
{
    if (dibujable(simbolo)) {
        QPixmap p(tamano * (escala > 0 ? escala : 1));
        p.setDevicePixelRatio(escala > 0 ? escala : 1);
        p.fill(Qt::transparent);
        QPainter pintor(&p);
        dibujar(&pintor, QRectF(QPointF(), QSizeF(tamano)), color);
        return p;
    }
    const QString n = nombre(simbolo);
    const QIcon i = n.isEmpty() ? QIcon() : QIcon::fromTheme(n);
    QPixmap pixmap = escala > 0 ? i.pixmap(tamano, escala) : i.pixmap(tamano);
    if (pixmap.isNull())
        return pixmap;
    QPainter p(&pixmap);
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(pixmap.rect(), color);
    return pixmap;
}

void enEtiqueta(QLabel* etiqueta, const QString& simbolo, int lado)
{
    etiqueta->setProperty("simboloTema", simbolo);
    etiqueta->setPixmap(icono(simbolo).pixmap(QSize(lado, lado), etiqueta->devicePixelRatioF()));
}

void redibujar(QLabel* etiqueta)
{
    const QSize lado = etiqueta->pixmap().deviceIndependentSize().toSize();
    const QString simbolo = etiqueta->property("simboloTema").toString();
    if (!lado.isEmpty() && !simbolo.isEmpty())
        etiqueta->setPixmap(icono(simbolo).pixmap(lado, etiqueta->devicePixelRatioF()));
}

void prepararTema()
{
    // Without a desktop platform theme (offscreen, a bare X server) Qt
    // searches no system icon folder at all.
    QStringList rutas = QIcon::themeSearchPaths();
    QStringList sistema{QDir::homePath() + QStringLiteral("/.icons")};
    sistema << QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("icons"),
                                         QStandardPaths::LocateDirectory);
    for (const QString& r : sistema)
        if (!rutas.contains(r))
            rutas << r;
    QIcon::setThemeSearchPaths(rutas);
    QIcon::setFallbackThemeName(QStringLiteral("Adwaita"));
    if (QIcon::themeName().isEmpty())
        QIcon::setThemeName(QStringLiteral("Adwaita"));
}

}
