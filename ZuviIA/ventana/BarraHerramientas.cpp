#include "ventana/BarraHerramientas.h"

#include "ventana/BotonEscucha.h"
#include "vistas/ActivarEscucha.h"
#include "vistas/Iconos.h"
#include "vistas/MostrarCarpeta.h"
#include "vistas/Paleta.h"
#include "assistant/AsistenteVoz.h"
#include "projects/ModoProyectos.h"

#include <QActionGroup>
#include <QButtonGroup>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QWidgetAction>

QString BarraHerramientas::tituloNivel(NivelPermiso nivel)
{
    switch (nivel) {
    case NivelPermiso::responder:
        return QStringLiteral("Solo conversar y leer");
    case NivelPermiso::editar:
        return QStringLiteral("Crear y editar archivos del proyecto");
    case NivelPermiso::total:
        break;
    }
    return QStringLiteral("Control total del computador");
}

QString BarraHerramientas::simboloProyecto(NivelPermiso nivel)
{
    return nivel == NivelPermiso::total ? QStringLiteral("lock.open.fill") : QStringLiteral("folder");
}

QString BarraHerramientas::ayudaProyecto(const QString& carpeta, NivelPermiso nivel)
{
    return QStringLiteral("Carpeta: ") + carpeta + QStringLiteral(" · ") + tituloNivel(nivel);
}

BarraHerramientas::BarraHerramientas(const Entorno& entorno, QWidget* parent)
    : QWidget(parent), voz_(entorno.asistente), modo_(entorno.modo)
{
    setObjectName(QStringLiteral("barraConversacion"));
    auto* fila = new QHBoxLayout(this);
    fila->setContentsMargins(0, 0, 0, 0);
    fila->setSpacing(6);

    // The agent picker, two segments in the centre.
    agentes_ = new QButtonGroup(this);
    agentes_->setExclusive(true);
    auto* picker = new QWidget(this);
    picker->setObjectName(QStringLiteral("agente"));
    picker->setToolTip(QStringLiteral("Qué agente recibe tus instrucciones"));
    picker->setAccessibleName(QStringLiteral("Agente"));
    auto* segmentos = new QHBoxLayout(picker);
    segmentos->setContentsMargins(0, 0, 0, 0);
    segmentos->setSpacing(0);
    const std::pair<AgenteCLI, std::pair<const char*, const char*>> opciones[] = {
        {AgenteCLI::claude, {"Claude", "sparkle"}},
        {AgenteCLI::codex, {"Codex", "chevron.left.forwardslash.chevron.right"}},
    };
    for (const auto& [agente, etiqueta] : opciones) {
        auto* b = new QToolButton(picker);
        b->setObjectName(QStringLiteral("agente") + QString::fromLatin1(etiqueta.first));
        b->setText(QString::fromLatin1(etiqueta.first));
        b->setIcon(Iconos::segmento(QString::fromLatin1(etiqueta.second)));
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        b->setCheckable(true);
        b->setToolTip(picker->toolTip());
        agentes_->addButton(b, int(agente));
        segmentos->addWidget(b);
    }
    Paleta::segmentos(picker);
    connect(agentes_, &QButtonGroup::idClicked, this, [this](int id) { voz_.setAgente(AgenteCLI(id)); });

    fila->addStretch(1);
    fila->addWidget(picker);
    fila->addStretch(1);

    escucha_ = new BotonEscucha(entorno, this);
    fila->addWidget(escucha_);
    inmersiva_ = boton(
        QStringLiteral("inmersiva"), QStringLiteral("Zuvi inmersiva"), QStringLiteral("sparkles.tv"),
        QStringLiteral(
            "Pantalla completa de la zuvi: bienvenida y ¿con quién trabajo? (Ctrl+Mayús+P o di «Oye Zuvi»)"));
    connect(inmersiva_, &QToolButton::clicked, this, [this, entorno] { abrirInmersiva(entorno, inmersiva_); });
    fila->addWidget(inmersiva_);
    construirProyecto();
    fila->addWidget(proyecto_);
    configuracion_ = boton(QStringLiteral("configuracion"), QStringLiteral("Ajustes"), QStringLiteral("gearshape"),
                           QStringLiteral("Ajustes: modelo de IA, voz, escucha, personas… (Ctrl+,)"));
    connect(configuracion_, &QToolButton::clicked, this, &BarraHerramientas::ajustesPedido);
    fila->addWidget(configuracion_);
    leer_ = boton(QStringLiteral("leerRespuestas"), QStringLiteral("Leer respuestas"), QString(),
                  QStringLiteral("Leer las respuestas en voz alta"));
    leer_->setCheckable(true);
    connect(leer_, &QToolButton::clicked, this, [this](bool activo) { voz_.setLeerRespuesta(activo); });
    fila->addWidget(leer_);

    connect(&voz_, &AsistenteVoz::agenteCambiado, this, &BarraHerramientas::seguirAgente);
    connect(&voz_, &AsistenteVoz::ejecutandoCambiado, this, &BarraHerramientas::seguirAgente);
    connect(&voz_, &AsistenteVoz::nivelCambiado, this, &BarraHerramientas::seguirNivel);
    connect(&voz_, &AsistenteVoz::carpetaCambiada, this, &BarraHerramientas::seguirNivel);
    connect(&voz_, &AsistenteVoz::leerRespuestaCambiado, this, &BarraHerramientas::seguirLectura);
    // The listening button's label changes its width.
    connect(&modo_, &ModoProyectos::activoCambiado, this, &BarraHerramientas::medir);
    seguirAgente();
    seguirNivel();
    seguirLectura();
    medir();
}

void BarraHerramientas::setCompacta(bool compacta)
{
    compacta_ = compacta;
    for (QToolButton* b : {inmersiva_, configuracion_, leer_})
        b->setToolButtonStyle(compacta ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
}

void BarraHerramientas::medir()
{
    const bool antes = compacta_;
    setCompacta(false);
    completa_ = layout()->sizeHint().width();
    setCompacta(true);
    reducida_ = layout()->minimumSize().width();
    setCompacta(antes);
    updateGeometry();
}

QSize BarraHerramientas::sizeHint() const { return {completa_, QWidget::sizeHint().height()}; }

QSize BarraHerramientas::minimumSizeHint() const { return {reducida_, QWidget::minimumSizeHint().height()}; }

void BarraHerramientas::resizeEvent(QResizeEvent* e)
{
    const bool compacta = width() < completa_;
    if (compacta != compacta_)
        setCompacta(compacta);
    QWidget::resizeEvent(e);
}

QToolButton* BarraHerramientas::boton(const QString& nombre, const QString& texto, const QString& simbolo,
                                      const QString& ayuda)
{
    auto* b = new QToolButton(this);
    b->setObjectName(nombre);
    b->setText(texto);
    if (!simbolo.isEmpty())
        b->setIcon(Iconos::icono(simbolo));
    b->setToolTip(ayuda);
    b->setAutoRaise(true);
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    return b;
}

void BarraHerramientas::construirProyecto()
{
    proyecto_ = boton(QStringLiteral("proyecto"), QStringLiteral("Proyecto"), QString(), QString());
    proyecto_->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(proyecto_);
    menu->setObjectName(QStringLiteral("menuProyecto"));
    // A heading of our own: the style's section text touches the menu's border.
    auto* encabezado = new QLabel(QStringLiteral("Nivel de control"), menu);
    encabezado->setObjectName(QStringLiteral("encabezadoNivel"));
    encabezado->setContentsMargins(12, 6, 12, 2);
    QFont negrita = encabezado->font();
    negrita.setBold(true);
    encabezado->setFont(negrita);
    encabezado->setForegroundRole(QPalette::PlaceholderText);
    auto* seccion = new QWidgetAction(menu);
    seccion->setDefaultWidget(encabezado);
    seccion->setEnabled(false);
    menu->addAction(seccion);
    niveles_ = new QActionGroup(menu);
    niveles_->setExclusive(true);
    for (NivelPermiso nivel : {NivelPermiso::responder, NivelPermiso::editar, NivelPermiso::total}) {
        QAction* a = menu->addAction(tituloNivel(nivel));
        a->setObjectName(QStringLiteral("nivel_") + valorCrudo(nivel));
        a->setCheckable(true);
        a->setData(int(nivel));
        niveles_->addAction(a);
        connect(a, &QAction::triggered, this, [this, nivel] { voz_.setNivel(nivel); });
    }
    menu->addSeparator();
    QAction* cambiar = menu->addAction(QStringLiteral("Cambiar carpeta del proyecto…"));
    cambiar->setObjectName(QStringLiteral("cambiarCarpeta"));
    connect(cambiar, &QAction::triggered, this, [this] { voz_.elegirCarpeta(); });
    QAction* mostrar = menu->addAction(QStringLiteral("Mostrar carpeta en el gestor de archivos"));
    mostrar->setObjectName(QStringLiteral("mostrarCarpeta"));
    connect(mostrar, &QAction::triggered, this, [this] { MostrarCarpeta::carpeta(this, voz_.carpeta()); });
    proyecto_->setMenu(menu);
}

void BarraHerramientas::seguirAgente()
{
    if (QAbstractButton* b = agentes_->button(int(voz_.agente())))
        b->setChecked(true);
    // Only the agent is fixed while a turn runs.
    const bool libre = !voz_.ejecutando();
    for (QAbstractButton* b : agentes_->buttons())
        b->setEnabled(libre);
}

void BarraHerramientas::seguirNivel()
{
    const NivelPermiso nivel = voz_.nivel();
    proyecto_->setIcon(Iconos::icono(simboloProyecto(nivel)));
    proyecto_->setProperty("simbolo", simboloProyecto(nivel));
    proyecto_->setToolTip(ayudaProyecto(voz_.carpeta(), nivel));
    for (QAction* a : niveles_->actions())
        a->setChecked(a->data().toInt() == int(nivel));
}

void BarraHerramientas::seguirLectura()
{
    const bool activo = voz_.leerRespuesta();
    leer_->setChecked(activo);
    const QString simbolo = activo ? QStringLiteral("speaker.wave.2.fill") : QStringLiteral("speaker.slash");
    leer_->setIcon(Iconos::icono(simbolo));
    leer_->setProperty("simbolo", simbolo);
}
