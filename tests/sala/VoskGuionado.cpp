// A stand-in for libvosk that hears a script instead of a language. The
// script (ZUVI_GUION_RECONOCEDOR: one utterance per line) is heard in order:
// the words of the current utterance come out as voiced audio arrives, the
// last once the person has finished, and the utterance closes after half a
// second of silence, as an endpoint of the real library does; the next
// voice is the next line. Sound that goes on after the person has finished
// (music) holds no words: like the real library, the endpoint comes as if
// it were silence. The person speaks
// while the file "<script>.persona" exists; voice heard otherwise is the
// room's own through the microphone, and like the real library it hears the
// words being said: the sentences the room's log (ZUVI_GUION_ECO) shows it
// saying. Without that log such voice is music or noise and says nothing.
// Only the functions the application binds, with the real library's
// signatures; like the real one it refuses a model path that is not a model
// folder.
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr double suelo = 0.01 * 32768; // RMS of a voiced 10 ms frame, in int16 scale
constexpr double segundosPorPalabra = 0.25;
constexpr double silencioDeCierre = 0.5;
// Less voice than this is a click or the tail of the last utterance fed
// again, never an utterance of its own.
constexpr double vozMinima = 0.1;
// The person's last audio reaches the recognizer this long after the flag
// goes, at most: the pipe, the sound server and the capture in between.
constexpr auto retrasoCaptura = std::chrono::milliseconds(300);

struct Modelo {
    std::vector<std::string> guion;
};

struct Reconocedor {
    Reconocedor(Modelo* m, float f) : modelo(m), frecuencia(f) {}
    Modelo* modelo;
    float frecuencia;
    int ligada = -1; // the script line this recognizer is hearing
    // When the person's flag was first seen gone while hearing the line.
    std::optional<std::chrono::steady_clock::time_point> terminada;
    // Hearing the room's own voice, from this sentence of `dichas` on.
    std::optional<size_t> eco;
    double voz = 0;
    double silencio = 0;
    std::vector<float> trozo;
    std::string resultado;
    std::string parcial;
    std::string final;
};

std::mutex mutex;
size_t siguiente = 0;     // the next line of the script to be heard, for every recognizer
std::string persona;      // the file that says the person is speaking
std::string registroSala; // the room's log, read from `leido` on
std::streamoff leido = 0;
std::vector<std::string> dichas; // what the room has said, in order
// The person's utterance being heard: its flag file's time and its line.
std::optional<std::pair<std::pair<time_t, long>, size_t>> enCurso;

bool esArchivo(const std::string& ruta)
{
    struct stat s {};
    return ::stat(ruta.c_str(), &s) == 0 && S_ISREG(s.st_mode);
}

std::string escapar(const std::string& t)
{
    std::string r;
    for (char c : t) {
        if (c == '"' || c == '\\')
            r += '\\';
        r += c;
    }
    return r;
}

std::string json(const char* clave, const std::string& texto)
{
    return std::string("{\n  \"") + clave + "\" : \"" + escapar(texto) + "\"\n}";
}

std::vector<std::string> palabras(const std::string& t)
{
    std::istringstream in(t);
    std::vector<std::string> r;
    for (std::string p; in >> p;)
        r.push_back(p);
    return r;
}

std::string primeras(const std::string& t, size_t n)
{
    std::string r;
    const auto ps = palabras(t);
    for (size_t i = 0; i < ps.size() && i < n; ++i)
        r += (i ? " " : "") + ps[i];
    return r;
}

// Words as the real library gives them: lower case, no punctuation.
std::string comoOido(const std::string& t)
{
    std::string r;
    for (size_t i = 0; i < t.size(); ++i) {
        const auto c = static_cast<unsigned char>(t[i]);
        // The opening marks of Spanish, two bytes each.
        if (c == 0xC2 && i + 1 < t.size() && (t[i + 1] == '\xBF' || t[i + 1] == '\xA1')) {
            ++i;
            continue;
        }
        if (c < 0x80 && std::ispunct(c))
            continue;
        r += c < 0x80 ? char(std::tolower(c)) : char(c);
    }
    return r;
}

// Mutex held. The sentences the room's log shows it saying since last read.
// The log cuts a sentence at 40 characters: the word cut there is dropped.
void leerDichas()
{
    if (registroSala.empty())
        return;
    std::ifstream in(registroSala, std::ios::binary);
    in.seekg(leido);
    const std::string marca = "Voz: dice «", cierre = "»";
    for (std::string linea; std::getline(in, linea);) {
        if (in.eof())
            break; // a line still being written is read whole next time
        leido += std::streamoff(linea.size() + 1);
        const size_t a = linea.find(marca);
        const size_t b = a == std::string::npos ? a : linea.find(cierre, a);
        if (b == std::string::npos)
            continue;
        std::string dicha = linea.substr(a + marca.size(), b - a - marca.size());
        size_t caracteres = 0;
        for (char c : dicha)
            caracteres += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        if (caracteres >= 40 && dicha.rfind(' ') != std::string::npos)
            dicha.erase(dicha.rfind(' '));
        dichas.push_back(comoOido(dicha));
    }
}

// Mutex held. The room's words heard by `r` so far.
std::string textoEco(const Reconocedor& r)
{
    std::string todo;
    for (size_t i = *r.eco; i < dichas.size(); ++i)
        todo += dichas[i] + " ";
    return primeras(todo, 1 + size_t(r.voz / segundosPorPalabra));
}

// Mutex held. The line heard so far closes: the script moves on.
std::string cerrar(Reconocedor& r)
{
    std::string texto;
    if (r.eco && r.voz >= vozMinima) {
        leerDichas();
        texto = textoEco(r);
    }
    r.eco.reset();
    // Every recognizer that heard the line says it, as each would in the
    // real library (one fed the same audio again, one retired meanwhile).
    if (r.ligada >= 0 && r.voz >= vozMinima) {
        texto = r.modelo->guion[size_t(r.ligada)];
        if (siguiente == size_t(r.ligada))
            ++siguiente;
    }
    r.ligada = -1;
    r.terminada.reset();
    r.voz = r.silencio = 0;
    return texto;
}

// Mutex held. The script line the person is saying now, or -1. An
// utterance is one line however many recognizers hear it (one retired as
// the person starts, the next fed the same audio): the flag file made for
// it, told by its time, keeps its line.
int lineaDeLaPersona(const Modelo& m)
{
    struct stat s {};
    if (::stat(persona.c_str(), &s) != 0)
        return -1;
    const auto marca = std::make_pair(s.st_mtim.tv_sec, s.st_mtim.tv_nsec);
    if (enCurso && enCurso->first == marca)
        return int(enCurso->second);
    if (siguiente >= m.guion.size())
        return -1;
    enCurso = std::make_pair(marca, siguiente);
    return int(siguiente);
}

// Mutex held. Whether the person has finished the line `r` hears: the flag
// is gone, and long enough for the last of the voice to have come.
bool terminoLaPersona(Reconocedor& r, bool yaDicha)
{
    if (r.ligada < 0 || ::access(persona.c_str(), F_OK) == 0) {
        r.terminada.reset();
        return false;
    }
    const auto ahora = std::chrono::steady_clock::now();
    if (!r.terminada)
        r.terminada = ahora;
    return yaDicha || ahora - *r.terminada >= retrasoCaptura;
}

// Mutex held. One 10 ms frame; true at an endpoint.
bool oir(Reconocedor& r, double rms, double segundos)
{
    if (rms >= suelo && !terminoLaPersona(r, false)) {
        // The person's voice over the room's is what is heard.
        if (r.ligada < 0)
            r.ligada = lineaDeLaPersona(*r.modelo);
        if (r.ligada >= 0 && r.eco) {
            r.eco.reset();
            r.voz = 0;
        }
        if (r.ligada < 0 && !r.eco) {
            leerDichas();
            if (!dichas.empty())
                r.eco = dichas.size() - 1;
        }
        if (r.ligada >= 0 || r.eco)
            r.voz += segundos;
        r.silencio = 0;
        return false;
    }
    if (r.ligada < 0 && !r.eco)
        return false;
    r.silencio += segundos;
    if (r.silencio < silencioDeCierre)
        return false;
    if (r.voz < vozMinima) {
        r.ligada = -1;
        r.eco.reset();
        r.voz = r.silencio = 0;
        return false;
    }
    r.resultado = cerrar(r);
    return true;
}

} // namespace

extern "C" {

void* vosk_model_new(const char* ruta)
{
    const std::string carpeta(ruta ? ruta : "");
    if (!esArchivo(carpeta + "/am/final.mdl") || !esArchivo(carpeta + "/conf/model.conf"))
        return nullptr;
    auto* m = new Modelo;
    if (const char* g = std::getenv("ZUVI_GUION_RECONOCEDOR")) {
        std::lock_guard l(mutex);
        persona = std::string(g) + ".persona";
        if (const char* e = std::getenv("ZUVI_GUION_ECO"))
            registroSala = e;
        std::ifstream in(g);
        for (std::string linea; std::getline(in, linea);)
            if (!palabras(linea).empty())
                m->guion.push_back(linea);
    }
    return m;
}

void vosk_model_free(void* m) { delete static_cast<Modelo*>(m); }

void* vosk_recognizer_new(void* modelo, float frecuencia)
{
    if (!modelo || frecuencia <= 0)
        return nullptr;
    return new Reconocedor(static_cast<Modelo*>(modelo), frecuencia);
}

void vosk_recognizer_free(void* r) { delete static_cast<Reconocedor*>(r); }

int vosk_recognizer_accept_waveform_f(void* p, const float* datos, int n)
{
    if (!p || n < 0 || (n > 0 && !datos))
        return -1;
    auto& r = *static_cast<Reconocedor*>(p);
    const size_t marco = size_t(r.frecuencia / 100);
    std::lock_guard g(mutex);
    bool fin = false;
    r.trozo.insert(r.trozo.end(), datos, datos + n);
    size_t i = 0;
    for (; i + marco <= r.trozo.size(); i += marco) {
        double s = 0;
        for (size_t k = i; k < i + marco; ++k)
            s += double(r.trozo[k]) * r.trozo[k];
        fin = oir(r, std::sqrt(s / double(marco)), 0.01) || fin;
    }
    r.trozo.erase(r.trozo.begin(), r.trozo.begin() + std::ptrdiff_t(i));
    return fin ? 1 : 0;
}

const char* vosk_recognizer_result(void* p)
{
    auto& r = *static_cast<Reconocedor*>(p);
    std::lock_guard g(mutex);
    r.final = json("text", r.resultado);
    r.resultado.clear();
    return r.final.c_str();
}

const char* vosk_recognizer_partial_result(void* p)
{
    auto& r = *static_cast<Reconocedor*>(p);
    std::lock_guard g(mutex);
    std::string oido;
    if (r.ligada >= 0 && r.voz >= vozMinima) {
        const std::string& linea = r.modelo->guion[size_t(r.ligada)];
        size_t n = 1 + size_t(r.voz / segundosPorPalabra);
        if (!terminoLaPersona(r, true))
            n = std::min(n, std::max<size_t>(1, palabras(linea).size() - 1));
        oido = primeras(linea, n);
    }
    if (r.eco && r.voz >= vozMinima) {
        leerDichas();
        oido = textoEco(r);
    }
    r.parcial = json("partial", oido);
    return r.parcial.c_str();
}

const char* vosk_recognizer_final_result(void* p)
{
    auto& r = *static_cast<Reconocedor*>(p);
    std::lock_guard g(mutex);
    const std::string texto = r.resultado.empty() ? cerrar(r) : r.resultado;
    r.resultado.clear();
    r.final = json("text", texto);
    return r.final.c_str();
}

void vosk_recognizer_reset(void* p)
{
    auto& r = *static_cast<Reconocedor*>(p);
    std::lock_guard g(mutex);
    r.ligada = -1;
    r.eco.reset();
    r.voz = r.silencio = 0;
    r.resultado.clear();
}

void vosk_set_log_level(int) {}
}
