#include "audio/SegmentosVoz.h"

#include "core/ConsejoEscucha.h"
#include "core/Registro.h"
#include "plataforma/Ajustes.h"
#include "plataforma/TerminosReconocimiento.h"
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

SegmentosVoz::SegmentosVoz(Reloj& reloj, Reconocedor& reconocedor, const Ajustes& ajustes, QString locale,
                           Avisos avisos)
    : reloj_(reloj), reconocedor_(reconocedor), ajustes_(ajustes), locale_(std::move(locale)),
      avisos_(std::move(avisos)), inicio_(reloj_.ahora())
{
}

QStringList SegmentosVoz::terminos(const Ajustes& ajustes)
{
    return terminosFijos + ajustes.listaTextos(QStringLiteral("terminosPerfiles"));
}

size_t SegmentosVoz::cuantosRecientes(const std::vector<double>& duraciones, double segundos)
{
    double suma = 0;
    size_t n = 0;
    for (auto it = duraciones.rbegin(); it != duraciones.rend() && suma < segundos; ++it) {
        suma += *it;
        ++n;
    }
    return n;
}

size_t SegmentosVoz::cuantosDeLaVoz(const std::vector<TramoReciente>& tramos, double segundos)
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

BloqueAudio SegmentosVoz::primerCanal(const BloqueAudio& bloque)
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

std::vector<float> SegmentosVoz::promediar16k(const BloqueAudio& bloque)
{
    const int frames = bloque.frames();
    std::vector<float> salida;
    if (frames <= 0 || bloque.frecuencia <= 0)
        return salida;
    const double paso = double(bloque.frecuencia) / 16000.0;
    const size_t c = size_t(std::max(bloque.canales, 1));
    salida.reserve(size_t(double(frames) / paso) + 2);
    double posicion = 0;
    for (int i = int(posicion); i < frames; i = int(posicion)) {
        posicion += paso;
        const int fin = std::min(int(posicion), frames);
        const int hasta = std::max(fin, i + 1);
        float suma = 0;
        for (int k = i; k < hasta; ++k)
            suma += bloque.muestras[size_t(k) * c];
        salida.push_back(suma / float(std::max(fin - i, 1)));
    }
    return salida;
}

void SegmentosVoz::restringirA(const QStringList& frases)
{
    std::lock_guard g(lock_);
    frases_ = frases;
}

SegmentosVoz::Actual SegmentosVoz::actual() const
{
    std::lock_guard g(lock_);
    return {tarea_, numero_};
}

int SegmentosVoz::numero() const
{
    std::lock_guard g(lock_);
    return numero_;
}

QDateTime SegmentosVoz::inicio() const
{
    std::lock_guard g(lock_);
    return inicio_;
}

void SegmentosVoz::arrancar()
{
    std::lock_guard g(lock_);
    audio_.vaciar();
    avisado_ = false;
}

void SegmentosVoz::detener()
{
    std::shared_ptr<TareaReconocimiento> vieja;
    {
        std::lock_guard g(lock_);
        ++numero_;
        vieja = std::move(tarea_);
        espera_.cancelar();
    }
    retiro_.retirar(std::move(vieja));
}

// After repeated errors with no text the next segment waits a second: the
// owner starts one on every error, and the errors would loop at full speed.
void SegmentosVoz::empezar(std::optional<Realimentar> realimentar)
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
            numero = ++numero_;
            vieja = std::move(tarea_);
            audio_.vaciar();
        }
    }
    if (numero < 0) {
        abrir(realimentar);
        return;
    }
    retiro_.retirar(std::move(vieja));
    // The timer belongs to the owner's thread, whichever thread asked.
    Receptor<SegmentosVoz>::enviar(*receptor_, [numero, realimentar](SegmentosVoz& s) {
        Temporizador t = s.reloj_.despues(esperaTrasErrores, s.contexto_.get(), [&s, numero, realimentar] {
            {
                std::lock_guard g(s.lock_);
                if (numero != s.numero_)
                    return;
            }
            s.abrir(realimentar);
        });
        std::lock_guard g(s.lock_);
        if (numero == s.numero_)
            s.espera_ = std::move(t);
    });
}

void SegmentosVoz::abrir(std::optional<Realimentar> realimentar)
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
        numero = ++numero_;
        inicio_ = ahora;
        vieja = std::move(tarea_);
        audio_.vaciar();
        remuestreador_.reset();
        espera_.cancelar();
    }
    retiro_.retirar(std::move(vieja));
    std::shared_ptr<TareaReconocimiento> nueva = reconocedor_.iniciar(
        locale_,
        [this, numero, diccionario](const QString& texto, bool final) {
            alTexto(numero, diccionario->reescribir(texto), final);
        },
        [this, numero](const QString& descripcion) { alError(numero, descripcion); }, frases);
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
        if (numero == numero_)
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

void SegmentosVoz::alTexto(int numero, const QString& texto, bool final)
{
    {
        std::lock_guard g(lock_);
        if (numero != numero_)
            return;
        if (!texto.isEmpty())
            erroresSeguidos_ = 0;
    }
    if (avisos_.texto)
        avisos_.texto(texto, numero);
    if (final && avisos_.fin)
        avisos_.fin(numero);
}

void SegmentosVoz::alError(int numero, const QString& descripcion)
{
    int seguidos;
    {
        std::lock_guard g(lock_);
        if (numero != numero_)
            return;
        seguidos = ++erroresSeguidos_;
    }
    if (seguidos <= erroresAntesDeEsperar)
        Registro::anotar(QStringLiteral("Reconocimiento: ") + descripcion);
    if (seguidos == erroresAntesDeEsperar) {
        Registro::anotar(QStringLiteral("Reconocimiento: %1 errores seguidos, espero 1 s entre segmentos")
                             .arg(erroresAntesDeEsperar));
        avisar(QStringLiteral("El reconocimiento de voz está fallando. Vuelvo a intentarlo cada segundo; "
                              "si sigue, revisa el modelo de voz en español."));
    }
    if (avisos_.fin)
        avisos_.fin(numero);
}

void SegmentosVoz::avisar(const QString& texto)
{
    {
        std::lock_guard g(lock_);
        if (avisado_)
            return;
        avisado_ = true;
    }
    if (avisos_.aviso)
        avisos_.aviso(texto);
}

void SegmentosVoz::guardarReciente(std::shared_ptr<const BloqueAudio> bloque, bool voz, bool sala)
{
    const double duracion = double(bloque->frames()) / double(bloque->frecuencia);
    std::lock_guard g(lock_);
    recientes_.push_back({std::move(bloque), voz, sala});
    duracionRecientes_ += duracion;
    while (duracionRecientes_ > segundosRecientes && recientes_.size() >= 2) {
        duracionRecientes_ -= recientes_.front().segundos();
        recientes_.pop_front();
    }
}

// Voice-print audio at 16 kHz; `numero` is the segment the block belongs to,
// so a block of an ended segment never lands in the next one's audio.
void SegmentosVoz::acumularAudio(const BloqueAudio& bloque, int numero)
{
    if (bloque.frames() <= 0 || bloque.frecuencia <= 0)
        return;
    std::vector<float> muestras;
    const bool lenta = bloque.frecuencia < 16000;
    if (!lenta)
        muestras = promediar16k(bloque);
    const BloqueAudio mono = lenta && bloque.canales != 1 ? primerCanal(bloque) : BloqueAudio();
    std::lock_guard g(lock_);
    if (numero != numero_)
        return;
    if (lenta) {
        // A slow input (a Bluetooth headset at 8 kHz) is resampled, in one
        // stream per segment.
        if (!remuestreador_)
            remuestreador_ = std::make_unique<Remuestreador>(bloque.frecuencia, 16000);
        muestras = remuestreador_->procesar(bloque.canales == 1 ? bloque.muestras : mono.muestras);
    }
    audio_.anadir(muestras.data(), muestras.size());
}

std::vector<float> SegmentosVoz::tomarAudio()
{
    std::lock_guard g(lock_);
    std::vector<float> r = audio_.copia();
    audio_.vaciar();
    return r;
}
