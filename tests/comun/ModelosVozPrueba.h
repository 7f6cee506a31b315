#pragma once

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QString>

// The natural voice's models as the stand-in packages read them
// (tools/sustitutos_voz): a repository's files on the stand-in Hub, and a
// download in the user's Hugging Face cache with its real layout,
// models--<org>--<name>/refs/main naming snapshots/<commit>.
namespace ModelosVozPrueba {

inline void escribir(const QString& ruta, const QByteArray& contenido)
{
    QDir().mkpath(ruta.section('/', 0, -2));
    QFile f(ruta);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(contenido);
}

// The files the loader needs, in `carpeta`.
inline void escribirRepo(const QString& carpeta, const QString& id)
{
    const QByteArray tipo = id.contains("VoiceDesign") ? "voice_design" : "base";
    escribir(carpeta + "/config.json", R"({"model_type":"qwen3_tts","tts_model_type":")" + tipo + "\"}");
    escribir(carpeta + "/speech_tokenizer/config.json", "{}");
    escribir(carpeta + "/generation_config.json", "{}");
    escribir(carpeta + "/model.safetensors", QByteArray(1024, 'p'));
}

// `id` on the stand-in Hub rooted at `hub` (its $SUSTITUTO_HUB).
inline void publicar(const QString& hub, const QString& id) { escribirRepo(hub + '/' + id, id); }

// The model cache of a temporary home, never the user's own.
inline void cacheEn(const QString& hogar)
{
    qputenv("XDG_CACHE_HOME", (hogar + "/.cache").toUtf8());
    for (const char* v : {"HF_HOME", "HF_HUB_CACHE", "HUGGINGFACE_HUB_CACHE", "HF_HUB_OFFLINE"})
        qunsetenv(v);
}

inline QString cache()
{
    return qEnvironmentVariable("XDG_CACHE_HOME", QDir::homePath() + "/.cache") + "/huggingface/hub";
}

// `id` downloaded into the cache; returns its snapshot folder.
inline QString descargado(const QString& id)
{
    const QString almacen = cache() + "/models--" + QString(id).replace('/', "--");
    const QString commit = QCryptographicHash::hash(id.toUtf8(), QCryptographicHash::Sha1).toHex();
    escribir(almacen + "/refs/main", commit.toLatin1());
    const QString instantanea = almacen + "/snapshots/" + commit;
    escribirRepo(instantanea, id);
    return instantanea;
}

}
