#include "onboarding/InsigniaEstado.h"

#include "vistas/Iconos.h"
#include "vistas/IndicadorActividad.h"
#include "onboarding/Rotulos.h"
#include "vistas/Paleta.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTextBoundaryFinder>
#include <QTextDocument>

#include <algorithm>

namespace {

constexpr int anchoMaximo = 260;

// Drops the last character as the reader sees it, never half an emoji.
void quitarUltimo(QString& texto)
{
    QTextBoundaryFinder limites(QTextBoundaryFinder::Grapheme, texto);
    limites.toEnd();
    texto.truncate(std::max<qsizetype>(0, limites.toPreviousBoundary()));
}

InsigniaEstado::Vista girando(const std::optional<QString>& texto = std::nullopt)
{
    InsigniaEstado::Vista v;
    v.rueda = true;
    v.texto = texto.value_or(QString());
    return v;
}

}

InsigniaEstado::Vista InsigniaEstado::vista(const std::optional<EstadoPaso>& estado)
{
    using T = EstadoPaso::Tipo;
    if (!estado || estado->es(T::comprobando))
        return girando();
    if (estado->es(T::trabajando))
        return girando(estado->texto);
    switch (estado->tipo) {
    case T::falta:
        return {false, estado->texto.value_or(QStringLiteral("Pendiente")), QStringLiteral("circle.dashed"),
                Vista::Tono::secundario, 2};
    case T::listo:
        return {false, estado->texto.value_or(QStringLiteral("Listo")), QStringLiteral("checkmark.circle.fill"),
                Vista::Tono::verde, 2};
    case T::error:
        return {false, estado->texto.value_or(QString()), QStringLiteral("exclamationmark.triangle.fill"),
                Vista::Tono::naranja, 3};
    default:
        return girando();
    }
}

InsigniaEstado::InsigniaEstado(const std::optional<EstadoPaso>& estado, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("insignia"));
    auto* fila = new QHBoxLayout(this);
    fila->setContentsMargins(0, 0, 0, 0);
    fila->setSpacing(5);
    rueda_ = new IndicadorActividad(this);
    icono_ = new QLabel(this);
    icono_->setObjectName(QStringLiteral("simboloInsignia"));
    icono_->setFixedSize(16, 16);
    texto_ = Rotulos::texto(QString(), this);
    texto_->setObjectName(QStringLiteral("textoInsignia"));
    fila->addWidget(rueda_);
    fila->addWidget(icono_, 0, Qt::AlignTop);
    fila->addWidget(texto_, 1);
    estado_ = estado;
    mostrar();
}

void InsigniaEstado::setEstado(const std::optional<EstadoPaso>& estado)
{
    if (estado == estado_)
        return;
    estado_ = estado;
    mostrar();
}

bool InsigniaEstado::muestraRueda() const { return !rueda_->isHidden(); }

void InsigniaEstado::setEntero(bool entero)
{
    entero_ = entero;
    mostrar();
}

void InsigniaEstado::mostrar()
{
    vista_ = vista(estado_);
    rueda_->setVisible(vista_.rueda);
    icono_->setVisible(!vista_.rueda);
    texto_->setVisible(!vista_.rueda || !vista_.texto.isEmpty());
    if (texto_->isHidden())
        return;
    const QColor c = vista_.tono == Vista::Tono::verde     ? Rotulos::verde()
                     : vista_.tono == Vista::Tono::naranja ? Rotulos::naranja()
                                                           : Rotulos::secundario(this);
    // The symbol in the text's colour: a green check, an orange warning.
    icono_->setPixmap(Iconos::pintado(vista_.simbolo, QSize(16, 16), c, devicePixelRatioF()));
    Paleta::colorear(texto_, c);
    ajustarTexto();
}

void InsigniaEstado::ajustarTexto()
{
    // A detail wraps to two lines, an error to three; only what is longer
    // still (a tool's whole output) is cut, and is whole in the tooltip.
    const QFontMetrics m(texto_->font());
    // The nearest column with a width limit bounds the text; the badge's own
    // width follows the text, so it cannot be the measure.
    int ancho = anchoMaximo;
    for (const QWidget* w = this; w; w = w->parentWidget())
        if (w->maximumWidth() < QWIDGETSIZE_MAX) {
            ancho = std::clamp(w->maximumWidth() - icono_->width() - layout()->spacing(), 1, anchoMaximo);
            break;
        }
    texto_->setMinimumWidth(0);
    texto_->setMaximumWidth(ancho);
    QString mostrado = vista_.texto;
    texto_->setWordWrap(true);
    // A wrapped label would otherwise take a narrower width of its own
    // choosing and need one more line.
    texto_->setFixedWidth(std::min(ancho, m.horizontalAdvance(mostrado) + 2));
    const auto alto = [&](const QString& t) {
        return m.boundingRect(QRect(0, 0, ancho, 10000), Qt::TextWordWrap, t).height();
    };
    const int limite = vista_.lineas * m.lineSpacing();
    if (!entero_ && alto(mostrado) > limite) {
        while (!mostrado.isEmpty() && alto(mostrado + QStringLiteral("…")) > limite)
            quitarUltimo(mostrado);
        mostrado += QStringLiteral("…");
    }
    texto_->setText(mostrado);
    // What went wrong can be copied into a search or a report.
    texto_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Outside text (an agent's output) must not be read as markup.
    texto_->setToolTip(mostrado == vista_.texto ? QString() : Qt::convertFromPlainText(vista_.texto));
}
