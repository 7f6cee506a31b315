#include "ventana/VentanaPrincipal.h"

#include "ventana/AvisoAjustes.h"

#include "Version.h"
#include "vistas/ActivarEscucha.h"
#include "vistas/Iconos.h"
#include "sala/ModoProyectosView.h"
#include "sala/TransicionSala.h"
#include "ventana/VistaPrincipal.h"
#include "assistant/AsistenteVoz.h"
#include "plataforma/Ajustes.h"
#include "projects/ModoProyectos.h"
#include "onboarding/OnboardingView.h"

#include <QApplication>
#include <QEvent>
#include <QResizeEvent>
#include <QMenuBar>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>
#include <QStackedWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString claveConfiguracion = QStringLiteral("configuracionCompleta");

}

VentanaPrincipal::VentanaPrincipal(const Entorno& entorno, QWidget* parent) : QMainWindow(parent), entorno_(entorno)
{
    setObjectName(QStringLiteral("ventanaPrincipal"));
    setWindowTitle(QStringLiteral("Zuvi IA"));
    setMinimumSize(760, 560);
    resize(1000, 700);

    nuevoProyecto_ = new QAction(Iconos::icono(QStringLiteral("folder.badge.plus")), QStringLiteral("Nuevo proyecto"),
                                 this);
    nuevoProyecto_->setObjectName(QStringLiteral("nuevoProyecto"));
    nuevoProyecto_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    nuevoProyecto_->setToolTip(QStringLiteral("Nuevo proyecto (Ctrl+N)"));
    connect(nuevoProyecto_, &QAction::triggered, this, [this] { entorno_.modo.proyectoNuevo(); });

    barraHerramientas_ = addToolBar(QStringLiteral("Barra de herramientas"));
    barraHerramientas_->setObjectName(QStringLiteral("barraHerramientas"));
    barraHerramientas_->setMovable(false);
    barraHerramientas_->setFloatable(false);
    barraHerramientas_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    barraHerramientas_->addAction(nuevoProyecto_);

    // The menus first: the conversation's toolbar connects to their actions.
    construirMenus();
    pila_ = new QStackedWidget(this);
    vista_ = new VistaPrincipal(entorno_, pila_);
    pila_->addWidget(vista_);
    setCentralWidget(pila_);

    connect(&entorno_.ajustes, &Ajustes::cambiado, this, [this](const QString& clave) {
        if (clave == claveConfiguracion)
            seguirConfiguracion();
    });
    connect(&entorno_.modo, &ModoProyectos::activoCambiado, this, &VentanaPrincipal::seguirSala);
    connect(&entorno_.modo, &ModoProyectos::inmersivoCambiado, this, &VentanaPrincipal::seguirSala);
    seguirConfiguracion();
}

void VentanaPrincipal::abrirInmersiva()
{
    auto* boton = barraHerramientas_->findChild<QToolButton*>(QStringLiteral("inmersiva"));
    ::abrirInmersiva(entorno_, boton && boton->isVisible() ? boton : nullptr);
}

void VentanaPrincipal::escuchar()
{
    auto* boton = barraHerramientas_->findChild<QWidget*>(QStringLiteral("escucha"));
    activarEscucha(entorno_, this, boton && boton->isVisible() ? boton : nullptr);
}

bool VentanaPrincipal::configuracionCompleta() const { return entorno_.ajustes.booleano(claveConfiguracion, false); }

bool VentanaPrincipal::mostrandoConfiguracion() const
{
    return configuracion_ && pila_->currentWidget() == configuracion_;
}

void VentanaPrincipal::construirMenus()
{
    QMenu* app = menuBar()->addMenu(QStringLiteral("&Zuvi IA"));
    QAction* acerca = app->addAction(QStringLiteral("Acerca de Zuvi IA"));
    connect(acerca, &QAction::triggered, this, [this] {
        auto* caja = new QMessageBox(this);
        caja->setObjectName(QStringLiteral("acercaDe"));
        caja->setAttribute(Qt::WA_DeleteOnClose);
        caja->setWindowTitle(QStringLiteral("Acerca de Zuvi IA"));
        caja->setText(QStringLiteral("Zuvi IA %1 (%2)").arg(QString::fromUtf8(Version::texto)).arg(Version::build));
        caja->setIconPixmap(QApplication::windowIcon().pixmap(64, 64));
        // A box as narrow as its one line would cut its own title.
        auto* rejilla = qobject_cast<QGridLayout*>(caja->layout());
        const int ancho = caja->fontMetrics().horizontalAdvance(caja->windowTitle()) * 3 / 2 + 120;
        if (rejilla)
            rejilla->addItem(new QSpacerItem(ancho, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), rejilla->rowCount(),
                             0, 1, rejilla->columnCount());
        caja->open();
    });
    QAction* buscar = app->addAction(QStringLiteral("Buscar actualizaciones…"));
    buscar->setObjectName(QStringLiteral("buscarActualizaciones"));
    connect(buscar, &QAction::triggered, this, &VentanaPrincipal::buscarActualizacionesPedido);
    app->addSeparator();
    ajustes_ = app->addAction(QStringLiteral("Ajustes…"));
    ajustes_->setObjectName(QStringLiteral("ajustes"));
    ajustes_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    connect(ajustes_, &QAction::triggered, this, &VentanaPrincipal::ajustesPedido);
    app->addSeparator();
    QAction* salir = app->addAction(QStringLiteral("Salir de Zuvi IA"));
    salir->setObjectName(QStringLiteral("salir"));
    salir->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    connect(salir, &QAction::triggered, qApp, &QApplication::quit, Qt::QueuedConnection);

    QMenu* archivo = menuBar()->addMenu(QStringLiteral("&Archivo"));
    archivo->addAction(nuevoProyecto_);

    QMenu* voz = menuBar()->addMenu(QStringLiteral("&Voz"));
    QAction* modo = voz->addAction(QStringLiteral("Modo proyectos"));
    modo->setObjectName(QStringLiteral("modoProyectos"));
    modo->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P));
    connect(modo, &QAction::triggered, this, &VentanaPrincipal::abrirInmersiva);
    voz->addSeparator();
    QAction* hablar = voz->addAction(QStringLiteral("Hablar / dejar de escuchar"));
    hablar->setObjectName(QStringLiteral("hablar"));
    hablar->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_D));
    connect(hablar, &QAction::triggered, &entorno_.asistente, &AsistenteVoz::alternarDictado);
    QAction* callar = voz->addAction(QStringLiteral("Callar la respuesta"));
    callar->setObjectName(QStringLiteral("callar"));
    callar->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Period));
    connect(callar, &QAction::triggered, this, [this] {
        entorno_.callar();
        entorno_.modo.interrumpir();
    });
    // The menu bar hides in the full-screen room; its shortcuts stay with the window.
    for (QMenu* menu : {app, archivo, voz})
        addActions(menu->actions());
}

void VentanaPrincipal::seguirConfiguracion()
{
    const bool completa = configuracionCompleta();
    // The assistant is built anew each time it is shown, so it starts at
    // the welcome step; it goes later, as its own button may be what set
    // the setting.
    if (completa && configuracion_) {
        pila_->removeWidget(configuracion_);
        configuracion_->deleteLater();
        configuracion_ = nullptr;
    } else if (!completa && !configuracion_) {
        configuracion_ = new OnboardingView(entorno_, pila_);
        // Damaged or unsaved settings are said here too: the assistant is
        // what a lost setup brings back.
        if (auto* capa = qobject_cast<QVBoxLayout*>(configuracion_->layout()))
            capa->insertWidget(0, new AvisoAjustes(entorno_.ajustes, {}, configuracion_));
        pila_->addWidget(configuracion_);
    }
    pila_->setCurrentWidget(completa ? static_cast<QWidget*>(vista_) : configuracion_);
    nuevoProyecto_->setEnabled(completa);
    seguirSala();
}

// The menu bar and the toolbar belong to the main view, and give way to
// the full-screen room: they stay under it while it fades in and leave once
// it covers them, and are back under it before it fades out, so nothing
// beneath moves while the room is seen.
void VentanaPrincipal::seguirSala()
{
    const bool sala = entorno_.modo.activo() && entorno_.modo.inmersivo();
    if (sala && !sala_) {
        // Over the whole window, not a page of it: the conversation screen
        // beneath keeps working (an intent's request is taken there).
        sala_ = new ModoProyectosView(entorno_, this);
        sala_->hide();
        transicion_ = new TransicionSala(sala_);
        connect(transicion_, &TransicionSala::dentro, this, &VentanaPrincipal::seguirBarras);
    }
    if (!sala || !sala_ || !sala_->isVisible())
        seguirBarras();
    if (!sala_)
        return;
    if (sala) {
        sala_->setGeometry(rect());
        sala_->raise();
        transicion_->entrar();
        sala_->setFocus();
    } else {
        transicion_->salir();
    }
}

void VentanaPrincipal::seguirBarras()
{
    const bool sala = entorno_.modo.activo() && entorno_.modo.inmersivo();
    const bool cubierta = sala && sala_ && transicion_->presencia() >= 1;
    barraHerramientas_->setVisible(!cubierta && configuracionCompleta());
    menuBar()->setVisible(!cubierta);
    // Covered, the screen beneath keeps working but draws nothing: a level
    // ring or a streamed answer there would cost every frame for nothing.
    pila_->setUpdatesEnabled(!cubierta);
}

void VentanaPrincipal::resizeEvent(QResizeEvent* e)
{
    QMainWindow::resizeEvent(e);
    if (sala_)
        sala_->setGeometry(rect());
}
