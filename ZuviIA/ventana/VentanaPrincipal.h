#pragma once

#include "vistas/Entorno.h"

#include <QMainWindow>

class ModoProyectosView;
class TransicionSala;
class OnboardingView;
class QAction;
class QStackedWidget;
class QToolBar;
class VistaPrincipal;

// One main window: the setup assistant until setup is complete, then the
// main view; its menus and toolbar. Every window has its own commands.
class VentanaPrincipal : public QMainWindow {
    Q_OBJECT

public:
    VentanaPrincipal(const Entorno& entorno, QWidget* parent = nullptr);

    VistaPrincipal* vista() const { return vista_; }
    // The setup assistant while it is shown, else none.
    OnboardingView* configuracion() const { return configuracion_; }
    QToolBar* barraHerramientas() const { return barraHerramientas_; }
    // "Nuevo proyecto": one action for the menu and the toolbar, so one
    // Ctrl+N makes one conversation.
    QAction* nuevoProyecto() const { return nuevoProyecto_; }
    // "Ajustes…" (Ctrl+,), also pressed by the toolbar's "Configuración".
    QAction* ajustes() const { return ajustes_; }
    bool mostrandoConfiguracion() const;
    // The full-screen room, made the first time it is shown.
    ModoProyectosView* sala() const { return sala_; }
    TransicionSala* transicionSala() const { return transicion_; }
    // The full-screen room, as the toolbar's "Zuvi inmersiva" opens it:
    // when listening cannot work, the reason shows under that button.
    void abrirInmersiva();
    // Always-on listening started here, as the toolbar's listening button
    // does: a reason for not listening shows beside that button.
    void escuchar();

signals:
    // "Buscar actualizaciones…": a visible check, run by the updater.
    void buscarActualizacionesPedido();
    // "Ajustes…": the settings window, opened by the application.
    void ajustesPedido();

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void construirMenus();
    void seguirConfiguracion();
    void seguirSala();
    void seguirBarras();
    bool configuracionCompleta() const;

    Entorno entorno_;
    QStackedWidget* pila_ = nullptr;
    OnboardingView* configuracion_ = nullptr;
    VistaPrincipal* vista_ = nullptr;
    QToolBar* barraHerramientas_ = nullptr;
    QAction* nuevoProyecto_ = nullptr;
    QAction* ajustes_ = nullptr;
    ModoProyectosView* sala_ = nullptr;
    TransicionSala* transicion_ = nullptr;
};
