// The recognition side of the conversation engine: numbered segments, their
// results, the re-fed segment and the pause after repeated errors.
#include "audio/MotorConversacion.h"

#include "core/ConsejoEscucha.h"
#include "core/Registro.h"
#include "plataforma/Vosk.h"

namespace {

// The recognizer sits below the log: its notes (the wake grammar) land here.
const bool anotadorPuesto = (Vosk::setAnotador(&Registro::anotar), true);

constexpr int erroresAntesDeEsperar = 3;
constexpr std::chrono::milliseconds esperaTrasErrores{1000};

const QString avisoSinModelo = ConsejoEscucha::frase(true, FaltaReconocimiento::modeloRoto);

const QStringList terminosFijos = {"Zuvi IA",
                                   "Oye Zuvi",
                                   "ZuviIA",
                                   "modo proyectos",
                                   "Bambu Studio",
                                   "Bambu Lab",
                                   "H2D",
                                   "X1 Carbon",
                                   "P1S",
                                   "A1 mini",
                                   "Blender",
                                   "Claude",
                                   "Codex",
                                   "ChatGPT",
                                   "Safari",
                                   "Chrome",
                                   "Google Chrome",
                                   "Word",
                                   "Excel",
                                   "PowerPoint",
                                   "el gestor de archivos",
                                   "impresora",
                                   "imprimir",
                                   "laminar",
                                   "laminador",
                                   "filamento",
                                   "PLA",
                                   "PETG",
                                   "STL",
                                   "3MF",
                                   "render",
                                   "modelo 3D",
                                   "Accesibilidad",
                                   "la configuración del sistema",
                                   "cambiar de persona",
                                   "terminamos por hoy"};

} // namespace

QStringList MotorConversacion::terminos(const Ajustes& ajustes)
{
    return terminosFijos + ajustes.listaTextos(QStringLiteral("terminosPerfiles"));
}

size_t MotorConversacion::cuantosRecientes(const std::vector<double>& duraciones, double segundos)
{
    double suma = 0;
    size_t n = 0;
    for (auto it = duraciones.rbegin(); it != duraciones.rend() && suma < segundos; ++it) {
        suma += *it;
        ++n;
    }
    return n;
}

size_t MotorConversacion::cuantosDeLaVoz(const std::vector<TramoReciente>& tramos, double segundos)
{
    double suma = 0;
    double pausa = 0;
    size_t n = 0;
    for (auto it = tramos.rbegin(); it != tramos.rend() && suma < segundos && pausa < segundosPausa && !it->sala;
         ++it) {
        suma += it->segundos;
        pausa = it->voz ? 0 : pausa + it->segundos;
        ++n;
    }
    return n;
}

BloqueAudio MotorConversacion::primerCanal(const BloqueAudio& bloque)
{
    BloqueAudio mono;
    mono.canales = 1;
    mono.frecuencia = bloque.frecuencia;
    mono.capturado = bloque.capturado;
    const int frames = bloque.frames();
    mono.muestras.resize(size_t(frames));
    for (int i = 0; i < frames; ++i)
        mono.muestras[size_t(i)] = bloque.muestras[size_t(i) * size_t(bloque.canales)];
    return mono;
}

void MotorConversacion::restringirA(const QStringList& frases)
{
    std::lock_guard g(lock_);
    frases_ = frases;
}

void MotorConversacion::nuevoSegmento() { empezarSegmento(std::nullopt); }

void MotorConversacion::nuevoSegmentoConLoUltimo(double segundos) { empezarSegmento(Realimentar{segundos, false}); }

void MotorConversacion::nuevoSegmentoConLaVoz(double segundos) { empezarSegmento(Realimentar{segundos, true}); }

// After repeated errors with no text the next segment waits a second: the
// owner starts one on every error, and the errors would loop at full speed.
void MotorConversacion::empezarSegmento(std::optional<Realimentar> realimentar)
{
    if (!reconocedor_.disponible())
        return;
    int numero;
    std::shared_ptr<TareaReconocimiento> vieja;
    {
        std::lock_guard g(lock_);
        if (erroresSeguidos_ < erroresAntesDeEsperar) {
            espera_.cancelar();
            numero = -1;
        } else {
            numero = ++segmento_;
            vieja = std::move(tarea_);
            audioSegmento_.vaciar();
        }
    }
    if (numero < 0) {
        abrirSegmento(realimentar);
        return;
    }
    retiro_.retirar(std::move(vieja));
    // The timer belongs to the owner's thread, whichever thread asked.
    Receptor<MotorConversacion>::enviar(receptor_, [numero, realimentar](MotorConversacion& m) {
        Temporizador t = m.reloj_.despues(esperaTrasErrores, m.contexto_.get(), [&m, numero, realimentar] {
            {
                std::lock_guard g(m.lock_);
                if (numero != m.segmento_)
                    return;
            }
            m.abrirSegmento(realimentar);
        });
        std::lock_guard g(m.lock_);
        if (numero == m.segmento_)
            m.espera_ = std::move(t);
    });
}

void MotorConversacion::abrirSegmento(std::optional<Realimentar> realimentar)
{
    // The re-fed blocks are chosen before the new segment changes anything.
    std::vector<std::shared_ptr<const BloqueAudio>> llevar;
    if (realimentar) {
        std::lock_guard g(lock_);
        size_t n;
        if (realimentar->soloLaVoz) {
            std::vector<TramoReciente> tramos;
            for (const Reciente& r : recientes_)
                tramos.push_back({r.segundos(), r.voz, r.sala});
            n = cuantosDeLaVoz(tramos, realimentar->segundos);
        } else {
            std::vector<double> duraciones;
            for (const Reciente& r : recientes_)
                duraciones.push_back(r.segundos());
            n = cuantosRecientes(duraciones, realimentar->segundos);
        }
        for (auto it = recientes_.end() - std::ptrdiff_t(n); it != recientes_.end(); ++it)
            llevar.push_back(it->bloque);
    }
    const auto diccionario = std::make_shared<const TerminosReconocimiento>(terminos(ajustes_));
    const QDateTime ahora = reloj_.ahora();
    int numero;
    std::shared_ptr<TareaReconocimiento> vieja;
    QStringList frases;
    {
        std::lock_guard g(lock_);
        frases = frases_;
        numero = ++segmento_;
        inicioSegmento_ = ahora;
        vieja = std::move(tarea_);
        audioSegmento_.vaciar();
        remuestreadorHuella_.reset();
        espera_.cancelar();
    }
    retiro_.retirar(std::move(vieja));
    std::shared_ptr<TareaReconocimiento> nueva = reconocedor_.iniciar(
        locale_,
        [this, numero, diccionario](const QString& texto, bool final) {
            alTextoSegmento(numero, diccionario->reescribir(texto), final);
        },
        [this, numero](const QString& descripcion) { alErrorSegmento(numero, descripcion); }, frases);
    if (!nueva) {
        // The model failed to load: no later segment can hear anything.
        int seguidos;
        {
            std::lock_guard g(lock_);
            seguidos = ++erroresSeguidos_;
        }
        if (seguidos == 1)
            Registro::anotar(
                QStringLiteral("Reconocimiento: no se pudo abrir un segmento (%1)").arg(reconocedor_.motivo()));
        avisar(avisoSinModelo);
        return;
    }
    {
        std::lock_guard g(lock_);
        if (numero == segmento_)
            tarea_ = nueva;
        else
            vieja = std::move(nueva); // a newer segment started meanwhile
    }
    if (vieja) {
        retiro_.retirar(std::move(vieja));
        return;
    }
    for (const auto& b : llevar) {
        nueva->anadir(b->canales == 1 ? *b : primerCanal(*b));
        acumularAudio(*b, numero);
    }
}

void MotorConversacion::alTextoSegmento(int numero, const QString& texto, bool final)
{
    std::shared_ptr<const Avisos> avisos;
    {
        std::lock_guard g(lock_);
        if (numero != segmento_)
            return;
        if (!texto.isEmpty())
            erroresSeguidos_ = 0;
        avisos = avisos_;
    }
    if (avisos->texto)
        avisos->texto(texto, numero);
    if (final && avisos->finSegmento)
        avisos->finSegmento(numero);
}

void MotorConversacion::alErrorSegmento(int numero, const QString& descripcion)
{
    std::shared_ptr<const Avisos> avisos;
    int seguidos;
    {
        std::lock_guard g(lock_);
        if (numero != segmento_)
            return;
        seguidos = ++erroresSeguidos_;
        avisos = avisos_;
    }
    if (seguidos <= erroresAntesDeEsperar)
        Registro::anotar(QStringLiteral("Reconocimiento: ") + descripcion);
    if (seguidos == erroresAntesDeEsperar) {
        Registro::anotar(QStringLiteral("Reconocimiento: %1 errores seguidos, espero 1 s entre segmentos")
                             .arg(erroresAntesDeEsperar));
        avisar(QStringLiteral("El reconocimiento de voz está fallando. Vuelvo a intentarlo cada segundo; "
                              "si sigue, revisa el modelo de voz en español."));
    }
    if (avisos->finSegmento)
        avisos->finSegmento(numero);
}
