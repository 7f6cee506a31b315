#include "audio/TextosVoz.h"

#include "plataforma/Ajustes.h"

#include <QLocale>
#include <QRegularExpression>

namespace TextosVoz {

namespace {

const QString oferta = QStringLiteral(
    "Una voz neural (Qwen3-TTS) que corre en tu computador, sin internet. Se descarga una sola vez (~%1 GB). "
    "%3Mientras tanto habla la %2.");

QString segundos(int ms) { return QLocale(QLocale::Spanish).toString(ms / 1000.0, 'f', 1) + QStringLiteral(" s"); }

QString minuscula(const QString& s) { return s.left(1).toLower() + s.mid(1); }

}

std::optional<int> medida(const Ajustes& ajustes)
{
    bool ok = false;
    const int ms = ajustes.valor(claveMedida).toInt(&ok);
    return ok && ms > 0 ? std::optional<int>(ms) : std::nullopt;
}

Vista vista(bool instalada, bool activada, const EstadoVoz& e, const QString& aqui, std::optional<int> primeraMs,
            int descargaGB)
{
    const QString b = minuscula(basica);
    if (!instalada)
        return {basica, oferta.arg(QString::number(descargaGB), b, aqui.isEmpty() ? aqui : aqui + u' '),
                QStringLiteral("No instalada: habla la ") + b};
    if (!activada && primeraMs && *primeraMs > maximoPrimeraMs)
        return {basica,
                QStringLiteral("La voz natural quedó instalada pero apagada: en este computador tardó %1 en empezar a "
                               "hablar, y se enciende sola solo si empieza en menos de %2. Puedes encenderla en "
                               "Configuración; mientras tanto habla la %3.")
                    .arg(segundos(*primeraMs), segundos(maximoPrimeraMs), b),
                QStringLiteral("Apagada: tarda ") + segundos(*primeraMs) + QStringLiteral(" en empezar")};
    if (!activada)
        return {basica, QStringLiteral("La voz natural está apagada en Configuración; habla la ") + b + u'.',
                QStringLiteral("Apagada")};
    if (!e.listaParaHablar() && e.caida)
        return {basica,
                QStringLiteral("El servicio de la voz natural no arrancó: ") + *e.caida
                    + QStringLiteral(". Reinstálala; mientras tanto habla la ") + b + u'.',
                QStringLiteral("No arrancó"), true};
    if (!e.listaParaHablar())
        return {cargando, QStringLiteral("La voz natural se está cargando; mientras tanto habla la ") + b + u'.',
                QStringLiteral("Cargando…")};
    if (e.motor != MotorVoz::neural && e.fallo)
        return {basica,
                QStringLiteral("La voz natural está instalada pero no cargó: ") + *e.fallo
                    + QStringLiteral(". Mientras tanto habla la ") + b + u'.',
                QStringLiteral("No cargó"), true};
    if (e.motor != MotorVoz::neural)
        return {basica,
                QStringLiteral("La voz natural no se pudo cargar y habla la ") + b
                    + QStringLiteral(". Reinstálala si sigue así."),
                basica, true};
    if (e.lenta)
        return {natural,
                QStringLiteral("La voz natural (Qwen3-TTS) habla desde tu computador, pero tarda más de medio segundo "
                               "en empezar. Si prefieres rapidez, apágala en Configuración y hablará la ")
                    + b + u'.',
                QStringLiteral("Lista (lenta en este computador)")};
    return {natural, QStringLiteral("La voz natural (Qwen3-TTS) habla desde tu computador, sin internet."),
            QStringLiteral("Lista")};
}

QString caida(int codigo, const QString& ultimaLinea)
{
    static const QRegularExpression modulo(QStringLiteral("No module named '([^'.]+)"));
    if (const auto m = modulo.match(ultimaLinea); m.hasMatch())
        return QStringLiteral("le falta el paquete de Python «%1»").arg(m.captured(1));
    if (ultimaLinea.contains(QLatin1String("Error")) || ultimaLinea.contains(QLatin1String("error")))
        return QStringLiteral("falló al empezar; el motivo quedó en el registro");
    return QStringLiteral("terminó al empezar, con el código %1").arg(codigo);
}

}
