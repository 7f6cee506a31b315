#include "app/Nucleo.h"

#include "app/ActualizadorCompartido.h"
#include "ventana/AppRouter.h"
#include "ventana/GloboEscucha.h"
#include "assistant/AsistenteVoz.h"
#include "audio/EscuchaZuvi.h"
#include "audio/Locutor.h"
#include "audio/MotorConversacion.h"
#include "audio/MotorDictado.h"
#include "audio/VozNeural.h"
#include "core/Almacen.h"
#include "core/ConsejoEscucha.h"
#include "core/DetectorIA.h"
#include "core/EstadoIA.h"
#include "core/Futuros.h"
#include "core/InicioSesion.h"
#include "core/Perfiles.h"
#include "core/Registro.h"
#include "plataforma/Ajustes.h"
#include "plataforma/Apagado.h"
#include "plataforma/Carpetas.h"
#include "plataforma/ClasificadorSonido.h"
#include "plataforma/ComprobacionPermisos.h"
#include "plataforma/DispositivosSistema.h"
#include "plataforma/Microfono.h"
#include "plataforma/Permisos.h"
#include "plataforma/Reconocedor.h"
#include "plataforma/Reloj.h"
#include "plataforma/Reproductor.h"
#include "plataforma/Sintetizador.h"
#include "plataforma/Sonidos.h"
#include "projects/ModoProyectos.h"
#include "projects/MotorSala.h"
#include "settings/DisenoVoz.h"
#include "setup/Actualizador.h"
#include "setup/Instalador.h"
#include "setup/InstaladorReconocimiento.h"

#include <QCoreApplication>
#include <QRandomGenerator>

namespace {

void anotar(const QString& linea) { Registro::anotar(linea); }

void anotarDanoAjustes(const Ajustes& ajustes)
{
    const auto dano = ajustes.dano();
    if (!dano)
        return;
    const QString archivo = ajustes.archivo();
    switch (dano->caso) {
    case Ajustes::Dano::Caso::apartado:
        Registro::anotar(QStringLiteral("Ajustes: %1 %2; se apartó como %3 y se siguió con las líneas legibles")
                             .arg(archivo, dano->motivo, dano->copia));
        break;
    case Ajustes::Dano::Caso::ilegible:
        Registro::anotar(QStringLiteral("Ajustes: no se pudo leer %1 (%2); no se escribirá en él en esta sesión")
                             .arg(archivo, dano->motivo));
        break;
    case Ajustes::Dano::Caso::sinGuardar:
        Registro::anotar(QStringLiteral("Ajustes: no se pudo guardar %1 (%2)").arg(archivo, dano->motivo));
        break;
    }
}

// The system's microphone, recognizer and devices, on the application's
// clock and settings.
MotorConversacion::Capas capasEscucha(Reloj& reloj, Ajustes& ajustes)
{
    return {.reloj = reloj,
            .microfono = Microfono::sistema(),
            .reconocedor = Reconocedor::sistema(),
            .ajustes = ajustes,
            .dispositivos = DispositivosSistema::sistema()};
}

// The assistant speaks with the application's voice.
AsistenteVoz::Voz vozDe(Locutor& locutor, EscuchaZuvi& escucha)
{
    AsistenteVoz::Voz voz;
    voz.reconocedor = &Reconocedor::sistema();
    voz.microfono = &Microfono::sistema();
    voz.permisos = &Permisos::sistema();
    voz.escucha = &escucha;
    voz.decir = [&locutor](const QString& texto, const std::optional<QString>& vozID, std::optional<uint32_t> salida) {
        locutor.decir(texto, MotorConversacion::mejorVoz(vozID), salida);
    };
    voz.callar = [&locutor] { locutor.callar(); };
    voz.seguir = [&locutor](QObject* contexto, std::function<void(bool)> alCambiar) {
        QObject::connect(&locutor, &Locutor::hablandoCambiado, contexto,
                         [&locutor, alCambiar] { alCambiar(locutor.hablando()); });
    };
    voz.noSeOyo = [&locutor](QObject* contexto, std::function<void()> alFallar) {
        QObject::connect(&locutor, &Locutor::noSeOyo, contexto, std::move(alFallar));
    };
    return voz;
}

ModoProyectos::Bordes bordesSala(const std::shared_ptr<Receptor<Nucleo>>& receptor, GrupoTareas& tareas, Reloj& reloj,
                                 Ajustes& ajustes, Almacen& almacen, Perfiles& perfiles, AsistenteVoz& asistente,
                                 EscuchaZuvi& escucha, VozNeural& vozNeural)
{
    auto motor = std::make_unique<MotorConversacion>(
        MotorConversacion::conHabla(capasEscucha(reloj, ajustes), vozNeural));
    ModoProyectos::Bordes b{.reloj = reloj,
                            .ajustes = ajustes,
                            .almacen = almacen,
                            .perfiles = perfiles,
                            .asistente = asistente,
                            .motor = std::make_unique<MotorSalaReal>(std::move(motor)),
                            .pausarEscucha = {},
                            .reanudarEscucha = {},
                            .pedirPermisos = {},
                            .identificar = {},
                            .elegir = {},
                            .registrarHuella = {}};
    b.pausarEscucha = [&escucha] {
        escucha.setPausas(escucha.pausas() + 1);
        escucha.detener();
    };
    b.reanudarEscucha = [&escucha] { escucha.reanudar(); };
    b.pedirPermisos = [receptor, &tareas](ModoProyectos::AlPermisos listo) {
        Futuros::luego(MotorDictado::pedirPermisos(Permisos::sistema(), tareas), receptor,
                       [listo](const MotorDictado::RespuestaPermisos& r) { listo(r.microfono, r.voz, r.falta); });
    };
    b.identificar = [receptor, &vozNeural](const std::vector<float>& audio, const QList<QUuid>& candidatos,
                                           ModoProyectos::AlIdentificar listo) {
        Futuros::luego(vozNeural.identificar(audio, candidatos), receptor,
                       [listo](QFuture<std::optional<Identificacion>> hecha) {
                           std::optional<Identificacion> r;
                           try {
                               r = hecha.result();
                           } catch (...) {
                               // A failing voice service is an absent answer.
                           }
                           listo(r);
                       });
    };
    b.elegir = [](int n) { return int(QRandomGenerator::global()->bounded(n)); };
    b.registrarHuella = [&vozNeural](const QUuid& persona, const std::vector<float>& audio) {
        vozNeural.registrarHuella(persona, audio);
    };
    return b;
}

}

Nucleo::Nucleo() : reloj_(Reloj::sistema())
{
    ajustes_ = std::make_unique<Ajustes>(Ajustes::archivoPorDefecto(), reloj_);
    anotarDanoAjustes(*ajustes_);
    QObject::connect(ajustes_.get(), &Ajustes::danoCambiado, ajustes_.get(),
                     [a = ajustes_.get()] { anotarDanoAjustes(*a); });
    perfiles_ = std::make_unique<Perfiles>(*ajustes_, reloj_, Carpetas::datosApp());
    almacen_ = std::make_unique<Almacen>(reloj_, *perfiles_, Carpetas::datosApp(), Almacen::Carga::enSegundoPlano);
    estadoIA_ = std::make_unique<EstadoIA>(
        reloj_, [] { return DetectorIA::buscarTodo(); }, EstadoIA::agenteEnAjustes(*ajustes_));

    vozNeural_ = std::make_unique<VozNeural>(*ajustes_, reloj_, Carpetas::recursos());
    locutor_ = std::make_unique<Locutor>(Locutor::Capas{*ajustes_, DispositivosSistema::sistema(),
                                                        Reproductor::crear(anotar), Sintetizador::crear(),
                                                        vozNeural_.get()});
    comprobacion_ = std::make_unique<ComprobacionPermisos>(Permisos::sistema(), tareas_);
    {
        // It never speaks: no player, but its engine classifies the room's
        // sound as every engine does.
        EscuchaZuvi::Capas capas{.motor = capasEscucha(reloj_, *ajustes_),
                                 .permisos = Permisos::sistema(),
                                 .sonidos = Sonidos::sistema()};
        capas.motor.clasificador = ClasificadorSonido::crear();
        escucha_ = std::make_unique<EscuchaZuvi>(std::move(capas));
    }

    asistente_ = std::make_unique<AsistenteVoz>(*ajustes_, reloj_, *almacen_, DispositivosSistema::sistema(),
                                                *estadoIA_, Sonidos::sistema(), vozDe(*locutor_, *escucha_));
    modo_ = std::make_unique<ModoProyectos>(
        bordesSala(*receptor_, tareas_, reloj_, *ajustes_, *almacen_, *perfiles_, *asistente_, *escucha_, *vozNeural_));

    {
        Instalador::Bordes bordes;
        bordes.refrescarDeteccion = [e = estadoIA_.get()] { e->buscar(); };
        instalador_ = std::make_unique<Instalador>(*ajustes_, reloj_, *vozNeural_, Permisos::sistema(),
                                                   Carpetas::recursos(), Carpetas::inicio(), std::move(bordes));
    }
    {
        // A new piece wakes the listener, and every line that named what
        // was missing is asked about again.
        InstaladorReconocimiento::Capas capas{.reloj = reloj_,
                                              .destino = {},
                                              .modelo = InstaladorReconocimiento::espanol(),
                                              .espacioLibre = {},
                                              .alInstalar = [e = escucha_.get(), c = comprobacion_.get()] {
                                                  e->iniciar();
                                                  c->comprobar();
                                              }};
        reconocimiento_ = std::make_unique<InstaladorReconocimiento>(std::move(capas));
    }
    // The room's and the dictation's notices say what is missing as the
    // latest answer does, not what was missing when they were set.
    QObject::connect(comprobacion_.get(), &ComprobacionPermisos::respondida, modo_.get(),
                     [c = comprobacion_.get(), m = modo_.get(), a = asistente_.get()] {
                         const auto r = c->ultima();
                         if (!r)
                             return;
                         m->renovarSinEscucha(r->microfono, r->pieza());
                         a->setAviso(ConsejoEscucha::renovar(a->aviso(), r->microfono, r->pieza()));
                     });
    diseno_ = std::make_unique<DisenoVoz>(*vozNeural_, *locutor_);
    actualizador_ = ActualizadorCompartido::crear(reloj_, *ajustes_, *asistente_, *modo_, *almacen_);
    router_ = std::make_unique<AppRouter>();
}

Nucleo::~Nucleo() { soltar(); }

void Nucleo::apagar(const std::function<void()>& cerrarVistas)
{
    if (!suelto_) {
        if (modo_->activo())
            modo_->terminar();
        escucha_->detener();
        pararYGuardar(*asistente_, *almacen_);
        ajustes_->volcar();
        if (cerrarVistas)
            cerrarVistas();
    }
    soltar();
    Apagado::apagar();
    Registro::vaciar();
}

void Nucleo::pararYGuardar(AsistenteVoz& asistente, Almacen& almacen)
{
    Registro::anotar(QStringLiteral("Salir: se detienen los agentes y se guardan las conversaciones"));
    if (asistente.ejecutando())
        asistente.cancelar();
    asistente.cancelarFondo();
    almacen.guardar();
    if (!almacen.esperarGuardado(std::chrono::seconds(3)))
        Registro::anotar(QStringLiteral("Salir: las conversaciones no terminaron de guardarse a tiempo"));
    Registro::vaciar();
}

void Nucleo::soltar()
{
    if (std::exchange(suelto_, true))
        return;
    tareas_.cancelar();
    tareas_.esperar();
    // The service must not outlive the application; its end-of-input exit
    // covers a crash.
    vozNeural_->alSalir();
    router_.reset();
    actualizador_.reset();
    diseno_.reset();
    reconocimiento_.reset();
    instalador_.reset();
    modo_.reset();
    asistente_.reset();
    escucha_.reset();
    comprobacion_.reset();
    locutor_.reset();
    vozNeural_.reset();
    estadoIA_.reset();
    almacen_.reset();
    perfiles_.reset();
    ajustes_.reset();
}

Entorno Nucleo::entorno() const
{
    return Entorno{.ajustes = *ajustes_,
                   .reloj = reloj_,
                   .almacen = *almacen_,
                   .perfiles = *perfiles_,
                   .estadoIA = *estadoIA_,
                   .asistente = *asistente_,
                   .modo = *modo_,
                   .router = router_.get(),
                   .permisos = comprobacion_.get(),
                   // The assistant's own voice speaks through the same speaker.
                   .callarVoz = [l = locutor_.get()] { l->callar(); },
                   .abrirPrivacidad = &Instalador::abrirPrivacidad,
                   .actualizador = actualizador_.get(),
                   .accesibilidad = &Permisos::sistema(),
                   .instalador = instalador_.get(),
                   // The banner shows the wake listener's notices too.
                   .escucha = escucha_.get(),
                   .locutor = locutor_.get(),
                   .reconocimiento = reconocimiento_.get(),
                   .explicarSinEscucha = &GloboEscucha::mostrar};
}

EntornoAjustes Nucleo::entornoAjustes() const
{
    return EntornoAjustes{
        .ajustes = *ajustes_,
        .reloj = reloj_,
        .asistente = *asistente_,
        .escucha = *escucha_,
        .modo = *modo_,
        .estadoIA = *estadoIA_,
        .perfiles = *perfiles_,
        .almacen = *almacen_,
        .vozNeural = *vozNeural_,
        .locutor = *locutor_,
        .diseno = *diseno_,
        .permisos = Permisos::sistema(),
        .actualizador = actualizador_.get(),
        .mostrarPrincipal = {},
        .reinstalarVoz = [i = instalador_.get()] { i->instalarVozNeural(); },
        .comprobacion = comprobacion_.get(),
        .instalarReconocimiento = [r = reconocimiento_.get()](bool biblioteca) { r->instalar(biblioteca); }};
}

TareasInicio::Servicios Nucleo::servicios() const
{
    TareasInicio::Servicios s;
    s.vozNeural = [v = vozNeural_.get()] { v->arrancar(); };
    s.inicioSesion = [a = ajustes_.get()] { InicioSesion::activarPorDefecto(*a); };
    s.actualizarSkills = [] { Instalador::actualizarSkillsPropias(); };
    s.permisos = &Permisos::sistema();
    s.firma = TareasInicio::carpetaAplicacion();
    s.reloj = &reloj_;
    return s;
}
