#include "settings/DisenoVoz.h"

#include "audio/Locutor.h"
#include "audio/VozNeural.h"
#include "core/Futuros.h"
#include "core/Registro.h"
#include "plataforma/HiloGui.h"

#include <QCoreApplication>

DisenoVoz::DisenoVoz(VozNeural& voz, Locutor& locutor, QObject* parent) : QObject(parent), voz_(voz), locutor_(locutor)
{
}

DisenoVoz::~DisenoVoz() = default;

bool DisenoVoz::disenar(const QString& descripcion)
{
    if (disenando_)
        return false;
    setError(std::nullopt);
    setDisenando(true);
    Futuros::luego(voz_.disenar(descripcion), *receptor_, [this](QFuture<void> hecho) { terminar(hecho); });
    return true;
}

bool DisenoVoz::volverAOriginal()
{
    if (disenando_)
        return false;
    VozNeural::prepararReferencia(true);
    return true;
}

void DisenoVoz::terminar(QFuture<void> hecho)
{
    try {
        hecho.waitForFinished(); // finished already: rethrows its failure
        // The new voice is heard at once.
        locutor_.decir(QString::fromUtf8(fraseLista));
    } catch (...) {
        setError(mensaje(std::current_exception()));
        Registro::anotar(QStringLiteral("Diseño de voz: ") + *error_);
    }
    setDisenando(false);
}

QString DisenoVoz::mensaje(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const ErrorVoz& e) {
        return QString::fromUtf8(e.what());
    } catch (const ErrorTransporteVoz& e) {
        Registro::anotar(QStringLiteral("Diseño de voz sin respuesta: ") + e.detalle());
        return e.mensaje();
    } catch (...) {
    }
    return QStringLiteral("No se pudo diseñar la voz.");
}

void DisenoVoz::setDisenando(bool valor)
{
    SOLO_HILO_GUI();
    if (valor == disenando_)
        return;
    disenando_ = valor;
    emit disenandoCambiado();
}

void DisenoVoz::setError(const std::optional<QString>& valor)
{
    SOLO_HILO_GUI();
    if (valor == error_)
        return;
    error_ = valor;
    emit errorCambiado();
}
