// A stand-in for libvosk 0.3.x that knows a model's words the way the real
// one does: from graph/words.txt when the folder has it, else from the
// word table inside graph/Gr.fst (here a placeholder holding one word a
// line). Like the real library it refuses a folder without am/final.mdl or
// a decoding graph. vosk_model_find_word answers the word's symbol id (0 is
// <eps>) or -1, with no folding of case or accents. The recognizer writes
// the grammar it was made with into the model folder ("gramatica-recibida",
// empty for an open recognizer) and hears nothing.
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace {

namespace fs = std::filesystem;

struct Modelo {
    fs::path carpeta;
    std::map<std::string, int> simbolos;
};

struct Reconocedor {
    Modelo* modelo;
};

std::map<std::string, int> leerSimbolos(const fs::path& carpeta)
{
    std::map<std::string, int> s;
    if (fs::exists(carpeta / "graph/words.txt")) {
        std::ifstream f(carpeta / "graph/words.txt");
        std::string palabra;
        int id;
        while (f >> palabra >> id)
            s[palabra] = id;
        return s;
    }
    std::ifstream f(carpeta / "graph/Gr.fst");
    std::string palabra;
    int id = 0;
    s["<eps>"] = id++;
    while (std::getline(f, palabra)) {
        if (!palabra.empty())
            s[palabra] = id++;
    }
    return s;
}

void anotarGramatica(const Modelo* m, const char* gramatica)
{
    std::ofstream(m->carpeta / "gramatica-recibida") << gramatica;
}

} // namespace

extern "C" {

void* vosk_model_new(const char* ruta)
{
    const fs::path carpeta(ruta);
    const bool grafo = fs::exists(carpeta / "graph/HCLG.fst")
                       || (fs::exists(carpeta / "graph/HCLr.fst") && fs::exists(carpeta / "graph/Gr.fst"));
    if (!fs::exists(carpeta / "am/final.mdl") || !grafo)
        return nullptr;
    return new Modelo{carpeta, leerSimbolos(carpeta)};
}
void vosk_model_free(void* m) { delete static_cast<Modelo*>(m); }
int vosk_model_find_word(void* m, const char* palabra)
{
    const auto& s = static_cast<Modelo*>(m)->simbolos;
    const auto it = s.find(palabra);
    return it == s.end() ? -1 : it->second;
}
void* vosk_recognizer_new(void* m, float)
{
    anotarGramatica(static_cast<Modelo*>(m), "");
    return new Reconocedor{static_cast<Modelo*>(m)};
}
void* vosk_recognizer_new_grm(void* m, float, const char* gramatica)
{
    anotarGramatica(static_cast<Modelo*>(m), gramatica);
    return new Reconocedor{static_cast<Modelo*>(m)};
}
void vosk_recognizer_free(void* r) { delete static_cast<Reconocedor*>(r); }
int vosk_recognizer_accept_waveform_f(void*, const float*, int) { return 0; }
const char* vosk_recognizer_result(void*) { return "{\"text\":\"\"}"; }
const char* vosk_recognizer_partial_result(void*) { return "{\"partial\":\"\"}"; }
const char* vosk_recognizer_final_result(void*) { return "{\"text\":\"\"}"; }
void vosk_set_log_level(int) {}
}
