#include "vistas/ActivarEscucha.h"

#include "projects/AjustesSala.h"
#include "projects/ModoProyectos.h"

#include <QPointer>
#include <QWidget>

namespace ActivacionEscucha {

std::optional<QString> panelQueFalta(const ComprobacionPermisos::Respuesta& r)
{
    if (!r.microfono)
        return QStringLiteral("panel-microfono");
    return std::nullopt;
}

}

void activarEscucha(const Entorno& entorno, QWidget* ventana, QWidget* control)
{
    if (ventana) {
        QWidget* w = ventana->window();
        w->show();
        w->raise();
        w->activateWindow();
    }
    QPointer<QWidget> junto = control;
    entorno.comprobacion().comprobar(
        &entorno.modo, [entorno, junto, conControl = control != nullptr](ComprobacionPermisos::Respuesta r) {
            if (!r.listos()) {
                // Said where the user looks; the banner's button fixes it.
                entorno.modo.avisarSinEscucha(r.microfono, r.pieza());
                if (conControl) {
                    if (junto && junto->isVisible())
                        entorno.explicar(junto, r);
                    return;
                }
                if (const auto panel = ActivacionEscucha::panelQueFalta(r))
                    entorno.abrirPanel(*panel);
                return;
            }
            AjustesSala::setEscuchaSiempre(entorno.ajustes, true);
            entorno.modo.escucharSiempre();
        });
}

void abrirInmersiva(const Entorno& entorno, QWidget* control)
{
    const auto r = entorno.permisos ? entorno.comprobacion().ultima() : std::nullopt;
    if (r && !r->listos()) {
        entorno.modo.avisarSinEscucha(r->microfono, r->pieza());
        entorno.explicar(control, *r);
        return;
    }
    entorno.modo.iniciar();
}
