#include "projects/ModoProyectos.h"

#include "assistant/AsistenteVoz.h"
#include "assistant/TurnoAgente.h"
#include "core/Almacen.h"
#include "core/ExtraccionNombre.h"
#include "core/Perfiles.h"
#include "core/Registro.h"
#include "core/Texto.h"
#include "plataforma/Ajustes.h"
#include "plataforma/Reloj.h"
#include "projects/AjustesSala.h"
#include "projects/RutaFrase.h"

using ComandosVoz::Comando;
using RutaFrase::Paso;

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
    const AlIdentificar listo = [receptor = *receptor_, numero, sesion](std::optional<Identificacion> respuesta) {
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

RutaFrase::Situacion ModoProyectos::situacion(const QString& texto, const QDateTime& inicio)
{
    const QDateTime ahora = reloj_.ahora();
    const auto actual = almacen_.actual();
    RutaFrase::Situacion s;
    s.normalizado = ComandosVoz::normalizar(texto);
    s.inmersivo = valores_.inmersivo;
    s.fase = ruta_.fase();
    s.hayProyectoParaSeguir = gente_.proyectoParaSeguir().has_value();
    s.modoGrupo = AjustesSala::modoGrupo(ajustes_);
    s.reunion = actual && actual->esReunion.value_or(false);
    s.ejecutando = asistente_.ejecutando();
    s.interrumpido = asistente_.turno().interrumpido();
    s.ecoReciente = habla_.ecoReciente(texto, ahora);
    // The window is for the request that starts in it, however long it
    // takes to say.
    s.enLlamada = ruta_.enLlamada(inicio);
    s.respuestaReciente = habla_.respuestaReciente(ahora);
    s.hayNombre = ruta_.fase() == FaseDialogo::esperandoModalidad
                  && ExtraccionNombre::extraer(texto, ComandosVoz::palabrasDeComando()).has_value();
    return s;
}

void ModoProyectos::procesar(const QString& texto, const std::vector<float>& audio, const QDateTime& inicio)
{
    const RutaFrase::Situacion s = situacion(texto, inicio.isValid() ? inicio : reloj_.ahora());
    Registro::anotar(QStringLiteral("Frase reconocida (") + QString::number(ComandosVoz::palabras(s.normalizado).size())
                     + QStringLiteral(" palabras, ")
                     + (valores_.inmersivo ? QStringLiteral("zuvi inmersiva") : QStringLiteral("ventana"))
                     + QLatin1Char(')'));
    const RutaFrase::Decision d = RutaFrase::decidir(s);
    ruta_.aplicar(d);
    if (d.instruccionEnGrupo)
        Registro::anotar(QStringLiteral("Modo grupo: parece una instrucción, se atiende"));
    // A stop holds until the person's next utterance; the room's own echo
    // is not one. A stop said now silences the answer again.
    if (d.paso != Paso::ecoCorto)
        habla_.cola().reanudar();

    switch (d.paso) {
    case Paso::ecoCorto:
        Registro::anotar(QStringLiteral("Eco corto descartado"));
        return;
    case Paso::reunion:
        iniciarReunion();
        return;
    case Paso::individual:
        AjustesSala::setModoGrupo(ajustes_, false);
        ruta_.preguntar(FaseDialogo::esperandoNombre);
        decir(QStringLiteral("Perfecto. ¿Con quién trabajo hoy?"));
        return;
    case Paso::nombreEnModalidad:
        AjustesSala::setModoGrupo(ajustes_, false);
        ruta_.preguntar(FaseDialogo::libre);
        tomarNombre(texto, audio);
        return;
    case Paso::repetirModalidad:
        decir(QStringLiteral("¿Trabajamos de forma individual o en grupo?"));
        return;
    case Paso::finPresentaciones:
        terminarPresentaciones();
        return;
    case Paso::presentar:
        presentar(texto, audio);
        return;
    case Paso::llamadaSola:
        ruta_.abrirLlamada(reloj_.ahora());
        decir(QStringLiteral("¿Sí?"));
        return;
    case Paso::comando:
        ejecutar(d.comando, texto);
        return;
    case Paso::abrirSala:
        iniciar();
        return;
    case Paso::descartar:
        return;
    case Paso::acta:
    case Paso::ignorada:
        if (d.paso == Paso::acta)
            anotarActa(texto, gente_.autor());
        Registro::anotar(QStringLiteral("Modo grupo: frase sin «Zuvi», ")
                         + (d.paso == Paso::acta ? QStringLiteral("al acta") : QStringLiteral("ignorada")));
        return;
    case Paso::nombre:
        tomarNombre(texto, audio);
        return;
    case Paso::cambioHablante:
        identificar(texto);
        return;
    case Paso::empezarNuevo:
        decir(QStringLiteral("Perfecto, empezamos de cero. Cuéntame qué tienes en mente."));
        return;
    case Paso::seguirProyecto:
        seguirProyecto();
        return;
    case Paso::ocupado:
        if (d.sinFondo || !asistente_.pasarASegundoPlano()) {
            anotarPendiente(texto);
            return;
        }
        despacho_.anunciarFondo();
        break;
    case Paso::agente:
        break;
    }
    enviarAlAgente(texto, std::nullopt);
}

void ModoProyectos::tomarNombre(const QString& texto, const std::vector<float>& audio)
{
    // A name not understood must not enrol this voice under whoever was
    // active before.
    if (identificar(texto))
        gente_.huellaActiva(perfiles_.activo(), audio);
}

void ModoProyectos::seguirProyecto()
{
    const QUuid destino = *gente_.proyectoParaSeguir();
    if (!almacen_.conversacion(destino)) {
        // The offered conversation is gone: nothing to reopen.
        decir(QStringLiteral("Perfecto, empezamos de cero. Cuéntame qué tienes en mente."));
        return;
    }
    const auto anterior = almacen_.seleccion();
    almacen_.setSeleccion(destino);
    if (anterior) {
        const auto previa = almacen_.conversacion(*anterior);
        if (previa && previa->mensajes.isEmpty()) {
            almacen_.eliminar(*anterior);
            almacen_.setSeleccion(destino);
        }
    }
    // The person who just gave their name joins the reopened project, or
    // applying it would leave the room asking who they are.
    if (const auto persona = perfiles_.activo())
        agregarParticipante(*persona);
    aplicarProyecto();
    decir(QStringLiteral("Genial, seguimos donde quedamos. ¿Qué hacemos ahora?"));
}

QStringList ModoProyectos::pendientes() const { return despacho_.textos(); }

void ModoProyectos::ejecutar(Comando c, const QString& original)
{
    const bool ejecutando = asistente_.ejecutando();
    switch (c) {
    case Comando::ninguno:
        return;
    case Comando::terminar:
        salir(true);
        return;
    case Comando::cambiarPersona:
        perfiles_.setActivo(std::nullopt);
        ruta_.preguntar(FaseDialogo::esperandoNombre);
        decir(QStringLiteral("Claro. ¿Con quién trabajo ahora?"));
        return;
    case Comando::nombre:
        identificar(original);
        return;
    case Comando::esperar:
        callarTodo();
        setUltimaFrase(QStringLiteral("Te espero."));
        Registro::anotar(QStringLiteral("Comando: espera"));
        return;
    case Comando::parar:
    case Comando::pararTodo: {
        const RutaSala::Parada parada = RutaSala::parar(c, ejecutando);
        callarTodo();
        // What was noted for after the stopped turn is stopped with it.
        despacho_.descartarPendientes();
        if (parada.interrumpir)
            asistente_.interrumpir();
        if (parada.cancelarFondo)
            asistente_.cancelarFondo();
        decir(parada.respuesta);
        Registro::anotar(parada.registro);
        return;
    }
    case Comando::silencio:
        callarTodo();
        return;
    case Comando::seguir:
        enviarAlAgente(QStringLiteral("Continúa con lo que estabas haciendo, desde donde quedaste."), std::nullopt);
        return;
    case Comando::repetir: {
        callarTodo();
        decir(RutaSala::repetir(asistente_.turno().ultimaRespuesta()));
        return;
    }
    case Comando::estado:
        decir(asistente_.resumenTrabajo());
        return;
    case Comando::segundoPlano:
        decir(asistente_.pasarASegundoPlano() ? QStringLiteral("Listo, sigue en segundo plano. ¿Qué más necesitas?")
                                              : QStringLiteral("Ahora no hay nada trabajando."));
        return;
    case Comando::masRapido:
    case Comando::masLento: {
        const double v = ajustes_.real(QStringLiteral("velocidadVoz"), 0);
        const bool rapido = c == Comando::masRapido;
        ajustes_.escribir(QStringLiteral("velocidadVoz"),
                          rapido ? ComandosVoz::masRapido(v) : ComandosVoz::masLento(v));
        decir(rapido ? QStringLiteral("Listo, hablo más rápido.") : QStringLiteral("Listo, hablo más despacio."));
        return;
    }
    case Comando::proyectoNuevo:
        proyectoNuevo();
        if (!valores_.inmersivo) {
            decir(QStringLiteral("Listo, proyecto nuevo. ¿Trabajamos de forma individual o en grupo?"));
            ruta_.preguntar(FaseDialogo::esperandoModalidad);
        }
        return;
    case Comando::minuta:
        hacerMinuta();
        return;
    case Comando::modoGrupo:
        AjustesSala::setModoGrupo(ajustes_, true);
        decir(QStringLiteral("Modo grupo: desde ahora respondo solo cuando me digan Zuvi."));
        return;
    case Comando::modoIndividual:
        AjustesSala::setModoGrupo(ajustes_, false);
        decir(QStringLiteral("Listo, vuelvo a escucharte todo."));
        return;
    case Comando::pantallaCompleta:
        iniciar();
        return;
    case Comando::ventana:
        salir(false);
        return;
    }
}

void ModoProyectos::enviarAlAgente(const QString& texto, const std::optional<QString>& mostrar)
{
    if (!perfiles_.activo() && valores_.inmersivo && !esReunion()) {
        ruta_.preguntar(FaseDialogo::esperandoNombre);
        decir(QStringLiteral("Antes de empezar, ¿con quién trabajo hoy?"));
        return;
    }
    // A turn runs: the answer in course keeps its voice and its counters.
    if (agenteOcupado()) {
        anotarPendiente(texto, mostrar);
        return;
    }
    callarTodo();
    setEstado(Estado::trabajando);
    habla_.cola().nuevaRespuesta();
    despacho_.empiezaTurno(reloj_.ahora());
    const QStringList frases = DespachoSala::acuses(gente_.aQuienNombrar(esReunion(), perfiles_.activo()));
    const bool enVoz = valores_.inmersivo || asistente_.leerRespuesta();
    if (despacho_.tomarAnuncioFondo()) {
        if (enVoz)
            habla_.cola().encolar(QStringLiteral("Lo anterior sigue en segundo plano. Voy con esto."));
    } else if (enVoz) {
        const quint64 sesion = sesion_.numero();
        despacho_.programarAcuse(
            reloj_.despues(std::chrono::milliseconds(1800), this, [this, sesion, frases] { acusar(sesion, frases); }));
    }
    const DespachoSala::Envio e = DespachoSala::envio(texto, mostrar, almacen_.actual(), gente_.hablante());
    if (!asistente_.enviar(e.instruccion, e.mostrado, e.firmante)) {
        despacho_.cancelarAcuse();
        anotarPendiente(texto, mostrar);
    }
}

void ModoProyectos::anotarPendiente(const QString& texto, const std::optional<QString>& mostrar)
{
    const std::size_t enEspera = despacho_.anotar({texto, mostrar, gente_.hablante()});
    setUltimaFrase(DespachoSala::anotado());
    Registro::anotar(QStringLiteral("Pedido anotado mientras el agente trabaja (%1 en espera)").arg(enEspera));
}

void ModoProyectos::enviarPendiente()
{
    if (!valores_.activo || !despacho_.hayPendientes() || agenteOcupado())
        return;
    DespachoSala::Pendiente p = *despacho_.siguiente();
    // Sent as said, by whoever said it.
    gente_.setHablante(p.hablante);
    enviarAlAgente(p.texto, p.mostrar);
}

void ModoProyectos::acusar(quint64 sesion, const QStringList& frases)
{
    if (!sesion_.vigente(sesion) || !valores_.activo || habla_.cola().recibioFragmento() || !agenteOcupado())
        return;
    // Without echo cancellation a phrase now would cut the speaker off.
    if (!valores_.cancelaEco
        && DespachoSala::alguienHabla(valores_.transcripcion, motor_->ultimaVozDetectada(), reloj_.ahora())) {
        despacho_.programarAcuse(
            reloj_.despues(std::chrono::milliseconds(300), this, [this, sesion, frases] { acusar(sesion, frases); }));
        return;
    }
    habla_.cola().encolar(despacho_.acusar(frases));
}

void ModoProyectos::programarAsentir(const QString& texto)
{
    despacho_.cancelarAsentir();
    if (!despacho_.puedeAsentir(ComandosVoz::palabras(ComandosVoz::normalizar(texto)).size(), valores_.cancelaEco,
                                reloj_.ahora()))
        return;
    if (!valores_.inmersivo && !asistente_.leerRespuesta())
        return;
    if (motor_->hablando() || habla_.cola().hablando())
        return;
    const quint64 sesion = sesion_.numero();
    despacho_.programarAsentir(reloj_.despues(std::chrono::milliseconds(420), this, [this, sesion, texto] {
        if (!sesion_.vigente(sesion) || !valores_.activo || valores_.transcripcion != texto || motor_->hablando())
            return;
        decir(despacho_.asentir(reloj_.ahora()));
    }));
}

void ModoProyectos::actividad(const QString& texto)
{
    if (!valores_.activo || habla_.cola().hablando() || habla_.cola().recibioFragmento())
        return;
    if (!valores_.inmersivo && !asistente_.leerRespuesta())
        return;
    if (valores_.estado != Estado::trabajando && !motor_->hablando())
        return;
    if (despacho_.actividadReciente(reloj_.ahora()) || motor_->hablando())
        return;
    // Someone is talking: the next activity gets its chance.
    if (!valores_.cancelaEco
        && DespachoSala::alguienHabla(valores_.transcripcion, motor_->ultimaVozDetectada(), reloj_.ahora()))
        return;
    despacho_.actividadDicha(reloj_.ahora());
    if (const auto frase = DespachoSala::fraseDeActividad(texto))
        decir(*frase);
}

void ModoProyectos::fragmento(const QString& texto)
{
    if (!valores_.activo || (!valores_.inmersivo && !asistente_.leerRespuesta()))
        return;
    if (!habla_.cola().recibioFragmento())
        Registro::anotar(QStringLiteral("Duplex: primera palabra del agente"));
    if (const auto acuse = despacho_.tomarAcuse())
        habla_.cola().quitar(*acuse);
    habla_.cola().agregar(texto);
}

void ModoProyectos::agenteTermino(const QString& texto, bool ok)
{
    if (!valores_.activo)
        return;
    despacho_.cancelarAcuse();
    setEstado(habla_.cola().hablando() ? Estado::hablando : Estado::escuchando);
    const TurnoAgente& turno = asistente_.turno();
    // Stopped by hand: what is queued of this answer goes unsaid. A spoken
    // stop has already silenced the room and answers it.
    if (turno.detenido() && !turno.interrumpido())
        callarTodo();
    const bool enVoz = valores_.inmersivo || asistente_.leerRespuesta();
    switch (DespachoSala::fin(enVoz, turno.detenido(), texto, habla_.cola().recibioFragmento())) {
    case DespachoSala::Fin::soloPendiente:
        enviarPendiente();
        return;
    case DespachoSala::Fin::decirRespuesta: {
        const quint64 sesion = sesion_.numero();
        decir(DespachoSala::respuesta(texto, ok), [this, sesion](bool) {
            if (sesion_.vigente(sesion))
                enviarPendiente();
        });
        return;
    }
    case DespachoSala::Fin::vaciarCola:
        break;
    }
    habla_.cola().extraer(true);
    if (!ok)
        habla_.cola().encolar(DespachoSala::problema());
    if (habla_.cola().hablando() || !habla_.cola().vacia()) {
        habla_.cola().alVaciar([this] { enviarPendiente(); });
        return;
    }
    enviarPendiente();
}

void ModoProyectos::fondoTermino(const QString& titulo, const QString& texto)
{
    if (!valores_.activo || (!valores_.inmersivo && !asistente_.leerRespuesta()))
        return;
    if (texto.contains(QStringLiteral("(ignorado)")))
        return;
    habla_.cola().encolar(DespachoSala::fondoTerminado(titulo, texto));
}
