#include "projects/ModoProyectos.h"

#include "core/Perfiles.h"
#include "core/Registro.h"
#include "core/Texto.h"
#include "plataforma/Ajustes.h"
#include "projects/AjustesSala.h"

#include <QSet>

namespace {

// How far back the room's own voice may still come through the microphone.
constexpr double segundosVozPropia = 10;

bool algunaDe(const QString& normalizado, const QStringList& frases)
{
    for (const QString& f : frases)
        if (ModoProyectos::contiene(normalizado, f))
            return true;
    return false;
}

}

QString ModoProyectos::normalizar(const QString& texto) { return ComandosVoz::normalizar(texto); }

QStringList ModoProyectos::palabras(const QString& normalizado) { return ComandosVoz::palabras(normalizado); }

bool ModoProyectos::contiene(const QString& normalizado, const QString& frase)
{
    return !frase.isEmpty() && ComandosVoz::contiene(normalizado, {frase});
}

int ModoProyectos::esperaFinDeFrase(const QString& texto)
{
    static const QSet<QString> conectores = {
        "y",   "o",   "que",  "de",   "del",      "para", "con",    "en",     "el",       "la",    "los", "las", "un",
        "una", "a",   "al",   "pero", "porque",   "como", "cuando", "si",     "mi",       "tu",    "su",  "por", "eh",
        "em",  "mmm", "este", "esta", "entonces", "pues", "osea",   "quiero", "necesito", "hazme", "dame"};
    const QStringList p = palabras(normalizar(texto));
    if (p.isEmpty())
        return 1000;
    if (conectores.contains(p.last()))
        return 1900;
    return p.size() < 3 ? 1300 : 1000;
}

ModoProyectos::Llamada ModoProyectos::separarLlamada(const QString& normalizado)
{
    const auto l = ComandosVoz::separarLlamada(normalizado);
    return {l.llamada, l.resto};
}

void ModoProyectos::parcial(const QString& texto)
{
    if (!valores_.activo)
        return;
    // A newer text of the recognizer supersedes one held back.
    cierre_.ignorado.reset();
    cierre_.revisionIgnorado.cancelar();
    const QString n = normalizar(texto);
    const QDateTime ahora = reloj_.ahora();
    if (ahora < habla_.ignorarHasta && !esperaRespuesta(ruta_.fase) && habla_.filtroEco.todasDichas(texto, 60, ahora)) {
        // The recognizer reports a text only when it changes: a quick
        // answer heard now is looked at again once the guard is over.
        cierre_.ignorado = texto;
        const auto espera = std::chrono::milliseconds(ahora.msecsTo(habla_.ignorarHasta) + 1);
        cierre_.revisionIgnorado = reloj_.despues(espera, this, [this] { revisarIgnorado(); });
        return;
    }
    const qsizetype cuantas = palabras(n).size();
    if (ruta_.fase == FaseDialogo::esperandoModalidad && salaHabla()) {
        const bool grupo = algunaDe(n, {"grupo", "grupal", "equipo"});
        const bool solo = algunaDe(n, {"individual", "solo", "sola"});
        if (grupo != solo && cuantas < 5) {
            callarTodo();
            Registro::anotar(QStringLiteral("Modalidad dicha encima"));
        }
    }
    // The name however the model spelled it, after a greeting or not.
    const bool llamada = ComandosVoz::separarLlamada(n).llamada;
    if (salaHabla() && llamada && cuantas >= 2) {
        callarTodo();
        Registro::anotar(QStringLiteral("Interrupción: la llamaron «Zuvi»"));
    }
    if (salaHabla()) {
        // Echo cancellation still lets some of the room's own voice through:
        // words it has just said cut nothing.
        if (!valores_.cancelaEco || cuantas < 2 || habla_.filtroEco.todasDichas(texto, segundosVozPropia, ahora)
            || habla_.filtroEco.esEcoSeguido(texto, segundosVozPropia, ahora))
            return;
        callarTodo();
        Registro::anotar(QStringLiteral("Duplex: interrupción"));
    }
    perfiles_.marcarActividad();
    if (llamada)
        cierre_.llamadaEnSegmento = true;
    if (valores_.transcripcion.isEmpty())
        cierre_.inicioFrase = reloj_.ahora();
    setTranscripcion(texto);
    programarAsentir(texto);
    programarSilencio(esperaFinDeFrase(texto));
}

void ModoProyectos::revisarIgnorado()
{
    if (!cierre_.ignorado)
        return;
    const QString texto = *cierre_.ignorado;
    cierre_.ignorado.reset();
    // Held back while the room spoke on: its echo of several sentences is
    // still its echo once the guard is over.
    if (habla_.filtroEco.esEcoSeguido(texto, segundosVozPropia, reloj_.ahora()))
        return;
    parcial(texto);
}

void ModoProyectos::programarSilencio(int espera)
{
    const quint64 sesion = sesion_.numero;
    cierre_.esperaSilencio = espera;
    cierre_.silencio = reloj_.despues(std::chrono::milliseconds(espera), this, [this, sesion] {
        cierre_.inicioRevision = reloj_.monotono();
        revisarSilencio(sesion);
    });
}

void ModoProyectos::revisarSilencio(quint64 sesion)
{
    if (sesion != sesion_.numero || !valores_.activo)
        return;
    const QDateTime voz = motor_->ultimaVozDetectada();
    const double silencio = voz.isValid() ? double(voz.msecsTo(reloj_.ahora())) / 1000.0 : 1e9;
    // Over music the voice detector hears voice all along: the words'
    // silence, which this check waited for, ends the utterance.
    if (valores_.musicaDeFondo) {
        Registro::anotar(QStringLiteral("Cierre sobre música (sin palabras nuevas)"));
        cerrarFrase();
        return;
    }
    if (CierreSala::sigueLaVoz(silencio, cierre_.esperaSilencio)
        && reloj_.monotono() - cierre_.inicioRevision < CierreSala::revisionMaxima) {
        cierre_.silencio = reloj_.despues(std::chrono::milliseconds(150), this,
                                          [this, sesion] { revisarSilencio(sesion); });
        return;
    }
    Registro::anotar(QStringLiteral("Cierre por silencio (sin voz hace %1 s)")
                         .arg(QString::asprintf("%.1f", std::min(silencio, 9999.9))));
    cerrarFrase();
}

void ModoProyectos::cerrarFrase()
{
    cierre_.silencio.cancelar();
    QString texto = valores_.transcripcion.trimmed();
    setTranscripcion(QString());
    std::vector<float> audio = motor_->tomarAudioSegmento();
    const QDateTime inicio = motor_->inicioSegmento();
    const bool llamadaAntes = cierre_.llamadaEnSegmento;
    cierre_.llamadaEnSegmento = false;
    motor_->nuevoSegmento();
    if (texto.isEmpty())
        return;
    const QDateTime ahora = reloj_.ahora();
    // Heard while the room spoke, it may be the echo of several sentences,
    // cut or run together, or open with that echo before a person's words.
    const bool sobreLaSala = salaHabla()
                             || (inicio.isValid() && habla_.ultimaVezHablo.isValid() && inicio < habla_.ultimaVezHablo);
    if (sobreLaSala)
        texto = habla_.filtroEco.sinEcoDelante(texto, segundosVozPropia, ahora);

    const QString n = normalizar(texto);
    const Llamada llamada = separarLlamada(n);
    if (AjustesSala::ignorarMusica(ajustes_) && motor_->musicaDominante(inicio.addMSecs(-500))
        && !esperaRespuesta(ruta_.fase)) {
        // From just before the first words: a segment open since before the
        // music began would measure the voice against the silence then.
        const QDateTime desde = cierre_.inicioFrase.isValid() ? std::max(inicio, cierre_.inicioFrase.addSecs(-1))
                                                              : inicio;
        const float cercania = motor_->cercaniaDeVoz(desde);
        if (!llamada.llamada) {
            if (llamadaAntes) {
                texto = QStringLiteral("Zuvi, ") + texto;
            } else if (cercania < 3.5f) {
                Registro::anotar(QString::asprintf("Música de fondo: frase ignorada (%.1f× el fondo, sin «Zuvi»)",
                                                   double(cercania)));
                return;
            } else {
                Registro::anotar(
                    QString::asprintf("Música de fondo: voz cercana (%.1f× el fondo), se atiende", double(cercania)));
            }
        }
    }
    if (habla_.filtroEco.esEco(texto, ahora)
        || (sobreLaSala && habla_.filtroEco.esEcoSeguido(texto, segundosVozPropia, ahora))) {
        Registro::anotar(QStringLiteral("Eco propio descartado (%1 palabras)").arg(palabras(n).size()));
        return;
    }
    CierreSala::Cerrada cerrada = cierre_.cerrar(texto, std::move(audio));
    const bool porHuella = (AjustesSala::modoGrupo(ajustes_) || perfiles_.presentes().size() >= 2)
                           && ruta_.fase != FaseDialogo::enPresentaciones;
    if (!porHuella) {
        cerrada.hablante = perfiles_.activo();
        cerrada.lista = true;
        cierre_.encolar(std::move(cerrada));
        procesarCerradas();
        return;
    }
    identificarYProcesar(std::move(cerrada));
}

void ModoProyectos::identificarYProcesar(CierreSala::Cerrada cerrada)
{
    QList<QUuid> candidatos;
    for (const Perfil& p : perfiles_.presentes())
        candidatos << p.id;
    const quint64 numero = cerrada.numero;
    const quint64 sesion = sesion_.numero;
    const std::vector<float> audio = cerrada.audio;
    cierre_.encolar(std::move(cerrada));
    // The answer comes on the GUI thread.
    const AlIdentificar listo = [receptor = *receptor_, numero, sesion](std::optional<Identificacion> respuesta) {
        ModoProyectos* yo = receptor->destino();
        // An answer of an ended session, or for an utterance already gone,
        // is dropped.
        if (!yo || yo->sesion_.numero != sesion)
            return;
        std::optional<Perfil> hablante;
        if (respuesta) {
            for (const Perfil& p : yo->perfiles_.todos()) {
                if (p.id == respuesta->id) {
                    hablante = p;
                    break;
                }
            }
        }
        if (yo->cierre_.identificada(numero, hablante) && hablante)
            Registro::anotar(
                QStringLiteral("Habla: %1 (%2)").arg(hablante->nombre, QString::asprintf("%.2f", respuesta->puntaje)));
        yo->procesarCerradas();
    };
    if (cierre_.identificar)
        cierre_.identificar(audio, candidatos, listo);
    else
        listo(std::nullopt);
}

void ModoProyectos::procesarCerradas()
{
    while (valores_.activo) {
        std::optional<CierreSala::Cerrada> c = cierre_.siguienteLista();
        if (!c)
            return;
        gente_.hablante = c->hablante;
        procesar(c->texto, c->audio, c->inicio);
    }
}
