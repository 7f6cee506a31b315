#include "ventana/GloboEscucha.h"

#include "core/ConsejoEscucha.h"
#include "core/Registro.h"
#include "onboarding/EntornoSetup.h"
#include "setup/InstaladorReconocimiento.h"

#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace GloboEscucha {

namespace {

const QString nombre = QStringLiteral("globoEscucha");

QLabel* texto(const QString& t, QWidget* padre)
{
    auto* l = new QLabel(t, padre);
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return l;
}

// Under the control, kept on its screen.
QPoint posicion(QWidget* control, QSize tamano)
{
    QPoint p = control->mapToGlobal(QPoint((control->width() - tamano.width()) / 2, control->height() + 6));
    if (const QScreen* pantalla = control->screen()) {
        const QRect zona = pantalla->availableGeometry();
        p.setX(std::clamp(p.x(), zona.left() + 8, std::max(zona.left() + 8, zona.right() - tamano.width() - 8)));
        if (p.y() + tamano.height() > zona.bottom())
            p.setY(control->mapToGlobal(QPoint(0, 0)).y() - tamano.height() - 6);
    }
    return p;
}

} // namespace

QFrame* mostrar(const Entorno& entorno, QWidget* control, const ComprobacionPermisos::Respuesta& r)
{
    const auto c = ConsejoEscucha::consejo(r.microfono, r.pieza(),
                                           InstaladorReconocimiento::tamano(InstaladorReconocimiento::espanol().bytes));
    if (!c || !control)
        return nullptr;
    QWidget* ventana = control->window();
    for (QFrame* viejo : ventana->findChildren<QFrame*>(nombre, Qt::FindDirectChildrenOnly))
        viejo->deleteLater();

    auto* globo = new QFrame(ventana, Qt::Popup);
    globo->setObjectName(nombre);
    globo->setAttribute(Qt::WA_DeleteOnClose);
    globo->setFrameShape(QFrame::StyledPanel);
    auto* pila = new QVBoxLayout(globo);
    pila->setContentsMargins(14, 12, 14, 12);
    pila->setSpacing(6);
    QLabel* titulo = texto(c->titulo, globo);
    titulo->setObjectName(QStringLiteral("tituloGlobo"));
    QFont negrita = titulo->font();
    negrita.setBold(true);
    titulo->setFont(negrita);
    pila->addWidget(titulo);
    QLabel* detalle = texto(c->detalle, globo);
    detalle->setObjectName(QStringLiteral("detalleGlobo"));
    pila->addWidget(detalle);
    auto* boton = new QPushButton(c->boton, globo);
    boton->setObjectName(QStringLiteral("botonGlobo"));
    boton->setDefault(true);
    pila->addWidget(boton, 0, Qt::AlignRight);
    const FaltaReconocimiento pieza = r.pieza();
    QObject::connect(boton, &QPushButton::clicked, globo, [entorno, globo, accion = c->accion, pieza] {
        if (accion == ConsejoEscucha::Accion::elegirMicrofono)
            entorno.abrirPanel(QStringLiteral("panel-microfono"));
        else
            EntornoSetup::reconocimiento(entorno).instalar(ConsejoEscucha::faltaBiblioteca(pieza));
        globo->close();
    });

    globo->setFixedWidth(340);
    globo->adjustSize();
    globo->move(posicion(control, globo->size()));
    globo->show();
    Registro::anotar(QStringLiteral("Aviso junto a «%1»: %2 [%3]").arg(control->objectName(), c->titulo, c->boton));
    return globo;
}

} // namespace GloboEscucha
