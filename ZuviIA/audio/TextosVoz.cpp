#include "audio/TextosVoz.h"

#include <QFileInfo>

namespace TextosVoz {

namespace {

const QString oferta = QStringLiteral(
    "Una voz neural (Qwen3-TTS) que corre en tu computador, sin internet. Se descarga una sola vez (~%1 GB). "
    "%3 Mientras tanto habla la %2.");
// Published first-sample times of the versions the installer pins.
const QString esperaGpu = QStringLiteral(
    "Con la GPU NVIDIA de este computador cada respuesta empieza a sonar en unos 2 a 5 segundos.");
const QString esperaCpu = QStringLiteral(
    "Este computador no tiene GPU NVIDIA: cada respuesta tardará unos 5 a 10 segundos en empezar a sonar.");

QString minuscula(const QString& s) { return s.left(1).toLower() + s.mid(1); }

}

Vista vista(bool instalada, bool activada, const EstadoVoz& e, bool gpu)
{
    const QString b = minuscula(basica);
    if (!instalada)
        return {basica, oferta.arg(QString::number(VozNeural::descargaGB), b, gpu ? esperaGpu : esperaCpu),
                QStringLiteral("No instalada: habla la ") + b};
    if (!activada)
        return {basica, QStringLiteral("La voz natural está apagada en Configuración; habla la ") + b + u'.',
                QStringLiteral("Apagada")};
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

bool hayGpuNvidia()
{
    return QFileInfo::exists(QStringLiteral("/proc/driver/nvidia/version"));
}

}
