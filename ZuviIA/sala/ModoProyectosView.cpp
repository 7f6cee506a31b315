#include "sala/ModoProyectosView.h"

#include "sala/EtiquetaQuieta.h"
#include "sala/Fondo.h"
#include "sala/TarjetaSala.h"
#include "projects/AjustesSala.h"
#include "projects/ModoProyectos.h"
#include "vistas/Iconos.h"
#include "vistas/Paleta.h"
#include "sala/Orbe.h"
#include "assistant/AsistenteVoz.h"
#include "audio/AudioDispositivos.h"
#include "core/Almacen.h"
#include "core/Perfiles.h"
#include "plataforma/Ajustes.h"
#include "plataforma/MovimientoReducido.h"
#include "vistas/Resorte.h"

#include <QEasingCurve>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QPaintEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QStyle>
#include <QStyleOption>
#include <QTimeZone>
#include <QVBoxLayout>

#include <tuple>

using namespace std::chrono_literals;

namespace {

using E = ModoProyectos::Estado;

// The orb at up to 60 frames a second while its sharp arc turns, and up to
// 30 for its soft motion, which it draws no more often; the background at
// up to 30. The background redraws less where the eye cannot tell: while
// its colours blend, a soft glow changing over a second or so, about 15
// times a second (the glow's square of the room is drawn again at each, a
// step of a few shades at most); at rest, its glows drift a few points a
// second (a fraction of a shade), so once a second.
constexpr auto intervaloOrbe = 16ms;
constexpr auto intervaloMezcla = 64ms;
constexpr auto intervaloFondo = 1000ms;
// The background is drawn at a quarter of its size, then scaled up.
constexpr double escalaFondo = 0.25;

template <typename Etiqueta = QLabel>
QLabel* etiqueta(const QString& texto, QWidget* parent, const QString& nombre = {})
{
    auto* l = new Etiqueta(texto, parent);
    l->setTextFormat(Qt::PlainText);
    if (!nombre.isEmpty())
        l->setObjectName(nombre);
    return l;
}

QLabel* simbolo(const QString& nombre, QWidget* parent, int lado, const QColor& color)
{
    auto* l = new QLabel(parent);
    l->setPixmap(Iconos::pintado(nombre, QSize(lado, lado), color));
    l->setProperty("simbolo", nombre);
    return l;
}

QColor blanco(double opacidad) { return QColor::fromRgbF(1, 1, 1, float(opacidad)); }

// A symbol with its text, as one label group.
QWidget* rotulo(const QString& simboloNombre, QLabel* texto, QWidget* parent, const QColor& color)
{
    auto* w = new QWidget(parent);
    auto* fila = new QHBoxLayout(w);
    fila->setContentsMargins(0, 0, 0, 0);
    fila->setSpacing(4);
    fila->addWidget(simbolo(simboloNombre, w, 12, color));
    texto->setParent(w);
    Paleta::colorear(texto, color);
    fila->addWidget(texto);
    return w;
}

}

QString ModoProyectosView::titulo(E estado, const QString& transcripcion, const std::optional<QString>& actividad,
                                  const std::optional<QString>& persona, bool sinMicrofono)
{
    if (sinMicrofono && (estado == E::escuchando || estado == E::preguntandoNombre))
        return QStringLiteral("Sin micrófono");
    switch (estado) {
    case E::inactivo:
    case E::iniciando:
        break;
    case E::preguntandoNombre:
        return QStringLiteral("¿Con quién trabajo hoy?");
    case E::escuchando:
        return transcripcion.isEmpty() ? QStringLiteral("Te escucho") : QStringLiteral("…");
    case E::trabajando:
        return actividad.value_or(QStringLiteral("Trabajando…"));
    case E::hablando:
        return QStringLiteral("Hablando con ") + persona.value_or(QStringLiteral("Zuvi IA"));
    }
    return QStringLiteral("Preparando la zuvi…");
}

QString ModoProyectosView::subtitulo(const std::optional<QString>& aviso, bool salidaEnSilencio,
                                     const QString& transcripcion, const QString& ultimaFrase)
{
    if (aviso)
        return *aviso;
    if (salidaEnSilencio)
        return QStringLiteral(
            "⚠︎ El sonido del computador está en silencio: sube el volumen para escuchar a la zuvi.");
    if (!transcripcion.isEmpty())
        return QStringLiteral("«") + transcripcion + QStringLiteral("»");
    return ultimaFrase;
}

std::optional<QString> ModoProyectosView::ultimaRespuesta(const std::optional<Conversacion>& actual)
{
    if (!actual || actual->mensajes.isEmpty())
        return std::nullopt;
    const Mensaje& ultimo = actual->mensajes.last();
    if (ultimo.rol == Mensaje::Rol::usuario || ultimo.texto.isEmpty())
        return std::nullopt;
    return ultimo.texto;
}

QString ModoProyectosView::pista(bool modoGrupo)
{
    if (modoGrupo)
        return QStringLiteral(
            "Modo grupo · «Zuvi, …» · espera · para · sigue · ¿qué estás haciendo? · terminamos por hoy");
    return QStringLiteral(
        "«Zuvi, espera» · «para» · «sigue» · «¿qué estás haciendo?» · «cambiar de persona» · «terminamos por hoy»");
}

double ModoProyectosView::segundos(const QDateTime& momento)
{
    static const QDateTime origen(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc());
    return double(origen.msecsTo(momento)) / 1000.0;
}

ModoProyectosView::ModoProyectosView(const Entorno& entorno, QWidget* parent) : QWidget(parent), entorno_(entorno)
{
    setObjectName(QStringLiteral("modoProyectosView"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The room is always dark, whatever the desktop's scheme.
    QPalette oscura = palette();
    oscura.setColor(QPalette::Window, QColor(8, 10, 23));
    oscura.setColor(QPalette::WindowText, Qt::white);
    oscura.setColor(QPalette::Text, Qt::white);
    oscura.setColor(QPalette::Base, QColor(8, 10, 23));
    oscura.setColor(QPalette::Button, QColor(44, 44, 52));
    oscura.setColor(QPalette::ButtonText, Qt::white);
    setPalette(oscura);
    construir();

    ModoProyectos& modo = entorno_.modo;
    for (auto s :
         {&ModoProyectos::estadoCambiado, &ModoProyectos::transcripcionCambiada, &ModoProyectos::ultimaFraseCambiada,
          &ModoProyectos::avisoCambiado, &ModoProyectos::cancelaEcoCambiado, &ModoProyectos::musicaDeFondoCambiada,
          &ModoProyectos::sinMicrofonoCambiado})
        connect(&modo, s, this, &ModoProyectosView::actualizar);
    AsistenteVoz& a = entorno_.asistente;
    for (auto s :
         {&AsistenteVoz::actividadCambiada, &AsistenteVoz::dispositivosCambiados, &AsistenteVoz::dispositivoUIDCambiado,
          &AsistenteVoz::salidasCambiadas, &AsistenteVoz::salidaUIDCambiado, &AsistenteVoz::agenteCambiado})
        connect(&a, s, this, &ModoProyectosView::actualizar);
    connect(&entorno_.perfiles, &Perfiles::activoCambiado, this, &ModoProyectosView::actualizar);
    connect(&entorno_.almacen, &Almacen::seleccionCambiada, this, &ModoProyectosView::actualizar);
    connect(&entorno_.almacen, &Almacen::conversacionCambiada, this, &ModoProyectosView::actualizar);
    connect(&entorno_.almacen, &Almacen::conversacionesCambiadas, this, &ModoProyectosView::actualizar);
    actualizar();
}

void ModoProyectosView::construir()
{
    auto* pila = new QVBoxLayout(this);
    pila->setContentsMargins(28, 28, 28, 28);
    pila->setSpacing(0);

    auto* barra = new QHBoxLayout;
    auto* nombre = etiqueta<EtiquetaQuieta>(QStringLiteral("Modo proyectos"), this, QStringLiteral("tituloSala"));
    QFont titular = nombre->font();
    titular.setBold(true);
    nombre->setFont(titular);
    barra->addWidget(rotulo(QStringLiteral("waveform"), nombre, this, blanco(0.85)));
    barra->addStretch(1);
    // A capsule with the person's symbol and name.
    persona_ = etiqueta(QString(), this, QStringLiteral("persona"));
    persona_->setFont(titular);
    auto* capsula = rotulo(QStringLiteral("person.crop.circle.fill"), persona_, this, Qt::white);
    capsula->setObjectName(QStringLiteral("capsulaPersona"));
    capsula->layout()->setContentsMargins(12, 6, 14, 6);
    capsula->layout()->setSpacing(6);
    capsula->setAttribute(Qt::WA_StyledBackground);
    capsula->setStyleSheet(
        QStringLiteral("#capsulaPersona { background: rgba(255,255,255,31); border-radius: 12px; }"));
    barra->addWidget(capsula);
    pila->addLayout(barra);
    pila->addStretch(1);

    orbe_ = new Orbe(this);
    connect(orbe_, &Orbe::tocado, this, [this] { entorno_.modo.interrumpir(); });
    // The halos reach past the 260-point frame; the layout keeps that frame.
    marco_ = new QWidget(this);
    marco_->setObjectName(QStringLiteral("marcoOrbe"));
    marco_->setFixedSize(Orbe::lado, Orbe::lado);
    marco_->installEventFilter(this);
    pila->addWidget(marco_, 0, Qt::AlignHCenter);

    titulo_ = etiqueta<EtiquetaQuieta>(QString(), this, QStringLiteral("tituloInmersiva"));
    QFont grande = titulo_->font();
    grande.setPixelSize(30);
    grande.setWeight(QFont::DemiBold);
    titulo_->setFont(grande);
    titulo_->setAlignment(Qt::AlignCenter);
    Paleta::colorear(titulo_, Qt::white);
    pila->addSpacing(34);
    pila->addWidget(titulo_);

    subtitulo_ = etiqueta<EtiquetaQuieta>(QString(), this, QStringLiteral("subtituloInmersiva"));
    QFont medio = subtitulo_->font();
    medio.setPixelSize(20);
    subtitulo_->setFont(medio);
    subtitulo_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    subtitulo_->setWordWrap(true);
    subtitulo_->setMaximumWidth(700);
    subtitulo_->setMinimumHeight(90);
    subtitulo_->setMaximumHeight(std::max(90, subtitulo_->fontMetrics().lineSpacing() * 4 + 2));
    Paleta::colorear(subtitulo_, blanco(0.75));
    pila->addSpacing(10);
    subtitulo_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* centrado = new QHBoxLayout;
    centrado->addStretch(0);
    centrado->addWidget(subtitulo_, 1);
    centrado->addStretch(0);
    pila->addLayout(centrado);
    pila->addStretch(1);

    // The card: a soft rounded panel holding the scrolling answer.
    auto* panel = new TarjetaSala(this);
    panel->setObjectName(QStringLiteral("tarjetaRespuesta"));
    panel->setMaximumSize(760, 150);
    panel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Gone, it keeps its place: a request arriving while an answer shows
    // would otherwise move the orb and the titles down, and back up when
    // the answer comes.
    QSizePolicy sitio = panel->sizePolicy();
    sitio.setRetainSizeWhenHidden(true);
    panel->setSizePolicy(sitio);
    auto* dentro = new QVBoxLayout(panel);
    dentro->setContentsMargins(16, 16, 16, 16);
    tarjeta_ = new QScrollArea(panel);
    tarjeta_->setWidgetResizable(true);
    tarjeta_->setFrameShape(QFrame::NoFrame);
    // Transparent, with no fill Qt would spread over its thread pool at
    // each redraw of the room (the answer's too, below).
    tarjeta_->viewport()->setAutoFillBackground(false);
    respuesta_ = etiqueta(QString(), tarjeta_, QStringLiteral("ultimaRespuesta"));
    respuesta_->setWordWrap(true);
    respuesta_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    respuesta_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Paleta::colorear(respuesta_, blanco(0.9));
    tarjeta_->setWidget(respuesta_);
    respuesta_->setAutoFillBackground(false);
    dentro->addWidget(tarjeta_);
    tarjetaPanel_ = panel;
    auto* centrada = new QHBoxLayout;
    centrada->addStretch(0);
    centrada->addWidget(panel, 1);
    centrada->addStretch(0);
    pila->addLayout(centrada);
    pila->addSpacing(20);

    pila->addWidget(construirPie());
    // Beneath everything else, as the texts come after it in the room:
    // the orb paints whole squares, and what lies over it draws on top.
    orbe_->lower();
    marco_->lower();
    for (QLabel* l : findChildren<QLabel*>())
        if (auto* e = dynamic_cast<EtiquetaQuieta*>(l))
            etiquetas_.push_back(e);
}

QWidget* ModoProyectosView::construirPie()
{
    auto* pie = new QWidget(this);
    pie->setObjectName(QStringLiteral("pie"));
    auto* fila = new QHBoxLayout(pie);
    fila->setContentsMargins(0, 0, 0, 0);
    fila->setSpacing(18);
    const QColor tenue = blanco(opacidadPista);
    QFont pequena = font();
    pequena.setPointSizeF(pequena.pointSizeF() * 0.85);
    microfono_ = etiqueta<EtiquetaQuieta>(QString(), pie, QStringLiteral("microfonoSala"));
    fila->addWidget(rotulo(QStringLiteral("mic.fill"), microfono_, pie, tenue));
    agente_ = etiqueta<EtiquetaQuieta>(QString(), pie, QStringLiteral("agenteSala"));
    auto* grupoAgente = new QWidget(pie);
    auto* filaAgente = new QHBoxLayout(grupoAgente);
    filaAgente->setContentsMargins(0, 0, 0, 0);
    filaAgente->setSpacing(4);
    simboloAgente_ = new QLabel(grupoAgente);
    filaAgente->addWidget(simboloAgente_);
    agente_->setParent(grupoAgente);
    Paleta::colorear(agente_, tenue);
    filaAgente->addWidget(agente_);
    fila->addWidget(grupoAgente);
    musica_ = rotulo(QStringLiteral("music.note"),
                     etiqueta<EtiquetaQuieta>(QStringLiteral("Música de fondo: díganme «Zuvi»"), pie), pie, tenue);
    musica_->setObjectName(QStringLiteral("musicaSala"));
    fila->addWidget(musica_);
    tocar_ = rotulo(QStringLiteral("hand.tap"),
                    etiqueta<EtiquetaQuieta>(QStringLiteral("Toca el orbe para interrumpir"), pie), pie, tenue);
    tocar_->setObjectName(QStringLiteral("tocarOrbe"));
    fila->addWidget(tocar_);
    pista_ = etiqueta<EtiquetaQuieta>(QString(), pie, QStringLiteral("pista"));
    Paleta::colorear(pista_, tenue);
    // On a narrow window the hint wraps rather than being cut.
    pista_->setWordWrap(true);
    pista_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    pista_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    fila->addWidget(pista_, 1);
    salir_ = new QPushButton(QStringLiteral("Salir"), pie);
    salir_->setObjectName(QStringLiteral("salir"));
    connect(salir_, &QPushButton::clicked, this, [this] { entorno_.modo.salir(true); });
    fila->addWidget(salir_);
    // Escape leaves with the farewell, like the button.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, salir_, &QPushButton::click);
    for (QLabel* l : pie->findChildren<QLabel*>())
        l->setFont(pequena);
    return pie;
}

QWidget* ModoProyectosView::tarjeta() const { return tarjetaPanel_; }

void ModoProyectosView::actualizar()
{
    // Hidden, the room would lay the whole growing answer out again at
    // every fragment for nobody; it reads everything when shown.
    if (!isVisible())
        return;
    ModoProyectos& modo = entorno_.modo;
    AsistenteVoz& a = entorno_.asistente;
    const auto& activo = entorno_.perfiles.activo();
    const std::optional<QString> persona = activo ? std::optional<QString>(activo->nombre) : std::nullopt;
    persona_->parentWidget()->setVisible(persona.has_value());
    persona_->setText(persona.value_or(QString()));
    const auto ahora = entorno_.reloj.monotono();
    static_cast<EtiquetaQuieta*>(titulo_)->cambiar(
        titulo(modo.estado(), modo.transcripcion(), a.actividad(), persona, modo.sinMicrofono()), ahora);

    const bool silencio = AudioDispositivos::salidaSilenciada(DispositivoAudio::idDe(a.salidas(), a.salidaUID()),
                                                              a.dispositivosSistema());
    static_cast<EtiquetaQuieta*>(subtitulo_)
        ->cambiar(subtitulo(modo.aviso(), silencio, modo.transcripcion(), modo.ultimaFrase()), ahora);

    const auto respuesta = ultimaRespuesta(entorno_.almacen.actual());
    tarjetaPanel_->setVisible(respuesta.has_value());
    respuesta_->setText(respuesta.value_or(QString()));

    const auto mic = DispositivoAudio::conUID(a.dispositivos(), a.dispositivoUID());
    microfono_->setText(mic ? mic->nombre : QStringLiteral("Micrófono"));
    const bool codex = a.agente() == AgenteCLI::codex;
    const QString simboloAgente = codex ? QStringLiteral("chevron.left.forwardslash.chevron.right")
                                        : QStringLiteral("sparkle");
    simboloAgente_->setPixmap(Iconos::pintado(simboloAgente, QSize(12, 12), blanco(opacidadPista)));
    simboloAgente_->setProperty("simbolo", simboloAgente);
    agente_->setText(codex ? QStringLiteral("Codex") : QStringLiteral("Claude"));
    musica_->setVisible(modo.musicaDeFondo() && AjustesSala::ignorarMusica(entorno_.ajustes));
    tocar_->setVisible(!modo.cancelaEco());
    // Read again at each redraw of the footer.
    pista_->setText(pista(AjustesSala::modoGrupo(entorno_.ajustes)));
    const double t = tiempo();
    const QColor meta = Fondo::colorEstado(modo.estado());
    if (meta != mezcla_.hasta) {
        // The first colour of a showing, or with less motion asked for, at once.
        const bool deUna = !mezcla_.hasta.isValid() || MovimientoReducido::compartido().reducido();
        const QColor desde = deUna ? meta : colorFondo();
        mezcla_ = Mezcla{desde, meta, ahora};
        // The blend is drawn as the picture in the old colour fading away
        // over the one in the new: the colours mix linearly, so this is
        // the same picture at a blit's cost per frame.
        fondoDesde_ = deUna ? QImage() : pintura(desde, t);
        momentoDesde_ = t;
        pintarFondo(t);
        update();
    }
    orbe_->fijar(modo.estado(), nivelOrbe(), t);
}

QColor ModoProyectosView::colorFondo() const
{
    const double segundos = double((entorno_.reloj.monotono() - mezcla_.inicio).count()) / 1000.0;
    const double fin = Resorte::asentamiento(Resorte::respuestaFondo, Resorte::distancia(mezcla_.desde, mezcla_.hasta),
                                             Resorte::umbralUnidad);
    if (segundos >= fin || MovimientoReducido::compartido().reducido())
        return mezcla_.hasta;
    return Fondo::mezcla(mezcla_.desde, mezcla_.hasta, Resorte::fraccion(Resorte::respuestaFondo, segundos));
}

float ModoProyectosView::nivelOrbe()
{
    // Each new level eases out over 0.12 s from the one shown.
    constexpr auto duracion = 120ms;
    static const QEasingCurve salida = [] {
        QEasingCurve c(QEasingCurve::BezierSpline);
        c.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
        return c;
    }();
    const auto ahora = entorno_.reloj.monotono();
    const auto mostrado = [&] {
        if (!rampa_)
            return entorno_.modo.nivel();
        const double p = std::clamp(double((ahora - rampa_->inicio).count()) / double(duracion.count()), 0.0, 1.0);
        return float(rampa_->desde + (rampa_->hasta - rampa_->desde) * salida.valueForProgress(p));
    };
    const float nivel = entorno_.modo.nivel();
    if (!rampa_ || MovimientoReducido::compartido().reducido())
        rampa_ = Rampa{nivel, nivel, ahora};
    else if (nivel != rampa_->hasta)
        rampa_ = Rampa{mostrado(), nivel, ahora};
    return mostrado();
}

double ModoProyectosView::tiempo()
{
    // The wall clock once per showing, then the monotonic one: the local
    // time costs more to read than a frame's sums.
    const auto monotono = entorno_.reloj.monotono();
    if (!origen_)
        origen_ = Origen{segundos(entorno_.reloj.ahora()), monotono};
    return origen_->segundos + double((monotono - origen_->monotono).count()) / 1000.0;
}

void ModoProyectosView::cuadro()
{
    const double t = tiempo();
    orbe_->fijar(entorno_.modo.estado(), nivelOrbe(), t);
    const auto ahora = entorno_.reloj.monotono();
    for (EtiquetaQuieta* e : etiquetas_)
        e->cuadro(ahora);
    if (!fondoDesde_.isNull()) {
        if (ahora - ultimoFondo_ >= intervaloMezcla) {
            seguirMezcla();
            ultimoFondo_ = ahora;
        }
    } else if (ahora - ultimoFondo_ >= intervaloFondo) {
        pintarFondo(t);
        update();
    }
    if (isVisible())
        cuadro_ = entorno_.reloj.despues(Orbe::conArco(entorno_.modo.estado()) ? intervaloOrbe : Resorte::cuadroSuave,
                                         this, [this] { cuadro(); });
}

QImage ModoProyectosView::pintura(const QColor& color, double t) const
{
    const qreal dpr = devicePixelRatioF();
    QImage imagen = Fondo::escalar(Fondo::pintar(size(), color, t, escalaFondo), size() * dpr);
    imagen.setDevicePixelRatio(dpr);
    return imagen;
}

// The background in the colour it is going to; during a blend the picture
// in the old colour lies over it, ever fainter.
void ModoProyectosView::pintarFondo(double t)
{
    fondo_ = pintura(mezcla_.hasta.isValid() ? mezcla_.hasta : colorFondo(), t);
    momentoFondo_ = t;
    ultimoFondo_ = entorno_.reloj.monotono();
    if (fondoDesde_.size() != fondo_.size())
        fondoDesde_ = QImage();
    opacidadDesde_ = fondoDesde_.isNull() ? 0 : 1 - fraccionMezcla();
    darFondoAlOrbe();
}

double ModoProyectosView::fraccionMezcla() const
{
    const double segundos = double((entorno_.reloj.monotono() - mezcla_.inicio).count()) / 1000.0;
    return colorFondo() == mezcla_.hasta ? 1 : Resorte::fraccion(Resorte::respuestaFondo, segundos);
}

void ModoProyectosView::seguirMezcla()
{
    const double opacidad = 1 - fraccionMezcla();
    if (opacidad <= 0) {
        // There: the next redraw of the background is a single picture again.
        fondoDesde_ = QImage();
        opacidadDesde_ = 0;
        pintarFondo(tiempo());
        update();
        return;
    }
    opacidadDesde_ = opacidad;
    orbe_->fijarMezcla(opacidadDesde_);
    // Both pictures drawn at the same moment differ only within the
    // state's glow: the rest of the room stays as it is.
    if (momentoDesde_ != momentoFondo_) {
        update();
        return;
    }
    constexpr double radio = Fondo::radioEstado + 8;
    const QPointF c = Fondo::centroEstado(momentoFondo_);
    update(QRectF(c.x() * width() - radio, c.y() * height() - radio, 2 * radio, 2 * radio).toAlignedRect() & rect());
}

void ModoProyectosView::darFondoAlOrbe()
{
    const qreal dpr = fondo_.devicePixelRatio();
    const QRect zona = QRectF(QPointF(orbe_->pos()) * dpr, QSizeF(orbe_->size()) * dpr).toRect();
    orbe_->fijarFondo(fondo_.copy(zona), fondoDesde_.isNull() ? QImage() : fondoDesde_.copy(zona), opacidadDesde_);
}

void ModoProyectosView::paintEvent(QPaintEvent* e)
{
    QPainter p(this);
    if (fondo_.isNull() || fondo_.deviceIndependentSize().toSize() != size())
        pintarFondo(tiempo());
    const qreal dpr = fondo_.devicePixelRatio();
    // Rectangle by rectangle: clipped to one rectangle Qt copies the
    // pictures straight; clipped to the region around the orb and the
    // texts it would spread each copy over its thread pool.
    for (const QRect& zona : e->region()) {
        p.setClipRect(zona);
        const QRect origen = QRectF(QPointF(zona.topLeft()) * dpr, QSizeF(zona.size()) * dpr).toAlignedRect();
        p.setOpacity(1);
        p.drawImage(QPointF(zona.topLeft()), fondo_, origen);
        if (!fondoDesde_.isNull() && opacidadDesde_ > 0) {
            p.setOpacity(opacidadDesde_);
            p.drawImage(QPointF(zona.topLeft()), fondoDesde_, origen);
        }
    }
}

void ModoProyectosView::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    pintarFondo(tiempo());
}

void ModoProyectosView::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    origen_.reset();
    // Shown again, the orb takes the level as it is now.
    rampa_.reset();
    // Shown again, the room's colour is there at once.
    mezcla_ = Mezcla{};
    fondoDesde_ = QImage();
    actualizar();
    cuadro();
}

void ModoProyectosView::hideEvent(QHideEvent* e)
{
    QWidget::hideEvent(e);
    cuadro_.cancelar();
}

bool ModoProyectosView::eventFilter(QObject* objeto, QEvent* e)
{
    // The orb stays centred on its frame wherever the layout puts it.
    if (objeto == marco_ && (e->type() == QEvent::Move || e->type() == QEvent::Resize)) {
        orbe_->move(marco_->geometry().center() - orbe_->rect().center());
        darFondoAlOrbe();
    }
    return QWidget::eventFilter(objeto, e);
}
