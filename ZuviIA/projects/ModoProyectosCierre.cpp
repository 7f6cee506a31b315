#include "projects/ModoProyectos.h"

#include "core/Perfiles.h"
#include "core/Registro.h"
#include "core/Texto.h"
#include "plataforma/Ajustes.h"
#include "projects/AjustesSala.h"

int ModoProyectos::esperaFinDeFrase(const QString& texto) { return CierreSala::esperaFinDeFrase(texto); }

void ModoProyectos::parcial(const QString& texto)
{
    if (!valores_.activo)
        return;
    // A newer text of the recognizer supersedes one held back.
    cierre_.tomarRetenido();
    const QString n = ComandosVoz::normalizar(texto);
    const QDateTime ahora = reloj_.ahora();
    if (const auto espera = habla_.retener(texto, ruta_.fase(), ahora)) {
        // The recognizer reports a text only when it changes: a quick
        // answer heard now is looked at again once the guard is over.
        cierre_.retener(texto, reloj_.despues(*espera, this, [this] { revisarIgnorado(); }));
        return;
    }
    const qsizetype cuantas = ComandosVoz::palabras(n).size();
    if (ruta_.fase() == FaseDialogo::esperandoModalidad && salaHabla() && CierreSala::modalidadEncima(n)) {
        callarTodo();
        Registro::anotar(QStringLiteral("Modalidad dicha encima"));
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
        if (!valores_.cancelaEco || cuantas < 2 || habla_.esSuVoz(texto, ahora))
            return;
        callarTodo();
        Registro::anotar(QStringLiteral("Duplex: interrupción"));
    }
    perfiles_.marcarActividad();
    cierre_.oido(llamada, valores_.transcripcion.isEmpty(), reloj_.ahora());
    setTranscripcion(texto);
    programarAsentir(texto);
    programarSilencio(esperaFinDeFrase(texto));
}

void ModoProyectos::revisarIgnorado()
{
    const std::optional<QString> texto = cierre_.tomarRetenido();
    if (!texto)
        return;
    // Held back while the room spoke on: its echo of several sentences is
    // still its echo once the guard is over.
    if (habla_.esEcoSeguido(*texto, reloj_.ahora()))
        return;
    parcial(*texto);
}

void ModoProyectos::programarSilencio(int espera)
{
    const quint64 sesion = sesion_.numero();
    cierre_.esperarSilencio(espera, reloj_.despues(std::chrono::milliseconds(espera), this, [this, sesion] {
        cierre_.empiezaRevision(reloj_.monotono());
        revisarSilencio(sesion);
    }));
}

void ModoProyectos::revisarSilencio(quint64 sesion)
{
    if (!sesion_.vigente(sesion) || !valores_.activo)
        return;
    const double silencio = CierreSala::silencioDesde(motor_->ultimaVozDetectada(), reloj_.ahora());
    // Over music the voice detector hears voice all along: the words'
    // silence, which this check waited for, ends the utterance.
    if (valores_.musicaDeFondo) {
        Registro::anotar(QStringLiteral("Cierre sobre música (sin palabras nuevas)"));
        cerrarFrase();
        return;
    }
    if (cierre_.sigueEsperando(silencio, reloj_.monotono())) {
        cierre_.revisarOtraVez(
            reloj_.despues(std::chrono::milliseconds(150), this, [this, sesion] { revisarSilencio(sesion); }));
        return;
    }
    Registro::anotar(QStringLiteral("Cierre por silencio (sin voz hace %1 s)")
                         .arg(QString::asprintf("%.1f", std::min(silencio, 9999.9))));
    cerrarFrase();
}

void ModoProyectos::cerrarFrase()
{
    cierre_.cancelarSilencio();
    QString texto = valores_.transcripcion.trimmed();
    setTranscripcion(QString());
    std::vector<float> audio = motor_->tomarAudioSegmento();
    const QDateTime inicio = motor_->inicioSegmento();
    const bool llamadaAntes = cierre_.tomarLlamada();
    motor_->nuevoSegmento();
    if (texto.isEmpty())
        return;
    const QDateTime ahora = reloj_.ahora();
    // Heard while the room spoke, it may be the echo of several sentences,
    // cut or run together, or open with that echo before a person's words.
    const bool sobreLaSala = habla_.oidoSobreLaSala(inicio, salaHabla());
    if (sobreLaSala)
        texto = habla_.sinEcoDelante(texto, ahora);

    const QString n = ComandosVoz::normalizar(texto);
    if (AjustesSala::ignorarMusica(ajustes_) && motor_->musicaDominante(inicio.addMSecs(-500))
        && !esperaRespuesta(ruta_.fase())) {
        const float cercania = motor_->cercaniaDeVoz(cierre_.desdeLaVoz(inicio));
        switch (CierreSala::sobreMusica(ComandosVoz::separarLlamada(n).llamada, llamadaAntes, cercania)) {
        case CierreSala::Musica::atender:
            break;
        case CierreSala::Musica::conNombre:
            texto = QStringLiteral("Zuvi, ") + texto;
            break;
        case CierreSala::Musica::ignorar:
            Registro::anotar(
                QString::asprintf("Música de fondo: frase ignorada (%.1f× el fondo, sin «Zuvi»)", double(cercania)));
            return;
        case CierreSala::Musica::cercana:
            Registro::anotar(
                QString::asprintf("Música de fondo: voz cercana (%.1f× el fondo), se atiende", double(cercania)));
            break;
        }
    }
    if (habla_.esEcoAlCerrar(texto, sobreLaSala, ahora)) {
        Registro::anotar(QStringLiteral("Eco propio descartado (%1 palabras)").arg(ComandosVoz::palabras(n).size()));
        return;
    }
    CierreSala::Cerrada cerrada = cierre_.cerrar(texto, std::move(audio));
    if (!CierreSala::porHuella(AjustesSala::modoGrupo(ajustes_), perfiles_.presentes().size(), ruta_.fase())) {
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
    const quint64 sesion = sesion_.numero();
    const std::vector<float> audio = cerrada.audio;
    cierre_.encolar(std::move(cerrada));
    // The answer comes on the GUI thread.
    const AlIdentificar listo = [receptor = receptor_, numero, sesion](std::optional<Identificacion> respuesta) {
        ModoProyectos* yo = receptor->destino();
        // An answer of an ended session, or for an utterance already gone,
        // is dropped.
        if (!yo || !yo->sesion_.vigente(sesion))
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
    cierre_.identificar(audio, candidatos, listo);
}

void ModoProyectos::procesarCerradas()
{
    while (valores_.activo) {
        std::optional<CierreSala::Cerrada> c = cierre_.siguienteLista();
        if (!c)
            return;
        gente_.setHablante(c->hablante);
        procesar(c->texto, c->audio, c->inicio);
    }
}
