#include "projects/ColaHabla.h"

#include "core/Texto.h"

#include <QRegularExpression>

ColaHabla::ColaHabla(Hablar hablar, std::function<bool()> activa)
    : hablar_(std::move(hablar)), activa_(std::move(activa))
{
}

void ColaHabla::nuevaRespuesta()
{
    buffer_.clear();
    enCodigo_ = false;
    oracionesDichas_ = 0;
    letrasDichas_ = 0;
    avisoDetalle_ = false;
    recibioFragmento_ = false;
    callada_ = false;
}

void ColaHabla::agregar(const QString& fragmento)
{
    recibioFragmento_ = true;
    buffer_ += fragmento;
    extraer(false);
}

void ColaHabla::encolar(const QString& texto)
{
    cola_ << texto;
    if (!hablando_)
        siguiente();
}

void ColaHabla::quitar(const QString& texto) { cola_.removeOne(texto); }

void ColaHabla::siguiente()
{
    if (!activa() || cola_.isEmpty()) {
        hablando_ = false;
        vaciar();
        return;
    }
    hablando_ = true;
    const QString texto = cola_.takeFirst();
    const quint64 corrida = corrida_;
    const quint64 paso = ++paso_;
    hablar_(texto, [this, corrida, paso](bool oido) {
        if (corrida != corrida_ || paso != paso_)
            return;
        if (oido) {
            siguiente();
            return;
        }
        // Cut off: the rest waits, but the end-of-turn step still runs.
        hablando_ = false;
        vaciar();
    });
}

void ColaHabla::vaciar()
{
    if (!alVaciar_)
        return;
    auto accion = std::move(alVaciar_);
    alVaciar_ = nullptr;
    accion();
}

std::function<void()> ColaHabla::callar()
{
    cola_.clear();
    hablando_ = false;
    callada_ = true;
    ++corrida_;
    auto accion = std::move(alVaciar_);
    alVaciar_ = nullptr;
    return accion;
}

void ColaHabla::alVaciar(std::function<void()> accion) { alVaciar_ = std::move(accion); }

qsizetype ColaHabla::corte(const QString& buffer, bool primera)
{
    static const QString finales = QStringLiteral(".!?…:");
    for (qsizetype p = 0; p < buffer.size(); ++p) {
        const QChar c = buffer.at(p);
        if (c == QLatin1Char('\n'))
            return p + 1;
        const bool pausa = p + 1 < buffer.size()
                           && (buffer.at(p + 1) == QLatin1Char(' ') || buffer.at(p + 1) == QLatin1Char('\n'));
        if (!pausa)
            continue;
        if (finales.contains(c) && p > 11)
            return p + 1;
        if (primera && c == QLatin1Char(',') && p >= 28)
            return p + 1;
    }
    return -1;
}

void ColaHabla::extraer(bool final)
{
    if (!activa())
        return;
    for (qsizetype fin = corte(buffer_, oracionesDichas_ == 0); fin >= 0; fin = corte(buffer_, oracionesDichas_ == 0)) {
        const QString oracion = buffer_.left(fin);
        buffer_.remove(0, fin);
        decirOracion(oracion);
    }
    if (final && !buffer_.trimmed().isEmpty()) {
        const QString resto = buffer_;
        buffer_.clear();
        decirOracion(resto);
    }
}

QString ColaHabla::limpiarOracion(const QString& oracion)
{
    static const QRegularExpression enlace(QStringLiteral("https?://\\S+"));
    static const QRegularExpression barra(QStringLiteral("\\|"));
    static const QRegularExpression marcas(QStringLiteral("[#*_>`]"));
    static const QRegularExpression vineta(QStringLiteral("^\\s*[-•]\\s*"));
    static const QRegularExpression letraODigito(QStringLiteral("[\\p{L}\\p{N}]"));
    QString t = oracion;
    t.replace(enlace, QStringLiteral("el enlace"));
    t.replace(barra, QStringLiteral(" "));
    t.remove(marcas);
    t.remove(vineta);
    t = t.trimmed();
    return t.contains(letraODigito) ? t : QString();
}

void ColaHabla::decirOracion(const QString& oracion)
{
    const QString cerca = QStringLiteral("```");
    if (oracion.contains(cerca)) {
        if (oracion.split(cerca).size() % 2 == 0)
            enCodigo_ = !enCodigo_;
        return;
    }
    // A silenced answer still streams in; it is read on screen.
    if (enCodigo_ || callada_ || oracion.contains(QStringLiteral("(ignorado)")))
        return;
    const QString limpia = limpiarOracion(oracion);
    if (limpia.isEmpty())
        return;
    const int largo = Texto::longitud(limpia);
    if (oracionesDichas_ < maxOraciones && letrasDichas_ + largo <= maxLetras) {
        ++oracionesDichas_;
        letrasDichas_ += largo;
        encolar(limpia);
    } else if (!avisoDetalle_) {
        avisoDetalle_ = true;
        encolar(QStringLiteral("Te dejo el resto en pantalla."));
    }
}
