#include "ventana/AvisoPermisos.h"

#include "projects/AjustesSala.h"
#include "core/ConsejoEscucha.h"
#include "core/Registro.h"
#include "onboarding/EntornoSetup.h"
#include "vistas/ActivarEscucha.h"
#include "vistas/Iconos.h"
#include "audio/EscuchaZuvi.h"
#include "projects/ModoProyectos.h"
#include "setup/InstaladorReconocimiento.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A recognizer piece is missing: the banner names it and its button
// installs it; `modelo` (the installer's state) shows how that goes.
AvisoPermisos::Contenido sinReconocimiento(bool microfono, FaltaReconocimiento pieza,
                                           const std::optional<EstadoPaso>& modelo)
{
    const QString conecta = microfono ? QString() : QStringLiteral(" Conecta también un micrófono.");
    if (modelo && modelo->es(EstadoPaso::Tipo::trabajando))
        return {QStringLiteral("Instalando el reconocimiento de voz en español"),
                (ConsejoEscucha::faltaBiblioteca(pieza)
                     ? QStringLiteral("Instalando la biblioteca de reconocimiento de voz (libvosk)…")
                     : QStringLiteral("Instalando el modelo de reconocimiento de voz en español…"))
                    + conecta,
                QStringLiteral("Instalando…")};
    // An error is said alone: nothing reassuring after it.
    if (modelo && modelo->es(EstadoPaso::Tipo::error))
        return {QStringLiteral("No se pudo instalar el reconocimiento de voz"),
                modelo->texto.value_or(QString()) + conecta, QStringLiteral("Reintentar")};
    const auto c = ConsejoEscucha::consejo(microfono, pieza,
                                           InstaladorReconocimiento::tamano(InstaladorReconocimiento::espanol().bytes));
    return {c->titulo, c->detalle, c->boton};
}

}

std::optional<AvisoPermisos::Contenido>
AvisoPermisos::contenido(const std::optional<ComprobacionPermisos::Respuesta>& permisos,
                         const std::optional<QString>& aviso, const std::optional<EstadoPaso>& modelo)
{
    if (!permisos)
        return std::nullopt;
    if (permisos->pieza() != FaltaReconocimiento::nada)
        return sinReconocimiento(permisos->microfono, permisos->pieza(), modelo);
    if (const auto c = ConsejoEscucha::consejo(permisos->microfono, FaltaReconocimiento::nada, {}))
        return Contenido{c->titulo, c->detalle, c->boton};
    if (!aviso)
        return std::nullopt;
    return Contenido{
        *aviso,
        QStringLiteral("Al reintentar, Zuvi IA busca de nuevo el micrófono y el modelo de reconocimiento de voz."),
        QStringLiteral("Reintentar")};
}

bool AvisoPermisos::reanudar(const std::optional<bool>& antes, bool ahora, bool escuchaSiempre, bool activo)
{
    return antes == false && ahora && escuchaSiempre && !activo;
}

AvisoPermisos::AvisoPermisos(const Entorno& entorno, QWidget* parent) : QFrame(parent), entorno_(entorno)
{
    setObjectName(QStringLiteral("avisoPermisos"));
    auto* fuera = new QVBoxLayout(this);
    fuera->setContentsMargins(24, 12, 24, 0);
    auto* tarjeta = new QFrame(this);
    tarjeta->setObjectName(QStringLiteral("tarjetaPermisos"));
    tarjeta->setStyleSheet(QStringLiteral("#tarjetaPermisos { background: rgba(255,149,0,31); border-radius: 12px; }"));
    fuera->addWidget(tarjeta);
    auto* fila = new QHBoxLayout(tarjeta);
    fila->setContentsMargins(14, 14, 14, 14);
    fila->setSpacing(12);
    auto* simbolo = new QLabel(tarjeta);
    simbolo->setPixmap(
        Iconos::pintado(QStringLiteral("ear.trianglebadge.exclamationmark"), QSize(24, 24), QColor(255, 149, 0)));
    fila->addWidget(simbolo);
    auto* textos = new QVBoxLayout;
    textos->setSpacing(2);
    titulo_ = new QLabel(tarjeta);
    titulo_->setObjectName(QStringLiteral("tituloPermisos"));
    titulo_->setTextFormat(Qt::PlainText);
    titulo_->setWordWrap(true);
    QFont negrita = titulo_->font();
    negrita.setBold(true);
    titulo_->setFont(negrita);
    detalle_ = new QLabel(tarjeta);
    detalle_->setObjectName(QStringLiteral("detallePermisos"));
    detalle_->setTextFormat(Qt::PlainText);
    detalle_->setWordWrap(true);
    detalle_->setForegroundRole(QPalette::PlaceholderText);
    // Whole and selectable: a path or a command in them can be copied.
    for (QLabel* l : {titulo_, detalle_})
        l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    textos->addWidget(titulo_);
    textos->addWidget(detalle_);
    fila->addLayout(textos, 1);
    boton_ = new QPushButton(tarjeta);
    boton_->setObjectName(QStringLiteral("botonPermisos"));
    boton_->setDefault(true);
    connect(boton_, &QPushButton::clicked, this, [this] {
        if (permisos_ && !permisos_->voz) {
            EntornoSetup::reconocimiento(entorno_).instalar(ConsejoEscucha::faltaBiblioteca(permisos_->pieza()));
        } else if (permisos_ && permisos_->listos() && !entorno_.modo.aviso() && entorno_.escucha
                   && entorno_.escucha->aviso()) {
            // The wake listener went deaf: it starts over.
            entorno_.escucha->detener();
            entorno_.escucha->iniciar();
        } else {
            activarEscucha(entorno_, this);
        }
    });
    fila->addWidget(boton_);

    ComprobacionPermisos& comprobacion = entorno_.comprobacion();
    permisos_ = comprobacion.ultima();
    if (permisos_)
        listos_ = permisos_->listos();
    connect(&entorno_.modo, &ModoProyectos::avisoCambiado, this, &AvisoPermisos::mostrar);
    if (entorno_.escucha)
        connect(entorno_.escucha, &EscuchaZuvi::avisoCambiado, this, &AvisoPermisos::mostrar);
    // A model just installed is heard at once: the answer is asked again.
    connect(&EntornoSetup::reconocimiento(entorno_), &InstaladorReconocimiento::estadoCambiado, this, [this] {
        if (EntornoSetup::reconocimiento(entorno_).estado().es(EstadoPaso::Tipo::listo))
            recomputar(false);
        mostrar();
    });
    connect(&entorno_.modo, &ModoProyectos::activoCambiado, this, [this] { recomputar(false); });
    // Anyone's fresh answer (an install that ended, another view's check)
    // shows here too; only the banner's own checks decide a resume.
    connect(&comprobacion, &ComprobacionPermisos::respondida, this, [this] {
        permisos_ = entorno_.comprobacion().ultima();
        mostrar();
    });
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState estado) {
        if (estado == Qt::ApplicationActive)
            recomputar(true);
    });
    mostrar();
    recomputar(false);
}

void AvisoPermisos::recomputar(bool alVolver)
{
    entorno_.comprobacion().comprobar(this, [this, alVolver](ComprobacionPermisos::Respuesta r) {
        const std::optional<bool> antes = listos_;
        permisos_ = r;
        listos_ = r.listos();
        mostrar();
        ModoProyectos& modo = entorno_.modo;
        if (alVolver && reanudar(antes, r.listos(), AjustesSala::escuchaSiempre(entorno_.ajustes), modo.activo()))
            modo.escucharSiempre();
    });
}

void AvisoPermisos::mostrar()
{
    std::optional<QString> aviso = entorno_.modo.aviso();
    if (!aviso && entorno_.escucha)
        aviso = entorno_.escucha->aviso();
    const auto c = contenido(permisos_, aviso, EntornoSetup::reconocimiento(entorno_).estado());
    // Hidden, it takes no room in the screen's column.
    setVisible(c.has_value());
    // What the banner advises, once per change: the log then tells what
    // the user was offered.
    if (c != mostrado_) {
        mostrado_ = c;
        Registro::anotar(c ? QStringLiteral("Aviso de escucha: %1 [%2]").arg(c->titulo, c->boton)
                           : QStringLiteral("Aviso de escucha: ninguno"));
    }
    if (!c)
        return;
    titulo_->setText(c->titulo);
    detalle_->setText(c->detalle);
    boton_->setText(c->boton);
    boton_->setEnabled(!EntornoSetup::reconocimiento(entorno_).estado().es(EstadoPaso::Tipo::trabajando)
                       || permisos_->listos());
}
