#include "ventana/ListaMensajes.h"

#include "ventana/BurbujaMensaje.h"
#include "assistant/AsistenteVoz.h"
#include "core/Almacen.h"
#include "vistas/Resorte.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// A bar that repaints only when its slider moves on screen: following a
// growing answer changes its value and range on every line, mostly by less
// than a pixel of slider.
class BarraQuieta : public QScrollBar {
public:
    explicit BarraQuieta(QWidget* parent) : QScrollBar(Qt::Vertical, parent) {}

protected:
    void sliderChange(SliderChange cambio) override
    {
        QStyleOptionSlider opcion;
        initStyleOption(&opcion);
        const QRect ahora = style()->subControlRect(QStyle::CC_ScrollBar, &opcion, QStyle::SC_ScrollBarSlider, this);
        if (ahora == pintado_ && cambio != SliderOrientationChange && cambio != SliderStepsChange)
            return;
        pintado_ = ahora;
        QScrollBar::sliderChange(cambio);
    }

private:
    QRect pintado_;
};

// The stored conversation itself: a copy held across fragments would make
// the store copy the growing answer on every append.
const Conversacion* buscar(const Almacen& almacen, const std::optional<QUuid>& id)
{
    if (!id)
        return nullptr;
    for (const Conversacion& c : almacen.conversaciones())
        if (c.id == *id)
            return &c;
    return nullptr;
}

}

ListaMensajes::ListaMensajes(Almacen& almacen, AsistenteVoz& voz, Reloj& reloj, QWidget* parent)
    : QScrollArea(parent), almacen_(almacen), voz_(voz), reloj_(reloj)
{
    setObjectName(QStringLiteral("listaMensajes"));
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBar(new BarraQuieta(this));

    contenido_ = new QWidget;
    contenido_->setObjectName(QStringLiteral("contenidoLista"));
    auto* centro = new QHBoxLayout(contenido_);
    centro->setContentsMargins(0, 0, 0, 0);
    auto* columna = new QWidget(contenido_);
    columna->setMaximumWidth(820);
    centro->addWidget(columna, 1);
    capa_ = new QVBoxLayout(columna);
    capa_->setContentsMargins(28, 20, 28, 20);
    capa_->setSpacing(18);
    capa_->addStretch(1);
    setWidget(contenido_);
    // Opaque, so following the end scrolls by copying what is on screen and
    // paints only the lines that came in; and grown at its foot, it repaints
    // only the new part.
    contenido_->setAutoFillBackground(true);
    contenido_->setAttribute(Qt::WA_StaticContents);
    columna->setAttribute(Qt::WA_StaticContents);
    viewport()->setAutoFillBackground(false);

    connect(&almacen_, &Almacen::conversacionCambiada, this, [this](const QUuid& id) {
        if (conversacion_ == id)
            programar();
    });
    connect(&almacen_, &Almacen::conversacionesCambiadas, this, &ListaMensajes::programar);
    connect(&almacen_, &Almacen::mensajesLeidos, this, [this](const QUuid& id) {
        if (conversacion_ == id)
            sincronizar();
    });
    connect(&voz_, &AsistenteVoz::ejecutandoCambiado, this, &ListaMensajes::seguirTurno);
    connect(&voz_, &AsistenteVoz::actividadCambiada, this, &ListaMensajes::seguirTurno);
    connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, &ListaMensajes::alCambiarRango);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &ListaMensajes::anteponerSiHaceFalta);
    // Only the reader's own moves (wheel, keys, the bar) decide whether
    // the end is followed; the list's own scrolling does not.
    connect(verticalScrollBar(), &QScrollBar::actionTriggered, this, &ListaMensajes::alMoverLector);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int valor) {
        if (!siguiendo_ && valor >= verticalScrollBar()->maximum())
            setSiguiendo(true);
    });

    botonFinal_ = new QToolButton(this);
    botonFinal_->setObjectName(QStringLiteral("irAlFinal"));
    botonFinal_->setText(QStringLiteral("↓ Ir al final"));
    botonFinal_->setCursor(Qt::PointingHandCursor);
    botonFinal_->setStyleSheet(
        QStringLiteral("QToolButton { background: palette(base); border: 1px solid palette(mid); border-radius: 13px; "
                       "padding: 4px 12px; }"));
    botonFinal_->hide();
    connect(botonFinal_, &QToolButton::clicked, this, &ListaMensajes::irAlFinal);

    bajada_ = new AnimacionResorte(Resorte::respuesta, Resorte::umbralPixel, this);
    bajada_->fijarVista(this);
    connect(bajada_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        if (siguiendo_)
            verticalScrollBar()->setValue(v.toInt());
    });
    connect(bajada_, &QVariantAnimation::finished, this, [this] {
        if (siguiendo_)
            seguirFinal();
        anteponerSiHaceFalta();
    });
}

void ListaMensajes::irAlFinal()
{
    setSiguiendo(true);
    if (deUna_) {
        bajada_->stop();
        seguirFinal();
        return;
    }
    QScrollBar* barra = verticalScrollBar();
    if (bajada_->state() == QAbstractAnimation::Stopped)
        bajada_->fijar(barra->value());
    // Laid out first, so the move goes to the end with a new message in;
    // the range it sets is no jump.
    encaminando_ = true;
    colocar();
    encaminando_ = false;
    bajada_->ir(barra->maximum());
}

// Keeps the end in view as it grows: straight there, a line or so at a
// time, so a frame repaints only what was added. A move under way is not
// restarted for every fragment: it ends here, once it has arrived.
void ListaMensajes::seguirFinal()
{
    if (bajada_->state() != QAbstractAnimation::Stopped)
        return;
    QScrollBar* barra = verticalScrollBar();
    bajada_->fijar(barra->maximum());
    barra->setValue(barra->maximum());
}

// The slider's position is already the new one when the action is told.
void ListaMensajes::alMoverLector()
{
    bajada_->stop();
    QScrollBar* barra = verticalScrollBar();
    setSiguiendo(barra->sliderPosition() >= barra->maximum());
}

void ListaMensajes::setSiguiendo(bool valor)
{
    if (valor)
        novedades_ = false;
    if (siguiendo_ == valor)
        return;
    siguiendo_ = valor;
    seguirBoton();
}

void ListaMensajes::seguirBoton()
{
    const bool ver = !siguiendo_ && (novedades_ || voz_.ejecutando());
    if (ver == botonFinal_->isVisible())
        return;
    botonFinal_->setVisible(ver);
    if (ver) {
        colocarBoton();
        botonFinal_->raise();
    }
}

void ListaMensajes::colocarBoton()
{
    botonFinal_->adjustSize();
    const QRect vista = viewport()->geometry();
    botonFinal_->move(vista.center().x() - botonFinal_->width() / 2, vista.bottom() - botonFinal_->height() - 12);
}

void ListaMensajes::resizeEvent(QResizeEvent* e)
{
    QScrollArea::resizeEvent(e);
    colocarBoton();
}

void ListaMensajes::mostrar(const std::optional<QUuid>& conversacion)
{
    if (conversacion != conversacion_) {
        vaciar();
        idUltimo_ = QUuid();
        largoUltimo_ = -1;
        // Another conversation opens at its end, at once once laid out.
        setSiguiendo(true);
        deUna_ = true;
    }
    conversacion_ = conversacion;
    sincronizar();
}

void ListaMensajes::vaciar()
{
    for (BurbujaMensaje* b : burbujas_)
        delete b;
    burbujas_.clear();
    inicio_ = 0;
    objetivo_ = 0;
}

// Redraws on the next event-loop turn, however many fragments arrived, and
// no sooner than a frame after the last drawing: laying out and painting
// for every fragment would cost far more than the fragments themselves.
void ListaMensajes::programar()
{
    if (programado_)
        return;
    programado_ = true;
    const auto ahora = reloj_.monotono();
    if (!ultimoDibujo_ || ahora - *ultimoDibujo_ >= entreDibujos)
        QMetaObject::invokeMethod(this, &ListaMensajes::sincronizar, Qt::QueuedConnection);
    else
        dibujo_ = reloj_.despues(*ultimoDibujo_ + entreDibujos - ahora, this, [this] { sincronizar(); });
}

void ListaMensajes::sincronizar()
{
    programado_ = false;
    dibujo_.cancelar();
    ultimoDibujo_ = reloj_.monotono();
    const Conversacion* c = buscar(almacen_, conversacion_);
    // Messages still in the file's bytes are decoded off this thread; they
    // are drawn when the store has them.
    if (c && !almacen_.mensajesALaMano(c->id))
        return;
    const QList<Mensaje> vacia;
    const QList<Mensaje>& mensajes = c ? c->mensajes.lista() : vacia;

    construir(mensajes);
    seguirTurno();
    if (deUna_)
        QMetaObject::invokeMethod(
            this, [this] { deUna_ = false; }, Qt::QueuedConnection);

    // The end follows the last message's text while the reader is there;
    // other changes leave the place. The user's own new instruction brings
    // the end back.
    const QUuid ultimo = mensajes.isEmpty() ? QUuid() : mensajes.last().id;
    const qsizetype largo = mensajes.isEmpty() ? -1 : mensajes.last().texto.size();
    if (ultimo != idUltimo_ || largo != largoUltimo_) {
        const bool otro = ultimo != idUltimo_;
        if (otro && !mensajes.isEmpty() && mensajes.last().rol == Mensaje::Rol::usuario)
            setSiguiendo(true);
        idUltimo_ = ultimo;
        largoUltimo_ = largo;
        // A new message is a move the reader sees; a longer text is not.
        if (siguiendo_ && otro) {
            irAlFinal();
        } else if (siguiendo_) {
            seguirFinal();
        } else {
            novedades_ = true;
            seguirBoton();
        }
    }
}

// Brings the built bubbles in line with the messages from inicio_ on: the
// ones that still match keep their widgets, the rest are made anew. An
// empty list starts with what fills the view, from the end.
void ListaMensajes::construir(const QList<Mensaje>& mensajes)
{
    const qsizetype n = mensajes.size();
    if (inicio_ > n)
        vaciar();
    if (burbujas_.empty()) {
        llenarVista(mensajes);
        return;
    }
    size_t iguales = 0;
    while (iguales < burbujas_.size() && inicio_ + qsizetype(iguales) < n) {
        const Mensaje& m = mensajes[inicio_ + qsizetype(iguales)];
        if (burbujas_[iguales]->id() != m.id || !burbujas_[iguales]->actualizar(m))
            break;
        ++iguales;
    }
    while (burbujas_.size() > iguales) {
        delete burbujas_.back();
        burbujas_.pop_back();
    }
    for (qsizetype i = inicio_ + qsizetype(iguales); i < n; ++i)
        burbujas_.push_back(crearBurbuja(mensajes[i], int(i - inicio_)));
}

// The first paint needs only the messages the view shows at the end: they
// are built now, from the last one up, and the rest of the batch on later
// turns. The column is laid out after each one to know how far it reaches.
void ListaMensajes::llenarVista(const QList<Mensaje>& mensajes)
{
    inicio_ = mensajes.size();
    objetivo_ = std::max<qsizetype>(0, inicio_ - lote);
    const int alto = viewport()->height();
    int lleno = 0;
    while (inicio_ > objetivo_ && lleno <= alto) {
        --inicio_;
        BurbujaMensaje* b = crearBurbuja(mensajes[inicio_], 0);
        burbujas_.insert(burbujas_.begin(), b);
        colocar();
        lleno += b->height() + capa_->spacing();
    }
    programarLote();
}

BurbujaMensaje* ListaMensajes::crearBurbuja(const Mensaje& mensaje, int posicion)
{
    auto* b = new BurbujaMensaje(mensaje, voz_, capa_->parentWidget());
    // Shown at the column's width: at a widget's default one its texts
    // would be laid out there first, and again once in the column.
    if (const int ancho = capa_->contentsRect().width(); ancho > 0)
        b->resize(ancho, b->height());
    capa_->insertWidget(posicion, b);
    // Shown now, not on a later turn: the next layout must count it.
    b->show();
    return b;
}

bool ListaMensajes::cercaDeArriba() const
{
    // On its way to the end the list only passes the top.
    if (bajada_ && bajada_->state() != QAbstractAnimation::Stopped)
        return false;
    return inicio_ > 0 && verticalScrollBar()->value() < viewport()->height();
}

// Near the top of what is built, or with a column shorter than the view,
// the earlier messages are built after this turn of the event loop, once
// the layout has settled and if the view is still there. A batch under way
// is finished first.
void ListaMensajes::anteponerSiHaceFalta()
{
    if (anteponiendo_ || inicio_ > objetivo_ || !cercaDeArriba())
        return;
    anteponiendo_ = true;
    QMetaObject::invokeMethod(this, &ListaMensajes::anteponer, Qt::QueuedConnection);
}

void ListaMensajes::anteponer()
{
    anteponiendo_ = false;
    if (programado_)
        sincronizar();
    // Judged on the settled layout: a list just shown has not laid out yet.
    if (!isVisible())
        return;
    colocar();
    if (inicio_ > objetivo_ || !cercaDeArriba())
        return;
    objetivo_ = std::max<qsizetype>(0, inicio_ - lote);
    anteponerLote();
}

void ListaMensajes::programarLote()
{
    if (loteProgramado_ || inicio_ <= objetivo_)
        return;
    loteProgramado_ = true;
    QMetaObject::invokeMethod(this, &ListaMensajes::anteponerLote, Qt::QueuedConnection);
}

// A few of the batch's messages before the first one built, laid out before
// anything is painted, so what the reader looks at stays where it was
// instead of jumping down by the new height.
void ListaMensajes::anteponerLote()
{
    loteProgramado_ = false;
    if (programado_)
        sincronizar();
    const Conversacion* c = buscar(almacen_, conversacion_);
    if (!c || inicio_ <= objetivo_ || inicio_ >= c->mensajes.size() || burbujas_.empty()
        || burbujas_.front()->id() != c->mensajes[inicio_].id)
        return;
    colocar();
    QScrollBar* barra = verticalScrollBar();
    const int desdeAbajo = barra->maximum() - barra->value();
    const qsizetype desde = std::max<qsizetype>(objetivo_, inicio_ - porVuelta);
    std::vector<BurbujaMensaje*> nuevas;
    for (qsizetype i = desde; i < inicio_; ++i)
        nuevas.push_back(crearBurbuja(c->mensajes[i], int(i - desde)));
    burbujas_.insert(burbujas_.begin(), nuevas.begin(), nuevas.end());
    inicio_ = desde;
    colocar();
    barra->setValue(barra->maximum() - desdeAbajo);
    if (inicio_ > objetivo_)
        programarLote();
    else
        anteponerSiHaceFalta();
}

// Lays the column out now and sets the scroll range from it.
void ListaMensajes::colocar()
{
    capa_->activate();
    contenido_->layout()->activate();
    QEvent pedido(QEvent::LayoutRequest);
    QCoreApplication::sendEvent(this, &pedido);
}

void ListaMensajes::seguirTurno()
{
    seguirBoton();
    const bool ejecutando = voz_.ejecutando();
    for (size_t i = 0; i < burbujas_.size(); ++i)
        burbujas_[i]->setEscribiendo(ejecutando && i + 1 == burbujas_.size());
    if (!burbujas_.empty())
        burbujas_.back()->setActividad(voz_.actividad());
}

void ListaMensajes::alCambiarRango(int, int maximo)
{
    if (siguiendo_ && !encaminando_ && bajada_->destino() != maximo)
        seguirFinal();
    anteponerSiHaceFalta();
}
