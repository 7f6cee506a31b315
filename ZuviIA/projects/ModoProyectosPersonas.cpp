#include "projects/ModoProyectos.h"

#include "assistant/AsistenteVoz.h"
#include "core/Almacen.h"
#include "core/ExtraccionNombre.h"
#include "core/Perfiles.h"
#include "projects/ContextoProyecto.h"
#include "projects/PersonasSala.h"

bool ModoProyectos::identificar(const QString& texto)
{
    const auto nombre = ExtraccionNombre::extraer(texto, ComandosVoz::palabrasDeComando());
    if (!nombre) {
        decir(QStringLiteral("Perdón, no te entendí. ¿Me dices tu nombre?"));
        return false;
    }
    auto actual = almacen_.actual();
    const std::optional<QString> enCurso = actual && !actual->mensajes.isEmpty()
                                               ? std::optional<QString>(actual->titulo)
                                               : std::nullopt;
    if (!actual) {
        almacen_.nueva();
        actual = almacen_.actual();
    }
    const auto [persona, nuevo] = perfiles_.activar(*nombre);
    ruta_.olvidarNombre();
    setEstado(Estado::escuchando);
    agregarParticipante(persona);
    if (actual)
        usarCarpeta(*almacen_.actual());
    asistente_.setContextoPersona(ContextoProyecto::texto(almacen_, perfiles_));
    asistente_.precalentar();

    std::optional<QString> anterior;
    if (!enCurso && !nuevo) {
        if (const auto ultima = PersonasSala::ultimaDe(almacen_.conversaciones(), almacen_.seleccion(), persona)) {
            gente_.ofrecerProyecto(ultima->id);
            ruta_.preguntar(FaseDialogo::preguntaContinuar);
            anterior = ultima->titulo;
        }
    }
    decir(PersonasSala::saludo(persona.nombre, nuevo, enCurso, anterior));
    return true;
}
