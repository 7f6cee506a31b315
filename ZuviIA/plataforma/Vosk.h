#pragma once

#include "plataforma/ErrorZuvi.h"

#include "plataforma/Reconocedor.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <stdexcept>

// Why libvosk cannot be used: the library or one of its functions is
// missing. The text is for the log and the recognizer's reason.
class ErrorBibliotecaVosk : public ErrorZuvi {
public:
    using ErrorZuvi::ErrorZuvi;
    QString motivo() const { return mensaje(); }
};

// The few C functions of libvosk this application uses, bound at run time so
// the application runs (without recognition) where the library is missing.
struct BibliotecaVosk {
    struct Modelo;
    struct Reconocedor;

    Modelo* (*model_new)(const char* ruta) = nullptr;
    void (*model_free)(Modelo*) = nullptr;
    Reconocedor* (*recognizer_new)(Modelo*, float frecuencia) = nullptr;
    // Optional: a library without it hears everything.
    Reconocedor* (*recognizer_new_grm)(Modelo*, float frecuencia, const char* gramatica) = nullptr;
    void (*recognizer_free)(Reconocedor*) = nullptr;
    int (*recognizer_accept_waveform_f)(Reconocedor*, const float* datos, int n) = nullptr;
    const char* (*recognizer_result)(Reconocedor*) = nullptr;
    const char* (*recognizer_partial_result)(Reconocedor*) = nullptr;
    const char* (*recognizer_final_result)(Reconocedor*) = nullptr;
    void (*set_log_level)(int) = nullptr;
    // Optional: the word's symbol id in the model's own word table, -1 when
    // the model cannot write it. Without it no word counts as known.
    int (*model_find_word)(Modelo*, const char* palabra) = nullptr;

    // Loads the library at `ruta` and binds every function; throws
    // ErrorBibliotecaVosk when the library or one of them is missing. A
    // library stays loaded for the life of the process.
    static const BibliotecaVosk& cargar(const QString& ruta);
};

namespace Vosk {

// ZUVI_LIBVOSK when set, else libvosk.so in the models folder when present,
// else the bare name for the system's library path.
QString rutaBiblioteca();
// Whether the loader had a file to load for `ruta`: a path as it stands, a
// bare name in one of `carpetas`. A library that failed to load and is
// there is broken; one that is not there is missing, whatever words (in
// whatever language) the loader used to say so.
bool hayArchivo(const QString& ruta, const QStringList& carpetas);
// The folders the dynamic loader searches for a bare name: this process's
// LD_LIBRARY_PATH, run paths and system folders, then those listed in
// /etc/ld.so.conf.
QStringList carpetasCargador();
// The folders an ld.so.conf text lists, with its "include" lines read
// through `incluir` (a pattern, relative to /etc when not absolute).
QStringList carpetasConf(const QString& texto, const std::function<QStringList(const QString& patron)>& incluir);
// ~/.local/share/ZuviIA/reconocimiento: one folder per model.
QString carpetaModelos();
// The locale a model folder is for ("vosk-model-small-es-0.42" gives "es",
// "es-CL" gives "es-CL"); empty when the name says none.
QString localeDeCarpeta(const QString& nombre);
// The index of the model for `pedido` among the models' locales: the same
// locale, else the same language; -1 when none fits.
int elegirModelo(const QStringList& locales, const QString& pedido);

// Where the recognizer's notes go (the application's log); qWarning until set.
void setAnotador(std::function<void(const QString&)> anotar);

// The spellings a model may use for a folded word: itself, then with an
// accent on one of its vowels ("subi" may be written "subí").
QStringList escrituras(const QString& palabra);

struct Gramatica {
    QString json;       // a JSON list, "[unk]" last; empty when no phrase is left
    int frases = 0;     // the phrases it holds, each spelling counted
    QStringList faltan; // the words the model cannot write, once each
};
// The grammar that narrows a model to the phrases it can write: each word
// is asked of the model (`existe`) in each of its spellings and written as
// the model writes it; a phrase with a word the model lacks is left out.
Gramatica gramatica(const QStringList& frases, const std::function<bool(const QString&)>& existe);
// The log line about a grammar: how many phrases it holds and which words
// the model lacks, or that recognition listens openly.
QString notaGramatica(const Gramatica& g);

// The Vosk backend over the installed library and models.
std::shared_ptr<MotorReconocimiento> motor();

} // namespace Vosk
