#include "settings/SeccionAvanzado.h"

#include "core/ConsejoEscucha.h"
#include "core/Futuros.h"
#include "core/Registro.h"
#include "plataforma/Ajustes.h"
#include "vistas/MostrarCarpeta.h"
#include "plataforma/Permisos.h"
#include "setup/Instalador.h"
#include "setup/InstaladorReconocimiento.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

ConsejoEscucha::Consejo consejoDe(FaltaReconocimiento falta)
{
    return *ConsejoEscucha::consejo(true, falta == FaltaReconocimiento::nada ? FaltaReconocimiento::modelo : falta,
                                    InstaladorReconocimiento::tamano(InstaladorReconocimiento::espanol().bytes));
}

// The piece that is missing, in the banner's words; with no button of its
// own, where the banner's is.
FilaPermiso::Datos filaReconocimiento(bool ok, FaltaReconocimiento falta, bool instalable)
{
    const auto c = consejoDe(falta);
    if (instalable)
        return {QStringLiteral("Reconocimiento de voz"), ok, QString::fromLatin1(SeccionAvanzado::panelInstalar),
                c.detalle, c.boton};
    return {QStringLiteral("Reconocimiento de voz"),
            ok,
            {},
            QStringLiteral("%1. Lo arregla el botón «%2» del aviso de la ventana principal.").arg(c.titulo, c.boton)};
}
}

QList<FilaPermiso::Datos> SeccionAvanzado::filas(const Lectura& l, bool instalable)
{
    const QString wayland = QStringLiteral(
        "Una sesión Wayland no lo permite: al entrar al computador elige una sesión X11.");
    return {
        {QStringLiteral("Micrófono"), l.microfono, QStringLiteral("panel-microfono"),
         QStringLiteral("No hay micrófono: conecta uno y revisa que aparezca en la configuración de sonido.")},
        filaReconocimiento(l.reconocimiento, l.falta, instalable),
        {QStringLiteral("Accesibilidad (controlar apps)"), l.accesibilidad, QStringLiteral("panel-accesibilidad"),
         wayland},
        {QStringLiteral("Grabación de pantalla (ver la pantalla)"), l.pantalla, QStringLiteral("panel-pantalla"),
         wayland},
    };
}

SeccionAvanzado::SeccionAvanzado(Ajustes& ajustes, Permisos& permisos, std::function<void()> mostrarPrincipal,
                                 FilaPermiso::AbrirPanel abrirPanel,
                                 std::function<void(bool biblioteca)> instalarReconocimiento, QWidget* parent)
    : FormularioAjustes(parent), ajustes_(ajustes), permisos_(permisos), mostrarPrincipal_(std::move(mostrarPrincipal)),
      abrirPanel_(abrirPanel ? std::move(abrirPanel) : FilaPermiso::AbrirPanel(&Instalador::abrirPrivacidad)),
      instalar_(std::move(instalarReconocimiento))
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
    falta_ = lectura.falta;
    const FilaPermiso::AbrirPanel abrir = [this](const QString& panel) {
        if (panel == QLatin1String(panelInstalar))
            instalar_(ConsejoEscucha::faltaBiblioteca(falta_));
        else
            abrirPanel_(panel);
    };
    for (const FilaPermiso::Datos& d : filas(lectura, bool(instalar_)))
        permisosGrupo_.filas->addWidget(new FilaPermiso(d, abrir, permisosGrupo_.marco));
}
