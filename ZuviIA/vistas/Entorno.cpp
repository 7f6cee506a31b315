#include "vistas/Entorno.h"

#include "audio/EscuchaZuvi.h"
#include "audio/Locutor.h"
#include "plataforma/ComprobacionPermisos.h"
#include "plataforma/Permisos.h"

ComprobacionPermisos& Entorno::comprobacion() const
{
    Q_ASSERT(permisos);
    return *permisos;
}

void Entorno::callar() const
{
    if (callarVoz)
        callarVoz();
}

void Entorno::abrirPanel(const QString& panel) const
{
    if (abrirPrivacidad)
        abrirPrivacidad(panel);
}

void Entorno::explicar(QWidget* control, const ComprobacionPermisos::Respuesta& r) const
{
    if (explicarSinEscucha)
        explicarSinEscucha(*this, control, r);
}

EscuchaZuvi& Entorno::escuchaEnUso() const
{
    Q_ASSERT(escucha);
    return *escucha;
}

Permisos& Entorno::permisosEnUso() const
{
    Q_ASSERT(accesibilidad);
    return *accesibilidad;
}

Locutor& Entorno::locutorEnUso() const
{
    Q_ASSERT(locutor);
    return *locutor;
}
