#include "core/ConsejoEscucha.h"

namespace ConsejoEscucha {

namespace {

using F = FaltaReconocimiento;

const QString local = QStringLiteral(" El audio se procesa en este computador.");
// Every one of frase's sentences starts so, and no other notice does.
const QString noPuedo = QStringLiteral("No puedo escucharte: ");

// What the banner says of the recognizer's piece alone.
Consejo deLaPieza(F pieza, const QString& tamano)
{
    switch (pieza) {
    case F::biblioteca:
        return {QStringLiteral("Falta la biblioteca de reconocimiento de voz"),
                QStringLiteral("Falta libvosk, la biblioteca que reconoce la voz (viene del paquete npm «vosk»). "
                               "El modelo en español ya está."),
                QStringLiteral("Instalar biblioteca de voz")};
    case F::bibliotecaYModelo:
        return {
            QStringLiteral("Falta el reconocimiento de voz en español"),
            QStringLiteral("Faltan libvosk, la biblioteca que reconoce la voz (del paquete npm «vosk»), y el modelo "
                           "de reconocimiento de voz en español (%1).")
                .arg(tamano),
            QStringLiteral("Instalar reconocimiento de voz (%1)").arg(tamano)};
    case F::bibliotecaRota:
        return {QStringLiteral("La biblioteca de reconocimiento de voz no carga"),
                QStringLiteral("libvosk está instalada pero no se pudo cargar (el motivo está en el registro de "
                               "diagnóstico). Al reinstalarla se reemplaza."),
                QStringLiteral("Reinstalar biblioteca de voz")};
    case F::modeloRoto:
        return {QStringLiteral("El modelo de voz en español no carga"),
                QStringLiteral("El modelo de reconocimiento de voz en español está dañado o incompleto. Al "
                               "reinstalarlo se reemplaza (%1).")
                    .arg(tamano),
                QStringLiteral("Reinstalar modelo de voz (%1)").arg(tamano)};
    case F::modelo:
    case F::nada:
        break;
    }
    return {QStringLiteral("Falta el reconocimiento de voz en español"),
            QStringLiteral("Falta el modelo de reconocimiento de voz en español (%1).").arg(tamano),
            QStringLiteral("Instalar reconocimiento de voz (%1)").arg(tamano)};
}

// A piece that is there but broken is an error: no reassurance after it.
bool roto(F pieza) { return pieza == F::bibliotecaRota || pieza == F::modeloRoto; }

} // namespace

std::optional<Consejo> consejo(bool microfono, FaltaReconocimiento pieza, const QString& tamanoModelo)
{
    if (pieza == F::nada) {
        if (microfono)
            return std::nullopt;
        return Consejo{QStringLiteral("No hay un micrófono para escucharte"),
                       QStringLiteral("Falta un micrófono: conecta uno y elígelo en la configuración de sonido del "
                                      "sistema.")
                           + local,
                       QStringLiteral("Elegir micrófono"), Accion::elegirMicrofono};
    }
    Consejo c = deLaPieza(pieza, tamanoModelo);
    if (!microfono) {
        c.titulo = QStringLiteral("Faltan un micrófono y el reconocimiento de voz");
        c.detalle += QStringLiteral(" Conecta también un micrófono.");
    }
    if (!roto(pieza))
        c.detalle += local;
    return c;
}

QString frase(bool microfono, FaltaReconocimiento pieza)
{
    QString falta;
    switch (pieza) {
    case F::nada:
        return microfono ? QString()
                         : noPuedo
                               + QStringLiteral("falta un micrófono. Conecta uno y revisa que aparezca en la "
                                                "configuración de sonido del sistema.");
    case F::biblioteca:
        falta = QStringLiteral("falta la biblioteca de reconocimiento de voz (libvosk).");
        break;
    case F::bibliotecaYModelo:
        falta = QStringLiteral(
            "faltan la biblioteca de reconocimiento de voz (libvosk) y el modelo de voz en español.");
        break;
    case F::bibliotecaRota:
        falta = QStringLiteral("la biblioteca de reconocimiento de voz (libvosk) no se pudo cargar.");
        break;
    case F::modelo:
        falta = QStringLiteral("falta el modelo de reconocimiento de voz en español.");
        break;
    case F::modeloRoto:
        falta = QStringLiteral("el modelo de reconocimiento de voz en español no se pudo cargar.");
        break;
    }
    QString texto = noPuedo + falta;
    if (!microfono)
        texto += QStringLiteral(" Conecta también un micrófono.");
    return texto;
}

std::optional<QString> renovar(const std::optional<QString>& aviso, bool microfono, FaltaReconocimiento pieza)
{
    if (!aviso || !aviso->startsWith(noPuedo))
        return aviso;
    const QString ahora = frase(microfono, pieza);
    return ahora.isEmpty() ? std::nullopt : std::optional(ahora);
}

bool faltaBiblioteca(FaltaReconocimiento pieza)
{
    return pieza == F::biblioteca || pieza == F::bibliotecaYModelo || pieza == F::bibliotecaRota;
}

} // namespace ConsejoEscucha
