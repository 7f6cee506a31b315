#include "projects/ModoProyectos.h"

#include "assistant/AsistenteVoz.h"
#include "assistant/TurnoAgente.h"
#include "core/Almacen.h"
#include "core/ExtraccionNombre.h"
#include "core/Perfiles.h"
#include "core/Registro.h"
#include "plataforma/Ajustes.h"
#include "plataforma/Reloj.h"
#include "projects/AjustesSala.h"
#include "projects/RutaFrase.h"

using ComandosVoz::Comando;
using RutaFrase::Paso;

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
