#include "vistas/ActivarEscucha.h"

#include "projects/AjustesSala.h"
#include "projects/ModoProyectos.h"

#include <QWidget>

namespace ActivacionEscucha {

std::optional<QString> panelQueFalta(const ComprobacionPermisos::Respuesta& r)
{
    if (!r.microfono)
        return QStringLiteral("panel-microfono");
    return std::nullopt;
}

}

void activarEscucha(const Entorno& entorno, QWidget* ventana)
{
    if (ventana) {
        QWidget* w = ventana->window();
        w->show();
        w->raise();
        w->activateWindow();
    }
    entorno.comprobacion().comprobar(&entorno.modo, [entorno](ComprobacionPermisos::Respuesta r) {
        if (!r.listos()) {
            // Said where the user looks; the banner's button fixes it.
            entorno.modo.avisarSinEscucha(r.microfono, r.pieza());
            if (const auto panel = ActivacionEscucha::panelQueFalta(r))
                entorno.abrirPanel(*panel);
            return;
        }
        AjustesSala::setEscuchaSiempre(entorno.ajustes, true);
        entorno.modo.escucharSiempre();
    });
}
