#include "vistas/BotonMicrofono.h"

#include "vistas/ActivarEscucha.h"
#include "vistas/Iconos.h"
#include "vistas/Resorte.h"
#include "assistant/AsistenteVoz.h"
#include "projects/ModoProyectos.h"

#include <QIcon>
#include <QPaintEvent>
#include <QPainter>
#include <QVariantAnimation>
#include <QRadialGradient>

#include <cmath>
#include <vector>

namespace {

constexpr double opacidadAnillo = 0.18;
constexpr double crecimientoAnillo = 0.55;
constexpr double opacidadSombra = 0.35;
constexpr double radioSombra = 0.125;
constexpr double caidaSombra = 20;
constexpr double tamanoSimbolo = 0.4;
// Room around the disc for the ring and the shadow, which the widget
// would otherwise clip.
constexpr double margen = 0.3;

const QColor rojo(255, 59, 48);
const QColor verde(52, 199, 89);
const QColor acento(10, 132, 255);

}

BotonMicrofono::Accion BotonMicrofono::decision(bool continuo, bool activo, ModoProyectos::Estado estado, bool dictando)
{
    if (!continuo)
        return dictando ? Accion::detenerDictado : Accion::iniciarDictado;
    if (estado == ModoProyectos::Estado::hablando)
        return Accion::interrumpir;
    return activo ? Accion::pausar : Accion::activar;
}

QString BotonMicrofono::simbolo(bool continuo, bool escuchando)
{
    if (!escuchando)
        return QStringLiteral("mic.fill");
    return continuo ? QStringLiteral("ear.fill") : QStringLiteral("stop.fill");
}

QString BotonMicrofono::ayuda(bool continuo, bool escuchando)
{
    if (!escuchando)
        return QStringLiteral("Escuchar");
    return continuo ? QStringLiteral("Te estoy escuchando. Pulsa para pausar.") : QStringLiteral("Dejar de escuchar");
}

QString BotonMicrofono::etiqueta(bool escuchando)
{
    return escuchando ? QStringLiteral("Pausar la escucha") : QStringLiteral("Escuchar");
}

QColor BotonMicrofono::color(bool continuo, bool escuchando)
{
    if (!escuchando)
        return acento;
    return continuo ? verde : rojo;
}

std::optional<double> BotonMicrofono::escalaAnillo(bool escuchando, float nivel)
{
    if (!escuchando)
        return std::nullopt;
    return 1.0 + std::clamp(double(nivel), 0.0, 1.0) * crecimientoAnillo;
}

QRegion BotonMicrofono::franjaAnillo(QPointF centro, double desde, double hasta)
{
    const double fuera = std::max(desde, hasta) + 1;
    const double dentro = std::min(desde, hasta) - 1;
    const int arriba = int(std::floor(centro.y() - fuera));
    const int abajo = int(std::ceil(centro.y() + fuera));
    // Bands of about four rows: the edge moves a pixel or two a frame, and
    // taller ones would take in much of the disc around it.
    const int bandas = std::max(1, (abajo - arriba) / 4);
    std::vector<QRect> franjas;
    for (int i = 0; i < bandas; ++i) {
        // Rows y0 to y1 − 1, whose pixels reach from y0 to y1.
        const int y0 = arriba + (abajo - arriba) * i / bandas;
        const int y1 = arriba + (abajo - arriba) * (i + 1) / bandas;
        if (y1 <= y0)
            continue;
        const double cerca = y0 > centro.y() ? y0 - centro.y() : (y1 < centro.y() ? centro.y() - y1 : 0);
        const double lejos = std::max(std::abs(y0 - centro.y()), std::abs(y1 - centro.y()));
        const double ancho = std::sqrt(std::max(0.0, fuera * fuera - cerca * cerca));
        const int izquierda = int(std::floor(centro.x() - ancho));
        const int derecha = int(std::ceil(centro.x() + ancho));
        // Columns the smaller circle holds on every row of the band.
        const double hueco = dentro > lejos ? std::sqrt(dentro * dentro - lejos * lejos) : 0;
        const int desdeHueco = int(std::ceil(centro.x() - hueco));
        const int hastaHueco = int(std::floor(centro.x() + hueco));
        if (hastaHueco > desdeHueco) {
            franjas.emplace_back(QPoint(izquierda, y0), QPoint(desdeHueco - 1, y1 - 1));
            franjas.emplace_back(QPoint(hastaHueco, y0), QPoint(derecha - 1, y1 - 1));
        } else {
            franjas.emplace_back(QPoint(izquierda, y0), QPoint(derecha - 1, y1 - 1));
        }
    }
    QRegion zona;
    zona.setRects(franjas.data(), int(franjas.size()));
    return zona;
}

BotonMicrofono::BotonMicrofono(const Entorno& entorno, int tamano, bool continuo, QWidget* parent)
    : QAbstractButton(parent), entorno_(entorno), tamano_(tamano), continuo_(continuo),
      anillo_(new QVariantAnimation(this)),
      cambio_(new AnimacionResorte(Resorte::respuesta, Resorte::umbralUnidad, this))
{
    // The ring eases out to each new level in 0.12 s.
    anillo_->setDuration(120);
    QEasingCurve salida(QEasingCurve::BezierSpline);
    salida.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
    anillo_->setEasingCurve(salida);
    anillo_->setStartValue(0.0);
    anillo_->setEndValue(0.0);
    connect(anillo_, &QVariantAnimation::valueChanged, this, &BotonMicrofono::moverAnillo);
    cambio_->fijarVista(this);
    cambio_->fijar(1.0);
    connect(cambio_, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    setObjectName(QStringLiteral("botonMicrofono"));
    setCursor(Qt::PointingHandCursor);
    setFixedSize(sizeHint());
    connect(this, &QAbstractButton::clicked, this, &BotonMicrofono::pulsar);
    ModoProyectos& modo = entorno_.modo;
    AsistenteVoz& voz = entorno_.asistente;
    for (auto senal : {&ModoProyectos::activoCambiado, &ModoProyectos::estadoCambiado, &ModoProyectos::nivelCambiado})
        connect(&modo, senal, this, &BotonMicrofono::seguir);
    for (auto senal : {&AsistenteVoz::escuchandoCambiado, &AsistenteVoz::nivelAudioCambiado})
        connect(&voz, senal, this, &BotonMicrofono::seguir);
    seguir();
}

bool BotonMicrofono::escuchandoAhora() const
{
    return escuchando(continuo_, entorno_.modo.activo(), entorno_.asistente.escuchando());
}

float BotonMicrofono::nivel() const { return continuo_ ? entorno_.modo.nivel() : entorno_.asistente.nivelAudio(); }

QSize BotonMicrofono::sizeHint() const
{
    const int lado = int(std::ceil(tamano_ * (1 + 2 * margen)));
    return {lado, lado};
}

bool BotonMicrofono::hitButton(const QPoint& pos) const
{
    const QPointF d = QPointF(pos) - QRectF(rect()).center();
    return d.x() * d.x() + d.y() * d.y() <= tamano_ * tamano_ / 4.0;
}

void BotonMicrofono::pulsar()
{
    ModoProyectos& modo = entorno_.modo;
    AsistenteVoz& voz = entorno_.asistente;
    switch (decision(continuo_, modo.activo(), modo.estado(), voz.escuchando())) {
    case Accion::interrumpir:
        modo.interrumpir();
        break;
    case Accion::pausar:
        modo.setInmersivo(false);
        modo.terminar();
        break;
    case Accion::activar:
        activarEscucha(entorno_, this, this);
        break;
    case Accion::detenerDictado:
        voz.detenerDictado();
        break;
    case Accion::iniciarDictado:
        // Known not to listen: the reason and its mend beside the button,
        // not a line that only repeats it.
        if (const auto r = entorno_.permisos ? entorno_.comprobacion().ultima() : std::nullopt;
            r && !r->listos() && entorno_.explicarSinEscucha) {
            entorno_.explicar(this, *r);
            break;
        }
        voz.iniciarDictado();
        break;
    }
}

double BotonMicrofono::nivelMostrado() const { return anillo_->currentValue().toDouble(); }

double BotonMicrofono::reemplazo() const { return cambio_->actual().toDouble(); }

void BotonMicrofono::seguir()
{
    const bool si = escuchandoAhora();
    const QString nuevo = simbolo(continuo_, si);
    // Each setter tells its listeners (a screen reader among them) at
    // every call: they change with listening, never with the level.
    if (!escuchaDicha_ || *escuchaDicha_ != si) {
        escuchaDicha_ = si;
        setToolTip(ayuda(continuo_, si));
        setAccessibleName(etiqueta(si));
        setProperty("simbolo", nuevo);
        // Another colour, and the ring comes or goes.
        update();
    }
    if (nuevo != simboloActual_) {
        // The first symbol shows at once; later ones replace the last.
        simboloAnterior_ = simboloActual_.isEmpty() ? nuevo : simboloActual_;
        simboloActual_ = nuevo;
        cambio_->fijar(0.0);
        cambio_->ir(1.0);
    }
    const double nivelAhora = si ? std::clamp(double(nivel()), 0.0, 1.0) : 0.0;
    if (nivelAhora != anillo_->endValue().toDouble()) {
        const double desde = nivelMostrado();
        anillo_->stop();
        anillo_->setStartValue(desde);
        anillo_->setEndValue(nivelAhora);
        // Unseen, or with less motion asked for, the ring is there at once:
        // no animation ticks for it.
        if (Resorte::seMueve(this))
            anillo_->start();
        else
            anillo_->setCurrentTime(anillo_->duration());
    }
    moverAnillo();
}

double BotonMicrofono::radioAnillo() const
{
    const auto escala = escalaAnillo(escuchandoAhora(), float(nivelMostrado()));
    return escala ? tamano_ / 2.0 * *escala : 0;
}

// Only the band the ring's edge sweeps is drawn again: a level that moves
// would otherwise repaint the whole button, and what lies beneath it.
void BotonMicrofono::moverAnillo()
{
    const double radio = radioAnillo();
    if (radio == radioPedido_)
        return;
    const auto ahora = entorno_.reloj.monotono();
    // With no ring before (or none now) the change of colour repaints it all.
    if (radio > 0 && radioPedido_ > 0) {
        // On its way to a level (the animation's own ticks, and its
        // restarts at each level), once per span of the clock, the same
        // spans for every button; where it comes to rest is always drawn.
        const bool enCamino = nivelMostrado() != anillo_->endValue().toDouble();
        if (enCamino && ahora / Resorte::cuadroSuave == pedidoEn_ / Resorte::cuadroSuave)
            return;
        update(franjaAnillo(QRectF(rect()).center(), radioPedido_, radio));
    }
    radioPedido_ = radio;
    pedidoEn_ = ahora;
}

// The shadow and the disc in the button's pixels, drawn again only when
// their colour or the pixel ratio changes.
void BotonMicrofono::prepararDisco(const QColor& principal, qreal dpr)
{
    const QSize pixeles = (QSizeF(size()) * dpr).toSize();
    if (disco_.size() == pixeles && disco_.devicePixelRatio() == dpr && colorDisco_ == principal)
        return;
    colorDisco_ = principal;
    disco_ = QImage(pixeles, QImage::Format_ARGB32_Premultiplied);
    disco_.setDevicePixelRatio(dpr);
    disco_.fill(Qt::transparent);
    QPainter p(&disco_);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const QPointF centro = QRectF(rect()).center();
    const double radio = tamano_ / 2.0;

    // The shadow: a soft disc of the main colour, dropped a little.
    const double difuso = tamano_ * radioSombra;
    const QPointF centroSombra = centro + QPointF(0, tamano_ / caidaSombra);
    QRadialGradient sombra(centroSombra, radio + difuso);
    QColor s = principal;
    s.setAlphaF(float(opacidadSombra));
    sombra.setColorAt(radio / (radio + difuso), s);
    s.setAlphaF(0);
    sombra.setColorAt(1, s);
    p.setBrush(sombra);
    p.drawEllipse(centroSombra, radio + difuso, radio + difuso);

    // The disc, lighter at the top as the system gradient is.
    QLinearGradient disco(centro - QPointF(0, radio), centro + QPointF(0, radio));
    disco.setColorAt(0, principal.lighter(115));
    disco.setColorAt(1, principal);
    p.setBrush(disco);
    p.drawEllipse(centro, radio, radio);
}

// The ring beneath the disc, pixel by pixel within `pixeles`: Qt would
// spread a filled circle this size over its thread pool at every level.
void BotonMicrofono::componer(const QRect& pixeles, qreal dpr)
{
    const double radio = radioPedido_ * dpr;
    // The ring's colour at its opacity, premultiplied; its edge a pixel wide.
    const QRgb anillo = qPremultiply((QColor(continuo_ ? verde : rojo).rgb() & 0x00ffffff)
                                     | (quint32(std::lround(opacidadAnillo * 255)) << 24));
    const float dentro = float(std::max(0.0, radio - 0.5) * std::max(0.0, radio - 0.5));
    const float fuera = float((radio + 0.5) * (radio + 0.5));
    const QPointF centro = QRectF(cuadro_.rect()).center();
    for (int y = pixeles.top(); y <= pixeles.bottom(); ++y) {
        const QRgb* disco = reinterpret_cast<const QRgb*>(disco_.constScanLine(y));
        QRgb* fila = reinterpret_cast<QRgb*>(cuadro_.scanLine(y));
        const float dy = float(y + 0.5 - centro.y());
        for (int x = pixeles.left(); x <= pixeles.right(); ++x) {
            const QRgb d = disco[x];
            const float dx = float(x + 0.5 - centro.x());
            const float d2 = dx * dx + dy * dy;
            if (radio <= 0 || qAlpha(d) == 255 || d2 >= fuera) {
                fila[x] = d;
                continue;
            }
            // The ring's share of the pixel, of 256, under what the disc leaves.
            const quint32 cubierto = d2 <= dentro ? 256 : quint32((radio + 0.5 - std::sqrt(double(d2))) * 256);
            const quint32 k = cubierto * quint32(255 - qAlpha(d));
            const auto canal = [&](int desplazamiento) {
                const quint32 c = ((anillo >> desplazamiento) & 0xff) * k / (256 * 255);
                return (((d >> desplazamiento) & 0xff) + c) << desplazamiento;
            };
            fila[x] = canal(24) | canal(16) | canal(8) | canal(0);
        }
    }
}

QPixmap BotonMicrofono::simboloPintado(const QString& nombre, int lado, qreal dpr)
{
    Simbolo& s = simbolos_[nombre];
    const QString tema = QIcon::themeName();
    if (s.pixmap.isNull() || s.lado != lado || s.dpr != dpr || s.tema != tema)
        s = {Iconos::pintado(nombre, QSize(lado, lado), Qt::white, dpr), lado, dpr, tema};
    return s.pixmap;
}

void BotonMicrofono::paintEvent(QPaintEvent* e)
{
    const qreal dpr = devicePixelRatioF();
    const bool si = escuchandoAhora();
    prepararDisco(color(continuo_, si), dpr);
    if (cuadro_.size() != disco_.size()) {
        cuadro_ = QImage(disco_.size(), QImage::Format_ARGB32_Premultiplied);
        cuadro_.setDevicePixelRatio(dpr);
    }
    QPainter p(this);
    for (const QRect& zona : e->region()) {
        const QRect pixeles = QRectF(QPointF(zona.topLeft()) * dpr, QSizeF(zona.size()) * dpr).toAlignedRect()
                              & cuadro_.rect();
        if (pixeles.isEmpty())
            continue;
        componer(pixeles, dpr);
        // Pixel for pixel and clipped to one rectangle: Qt blends it
        // straight rather than over its thread pool.
        p.setClipRect(zona);
        p.drawImage(QPointF(pixeles.topLeft()) / dpr, cuadro_, pixeles);
    }
    p.setClipping(false);

    // The symbol, white; a new one grows in as the old one shrinks away.
    const QPointF centro = QRectF(rect()).center();
    const int lado = int(std::round(tamano_ * tamanoSimbolo));
    if (!e->region().intersects(QRectF(centro - QPointF(lado, lado), QSizeF(2 * lado, 2 * lado)).toAlignedRect()))
        return;
    p.setRenderHint(QPainter::Antialiasing);
    const auto dibujar = [&](const QString& nombre, double opacidad, double escala) {
        if (opacidad <= 0)
            return;
        const QPixmap icono = simboloPintado(nombre, lado, devicePixelRatioF());
        const QSizeF medida = QSizeF(icono.size()) / icono.devicePixelRatio() * escala;
        p.setOpacity(opacidad);
        p.drawPixmap(QRectF(centro - QPointF(medida.width() / 2, medida.height() / 2), medida), icono, icono.rect());
    };
    const double x = reemplazo();
    if (x < 1 && simboloAnterior_ != simbolo(continuo_, si))
        dibujar(simboloAnterior_, 1 - x, 1 - 0.4 * x);
    dibujar(simbolo(continuo_, si), x, 0.6 + 0.4 * x);
}
