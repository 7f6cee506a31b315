#include "settings/SeccionAvanzado.h"

#include "core/ConsejoEscucha.h"
#include "core/Futuros.h"
#include "core/Registro.h"
#include "plataforma/Ajustes.h"
#include "vistas/MostrarCarpeta.h"
#include "plataforma/Permisos.h"
#include "setup/Instalador.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The piece that is missing, in the banner's words, and where its button is.
QString ayudaReconocimiento(FaltaReconocimiento falta)
{
    const auto c = ConsejoEscucha::consejo(true, falta == FaltaReconocimiento::nada ? FaltaReconocimiento::modelo : falta,
                                           QStringLiteral("39 MB"));
    return QStringLiteral("%1. Lo arregla el botón «%2» del aviso de la ventana principal.").arg(c->titulo, c->boton);
}

}

QList<FilaPermiso::Datos> SeccionAvanzado::filas(const Lectura& l)
{
    const QString wayland = QStringLiteral("Una sesión Wayland no lo permite: al entrar al computador elige una sesión X11.");
    return {
        {QStringLiteral("Micrófono"), l.microfono, QStringLiteral("panel-microfono"),
         QStringLiteral("No hay micrófono: conecta uno y revisa que aparezca en la configuración de sonido.")},
        {QStringLiteral("Reconocimiento de voz"), l.reconocimiento, {}, ayudaReconocimiento(l.falta)},
        {QStringLiteral("Accesibilidad (controlar apps)"), l.accesibilidad, QStringLiteral("panel-accesibilidad"), wayland},
        {QStringLiteral("Grabación de pantalla (ver la pantalla)"), l.pantalla, QStringLiteral("panel-pantalla"),
         wayland},
    };
}

SeccionAvanzado::SeccionAvanzado(Ajustes& ajustes, Permisos& permisos, std::function<void()> mostrarPrincipal,
                                 FilaPermiso::AbrirPanel abrirPanel, QWidget* parent)
    : FormularioAjustes(parent), ajustes_(ajustes), permisos_(permisos), mostrarPrincipal_(std::move(mostrarPrincipal)),
      abrirPanel_(abrirPanel ? std::move(abrirPanel) : FilaPermiso::AbrirPanel(&Instalador::abrirPrivacidad))
{
    setObjectName(QStringLiteral("seccionAvanzado"));
    permisosGrupo_ = seccion(QStringLiteral("Permisos de Linux"));
    permisosGrupo_.marco->setObjectName(QStringLiteral("permisos"));
    permisosGrupo_.filas->addWidget(new QLabel(QStringLiteral("Comprobando…"), permisosGrupo_.marco));

    const Grupo mantenimiento = seccion(QStringLiteral("Mantenimiento"));
    auto* abrir = new QPushButton(QStringLiteral("Abrir"));
    abrir->setObjectName(QStringLiteral("abrirAsistente"));
    abrir->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    mantenimiento.filas->addWidget(
        fila(QStringLiteral("Asistente de instalación (agentes, skills, conexiones)"), abrir, mantenimiento.marco));
    auto* mostrar = new QPushButton(QStringLiteral("Mostrar"));
    mostrar->setObjectName(QStringLiteral("mostrarRegistro"));
    mostrar->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    mantenimiento.filas->addWidget(fila(QStringLiteral("Registro de diagnóstico"), mostrar, mantenimiento.marco));

    connect(abrir, &QPushButton::clicked, this, [this] {
        ajustes_.escribir(QStringLiteral("configuracionCompleta"), false);
        if (mostrarPrincipal_)
            mostrarPrincipal_();
    });
    connect(mostrar, &QPushButton::clicked, this, [this] { MostrarCarpeta::archivo(this, Registro::archivo()); });
    // Coming back from the system's settings shows what changed there.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState estado) {
        if (estado == Qt::ApplicationActive)
            refrescar();
    });
    refrescar();
}

void SeccionAvanzado::refrescar()
{
    const int numero = ++numero_;
    const auto lectura = tareas_.lanzar([&p = permisos_] {
        const bool voz = p.reconocimiento();
        return Lectura{p.microfono(), voz, p.accesibilidad(), p.grabacionPantalla(),
                       voz ? FaltaReconocimiento::nada : p.faltaReconocimiento()};
    });
    Futuros::luego(lectura, *receptor_, [this, numero](const Lectura& l) {
        ++lecturas_;
        if (numero == numero_)
            mostrar(l);
        emit leidos();
    });
}

void SeccionAvanzado::mostrar(const Lectura& lectura)
{
    while (QLayoutItem* item = permisosGrupo_.filas->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const FilaPermiso::Datos& d : filas(lectura))
        permisosGrupo_.filas->addWidget(new FilaPermiso(d, abrirPanel_, permisosGrupo_.marco));
}
