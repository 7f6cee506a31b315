#include "plataforma/Vosk.h"

#include "plataforma/Apagado.h"
#include "plataforma/Carpetas.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <dlfcn.h>

#include <algorithm>
#include <cstddef>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

template <typename F>
void enlazar(void* manija, const char* nombre, F& destino)
{
    destino = reinterpret_cast<F>(dlsym(manija, nombre));
    if (!destino)
        throw ErrorBibliotecaVosk(QStringLiteral("a libvosk le falta %1").arg(QLatin1String(nombre)));
}

QString normal(QString locale) { return locale.replace(QLatin1Char('_'), QLatin1Char('-')).toLower(); }

QString campo(const char* json, const char* clave)
{
    if (!json)
        return QString();
    return QJsonDocument::fromJson(QByteArray(json)).object().value(QLatin1String(clave)).toString().trimmed();
}

using ModeloCompartido = std::shared_ptr<BibliotecaVosk::Modelo>;
// A model being loaded, or loaded: it throws the reason when it failed.
using ModeloEnCarga = std::shared_future<ModeloCompartido>;

std::mutex mutexAnotador;
// Made on first use: the log sets it from another file's static
// initialisation, which may run before this file's.
std::function<void(const QString&)>& anotador()
{
    static std::function<void(const QString&)> f = [](const QString& t) { qWarning("%s", qUtf8Printable(t)); };
    return f;
}

void anotar(const QString& texto)
{
    std::function<void(const QString&)> f;
    {
        std::lock_guard g(mutexAnotador);
        f = anotador();
    }
    if (f)
        f(texto);
}

// The grammar of `frases` for a model, made once per model and phrases
// (a listener opens a stream for every utterance), and noted in the log
// the first time. The model itself says which words it can write: small
// models keep their word table inside graph/Gr.fst, with no words.txt.
QString gramaticaDe(const BibliotecaVosk& b, BibliotecaVosk::Modelo* modelo, const QString& carpeta,
                    const QStringList& frases)
{
    static std::mutex mutex;
    static std::map<std::pair<QString, QStringList>, QString> hechas;
    std::lock_guard g(mutex);
    auto clave = std::make_pair(carpeta, frases);
    if (auto it = hechas.find(clave); it != hechas.end())
        return it->second;
    const auto existe = [&](const QString& palabra) {
        return b.model_find_word && b.model_find_word(modelo, palabra.toUtf8().constData()) >= 0;
    };
    const Vosk::Gramatica hecha = Vosk::gramatica(frases, existe);
    QString nota = Vosk::notaGramatica(hecha);
    if (!b.model_find_word)
        nota += QStringLiteral(" (esta libvosk no dice qué palabras conoce el modelo)");
    anotar(nota + QStringLiteral(" [") + QFileInfo(carpeta).fileName() + QLatin1Char(']'));
    return hechas[std::move(clave)] = hecha.json;
}

// Its recognizer is made on the recognition worker at the first audio,
// once the model is there: opening a stream never waits for the model.
class FlujoVosk final : public FlujoReconocimiento {
public:
    FlujoVosk(const BibliotecaVosk& b, ModeloEnCarga modelo, QString carpeta = {}, QStringList frases = {})
        : b_(b), carga_(std::move(modelo)), carpeta_(std::move(carpeta)), frases_(std::move(frases))
    {
    }
    ~FlujoVosk() override
    {
        if (r_)
            b_.recognizer_free(r_);
    }

    bool aceptar(std::span<const float> m, std::chrono::steady_clock::time_point) override
    {
        return b_.recognizer_accept_waveform_f(reconocedor(), m.data(), int(m.size())) == 1;
    }
    QString enunciado() override { return campo(b_.recognizer_result(reconocedor()), "text"); }
    QString parcial() override { return campo(b_.recognizer_partial_result(reconocedor()), "partial"); }
    QString final() override { return campo(b_.recognizer_final_result(reconocedor()), "text"); }

private:
    BibliotecaVosk::Reconocedor* reconocedor()
    {
        if (!r_) {
            modelo_ = carga_.get();
            // Here, on the recognition worker: the vocabulary is a file to read.
            const QString g = frases_.isEmpty() || !b_.recognizer_new_grm
                                  ? QString()
                                  : gramaticaDe(b_, modelo_.get(), carpeta_, frases_);
            r_ = g.isEmpty() ? b_.recognizer_new(modelo_.get(), 16000.0f)
                             : b_.recognizer_new_grm(modelo_.get(), 16000.0f, g.toUtf8().constData());
            if (!r_)
                throw ErrorZuvi(QStringLiteral("No se pudo preparar el reconocimiento de voz."));
        }
        return r_;
    }

    const BibliotecaVosk& b_;
    ModeloEnCarga carga_;
    QString carpeta_;
    QStringList frases_;
    ModeloCompartido modelo_;
    BibliotecaVosk::Reconocedor* r_ = nullptr;
};

class MotorVosk final : public MotorReconocimiento {
public:
    MotorVosk() = default;
    MotorVosk(const MotorVosk&) = delete;
    MotorVosk& operator=(const MotorVosk&) = delete;

    // A model still loading is waited for: its thread uses the library
    // and this engine, which it never holds.
    ~MotorVosk() override { esperarCargas(); }

    // Until every model asked for so far has loaded or failed.
    void esperarCargas()
    {
        std::vector<std::thread> lista;
        {
            std::lock_guard g(mutex_);
            lista.swap(cargas_);
        }
        for (std::thread& t : lista)
            t.join();
    }

    // Never waits for a model: the first call starts loading it on a
    // worker, and a model that failed to load answers false from then on.
    bool disponible() override
    {
        std::lock_guard g(mutex_);
        const auto carga = cargaPara(QStringLiteral("es"));
        if (!carga)
            return false;
        if (carga->wait_for(std::chrono::seconds(0)) != std::future_status::ready)
            return true;
        try {
            return carga->get() != nullptr;
        } catch (const std::exception&) {
            return false;
        }
    }

    QString motivo() override
    {
        std::lock_guard g(mutex_);
        return motivo_;
    }

    FaltaReconocimiento falta() override
    {
        if (disponible())
            return FaltaReconocimiento::nada;
        std::lock_guard g(mutex_);
        return falta_;
    }

    QStringList locales() override
    {
        QStringList l;
        for (const auto& [carpeta, locale] : carpetas())
            l << locale;
        return l;
    }

    std::unique_ptr<FlujoReconocimiento> abrir(const QString& locale) override { return abrirRestringido(locale, {}); }

    std::unique_ptr<FlujoReconocimiento> abrirRestringido(const QString& locale, const QStringList& frases) override
    {
        std::lock_guard g(mutex_);
        QString carpeta;
        const auto carga = cargaPara(locale, &carpeta);
        if (!carga)
            return nullptr;
        if (carga->wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
            try {
                carga->get();
            } catch (const std::exception&) {
                return nullptr;
            }
        }
        return std::make_unique<FlujoVosk>(*biblioteca_, *carga, carpeta, frases);
    }

private:
    // The model folders with the locale each is for, in name order.
    static std::vector<std::pair<QString, QString>> carpetas()
    {
        std::vector<std::pair<QString, QString>> lista;
        const QDir raiz(Vosk::carpetaModelos());
        for (const QString& nombre : raiz.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
            const QString locale = Vosk::localeDeCarpeta(nombre);
            if (!locale.isEmpty())
                lista.emplace_back(raiz.filePath(nombre), locale);
        }
        return lista;
    }

    // Mutex held. The library is bound here (quick); the model is loaded
    // on a thread of its own, without the mutex.
    std::optional<ModeloEnCarga> cargaPara(const QString& locale, QString* carpeta = nullptr)
    {
        if (!biblioteca_) {
            const QString ruta = Vosk::rutaBiblioteca();
            try {
                biblioteca_ = &BibliotecaVosk::cargar(ruta);
            } catch (const ErrorBibliotecaVosk& e) {
                const bool esta = Vosk::hayArchivo(ruta, ruta.contains(QLatin1Char('/')) ? QStringList()
                                                                                         : Vosk::carpetasCargador());
                falta_ = esta ? FaltaReconocimiento::bibliotecaRota
                              : (hayModelo(locale) ? FaltaReconocimiento::biblioteca
                                                   : FaltaReconocimiento::bibliotecaYModelo);
                // Once per reason: the checks ask often.
                if (motivo_ != e.motivo())
                    anotar(QStringLiteral("Reconocimiento no disponible: ") + e.motivo());
                motivo_ = e.motivo();
                return std::nullopt;
            }
            biblioteca_->set_log_level(-1);
        }
        const auto lista = carpetas();
        QStringList locales;
        for (const auto& c : lista)
            locales << c.second;
        const int i = Vosk::elegirModelo(locales, locale);
        if (i < 0) {
            const QString motivo =
                QStringLiteral("no hay modelo de voz para %1 en %2").arg(locale, Vosk::carpetaModelos());
            if (motivo_ != motivo)
                anotar(QStringLiteral("Reconocimiento no disponible: ") + motivo);
            motivo_ = motivo;
            falta_ = FaltaReconocimiento::modelo;
            return std::nullopt;
        }
        const QString ruta = lista[size_t(i)].first;
        if (carpeta)
            *carpeta = ruta;
        if (auto it = modelos_.find(ruta); it != modelos_.end())
            return it->second;
        auto promesa = std::make_shared<std::promise<ModeloCompartido>>();
        ModeloEnCarga carga = promesa->get_future().share();
        modelos_[ruta] = carga;
        cargas_.emplace_back([this, b = biblioteca_, ruta, promesa] {
            BibliotecaVosk::Modelo* m = b->model_new(QFile::encodeName(ruta).constData());
            const QString fallo = QStringLiteral("no se pudo cargar el modelo %1").arg(ruta);
            {
                std::lock_guard g(mutex_);
                motivo_ = m ? QString() : fallo;
                falta_ = m ? FaltaReconocimiento::nada : FaltaReconocimiento::modeloRoto;
            }
            if (!m)
                anotar(QStringLiteral("Reconocimiento no disponible: ") + fallo);
            if (m)
                promesa->set_value(ModeloCompartido(m, b->model_free));
            else
                promesa->set_exception(std::make_exception_ptr(ErrorZuvi(fallo)));
        });
        return carga;
    }

    static bool hayModelo(const QString& locale)
    {
        QStringList locales;
        for (const auto& c : carpetas())
            locales << c.second;
        return Vosk::elegirModelo(locales, locale) >= 0;
    }

    std::mutex mutex_;
    const BibliotecaVosk* biblioteca_ = nullptr;
    std::map<QString, ModeloEnCarga> modelos_;
    // One per model asked for, joined when the engine goes.
    std::vector<std::thread> cargas_;
    QString motivo_;
    FaltaReconocimiento falta_ = FaltaReconocimiento::nada;
};

} // namespace

const BibliotecaVosk& BibliotecaVosk::cargar(const QString& ruta)
{
    static std::mutex mutex;
    static std::map<QString, std::unique_ptr<BibliotecaVosk>> cargadas;
    std::lock_guard g(mutex);
    if (auto it = cargadas.find(ruta); it != cargadas.end())
        return *it->second;
    void* manija = dlopen(QFile::encodeName(ruta).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!manija)
        throw ErrorBibliotecaVosk(
            QStringLiteral("no se pudo cargar %1: %2").arg(ruta, QString::fromLocal8Bit(dlerror())));
    auto b = std::make_unique<BibliotecaVosk>();
    try {
        enlazar(manija, "vosk_model_new", b->model_new);
        enlazar(manija, "vosk_model_free", b->model_free);
        enlazar(manija, "vosk_recognizer_new", b->recognizer_new);
        enlazar(manija, "vosk_recognizer_free", b->recognizer_free);
        enlazar(manija, "vosk_recognizer_accept_waveform_f", b->recognizer_accept_waveform_f);
        enlazar(manija, "vosk_recognizer_result", b->recognizer_result);
        enlazar(manija, "vosk_recognizer_partial_result", b->recognizer_partial_result);
        enlazar(manija, "vosk_recognizer_final_result", b->recognizer_final_result);
        enlazar(manija, "vosk_set_log_level", b->set_log_level);
    } catch (const ErrorBibliotecaVosk&) {
        dlclose(manija);
        throw;
    }
    b->recognizer_new_grm = reinterpret_cast<decltype(b->recognizer_new_grm)>(dlsym(manija, "vosk_recognizer_new_grm"));
    b->model_find_word = reinterpret_cast<decltype(b->model_find_word)>(dlsym(manija, "vosk_model_find_word"));
    // Never unloaded: the library keeps its own global state.
    return *(cargadas[ruta] = std::move(b));
}

namespace Vosk {

bool hayArchivo(const QString& ruta, const QStringList& carpetas)
{
    if (ruta.contains(QLatin1Char('/')))
        return QFileInfo::exists(ruta);
    return std::any_of(carpetas.begin(), carpetas.end(),
                       [&](const QString& c) { return QFileInfo::exists(c + QLatin1Char('/') + ruta); });
}

QStringList carpetasConf(const QString& texto, const std::function<QStringList(const QString& patron)>& incluir)
{
    QStringList carpetas;
    for (QString linea : texto.split(QLatin1Char('\n'))) {
        linea = linea.section(QLatin1Char('#'), 0, 0).trimmed();
        if (linea.isEmpty())
            continue;
        if (linea.startsWith(QLatin1String("include")) && linea.size() > 7 && linea[7].isSpace()) {
            for (QString patron : linea.mid(8).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
                if (!patron.startsWith(QLatin1Char('/')))
                    patron.prepend(QLatin1String("/etc/"));
                carpetas << incluir(patron);
            }
            continue;
        }
        // Old files may name several folders on a line, or a type after "=".
        for (const QString& c : linea.split(QRegularExpression(QStringLiteral("[\\s:,]+")), Qt::SkipEmptyParts))
            carpetas << c.section(QLatin1Char('='), 0, 0);
    }
    return carpetas;
}

namespace {

QStringList leerConf(const QString& archivo, int profundidad);

// The folders of every file a pattern names, in name order.
QStringList incluirConf(const QString& patron, int profundidad)
{
    const QFileInfo forma(patron);
    QStringList carpetas;
    const QDir dir(forma.path());
    for (const QString& nombre : dir.entryList({forma.fileName()}, QDir::Files, QDir::Name))
        carpetas << leerConf(dir.filePath(nombre), profundidad + 1);
    return carpetas;
}

QStringList leerConf(const QString& archivo, int profundidad)
{
    QFile f(archivo);
    // A file that includes itself stops here.
    if (profundidad > 8 || !f.open(QIODevice::ReadOnly))
        return {};
    return carpetasConf(QString::fromUtf8(f.readAll()),
                        [profundidad](const QString& p) { return incluirConf(p, profundidad); });
}

} // namespace

QStringList carpetasCargador()
{
    QStringList carpetas;
    // What the loader itself says it searches for this program.
    if (void* yo = dlopen(nullptr, RTLD_LAZY)) {
        Dl_serinfo tamano;
        if (dlinfo(yo, RTLD_DI_SERINFOSIZE, &tamano) == 0) {
            std::vector<std::max_align_t> memoria((tamano.dls_size + sizeof(std::max_align_t) - 1)
                                                  / sizeof(std::max_align_t));
            auto* info = reinterpret_cast<Dl_serinfo*>(memoria.data());
            if (dlinfo(yo, RTLD_DI_SERINFOSIZE, info) == 0 && dlinfo(yo, RTLD_DI_SERINFO, info) == 0) {
                for (unsigned i = 0; i < info->dls_cnt; ++i)
                    carpetas << QFile::decodeName(info->dls_serpath[i].dls_name);
            }
        }
        dlclose(yo);
    }
    // The loader's cache holds these too.
    carpetas << leerConf(QStringLiteral("/etc/ld.so.conf"), 0);
    carpetas.removeDuplicates();
    return carpetas;
}

QString carpetaModelos() { return Carpetas::datosApp() + QStringLiteral("/reconocimiento"); }

QString rutaBiblioteca()
{
    const QString explicita = qEnvironmentVariable("ZUVI_LIBVOSK");
    if (!explicita.isEmpty())
        return explicita;
    const QString local = carpetaModelos() + QStringLiteral("/libvosk.so");
    if (QFileInfo::exists(local))
        return local;
    return QStringLiteral("libvosk.so");
}

QString localeDeCarpeta(const QString& nombre)
{
    static const QRegularExpression forma(
        QStringLiteral("^(?:vosk-model-)?(?:small-)?([a-z]{2,3})(?:[-_]([A-Za-z]{2}))?(?:-|$)"));
    const auto m = forma.match(nombre);
    if (!m.hasMatch())
        return QString();
    const QString pais = m.captured(2);
    return pais.isEmpty() ? m.captured(1) : m.captured(1) + QLatin1Char('-') + pais.toUpper();
}

int elegirModelo(const QStringList& locales, const QString& pedido)
{
    const QString buscado = normal(pedido);
    for (int i = 0; i < locales.size(); ++i) {
        if (normal(locales[i]) == buscado)
            return i;
    }
    const QString idioma = buscado.section(QLatin1Char('-'), 0, 0);
    for (int i = 0; i < locales.size(); ++i) {
        if (normal(locales[i]).section(QLatin1Char('-'), 0, 0) == idioma)
            return i;
    }
    return -1;
}

void setAnotador(std::function<void(const QString&)> anotar)
{
    std::lock_guard g(mutexAnotador);
    anotador() = std::move(anotar);
}

QStringList escrituras(const QString& palabra)
{
    static const QString vocales = QStringLiteral("aeiou");
    static const QString tildadas = QStringLiteral("áéíóú");
    QStringList r{palabra};
    for (qsizetype i = 0; i < palabra.size(); ++i) {
        const qsizetype v = vocales.indexOf(palabra[i]);
        if (v >= 0) {
            QString w = palabra;
            w[i] = tildadas[v];
            r << w;
        }
    }
    return r;
}

Gramatica gramatica(const QStringList& frases, const std::function<bool(const QString&)>& existe)
{
    Gramatica g;
    QHash<QString, QStringList> sabidas;
    const auto modos = [&](const QString& palabra) {
        auto it = sabidas.find(palabra);
        if (it == sabidas.end()) {
            QStringList encontradas;
            for (const QString& e : escrituras(palabra)) {
                if (existe(e))
                    encontradas << e;
            }
            if (encontradas.isEmpty() && !g.faltan.contains(palabra))
                g.faltan << palabra;
            it = sabidas.insert(palabra, encontradas);
        }
        return *it;
    };
    QJsonArray lista;
    for (const QString& frase : frases) {
        QStringList formas{QString()};
        for (const QString& palabra : frase.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            QStringList siguientes;
            const QStringList escritas = modos(palabra);
            for (const QString& f : formas) {
                for (const QString& m : escritas)
                    siguientes << (f.isEmpty() ? m : f + QLatin1Char(' ') + m);
            }
            formas = siguientes;
        }
        for (const QString& f : formas) {
            if (!f.isEmpty() && !lista.contains(f))
                lista.append(f);
        }
    }
    g.frases = int(lista.size());
    if (lista.isEmpty())
        return g;
    lista.append(QStringLiteral("[unk]"));
    g.json = QString::fromUtf8(QJsonDocument(lista).toJson(QJsonDocument::Compact));
    return g;
}

QString notaGramatica(const Gramatica& g)
{
    QString nota = g.frases == 0 ? QStringLiteral(
                       "Reconocimiento: ninguna frase de activación cabe en el modelo; escucha abierta")
                                 : QStringLiteral("Reconocimiento: gramática de %1 frases").arg(g.frases);
    if (!g.faltan.isEmpty())
        nota += QStringLiteral("; el modelo no tiene: ") + g.faltan.join(QStringLiteral(", "));
    return nota;
}

std::shared_ptr<MotorReconocimiento> motor()
{
    auto m = std::make_shared<MotorVosk>();
    // The system's engine lives until the process's exit: a load still
    // under way is waited for at the application's end instead, in the
    // root's order, before the log and Qt go.
    Apagado::alApagar([debil = std::weak_ptr<MotorVosk>(m)] {
        if (const auto vivo = debil.lock())
            vivo->esperarCargas();
    });
    return m;
}

} // namespace Vosk
