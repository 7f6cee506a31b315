// The recorded 20,000-fragment Claude turn streamed through the assistant
// into the conversation screen of a visible main window (offscreen), and
// the same turn without a window. Each fragment is followed by one turn of
// the event loop, so the coalesced redraw, layout and paint are counted.
// Reports the cost per fragment of the first and the last 1,000 fragments,
// the longest single line (the longest stall of the GUI thread: the turn's
// end, which saves the store) and the longest text fragment.
//
// Also: opening a conversation of 100, 1,000 and 10,000 messages from the
// sidebar's selection to the painted window, and the process's CPU while a
// window shows a conversation of 500 answers and nothing happens; long
// answers (a 200 kB report, 100 kB lines of unclosed openers, a 100 kB
// code block) streamed into the window; a conversation of 10,000 messages
// opened while still the file's bytes; and the longest event-loop turn at
// a turn's start and end with 1, 2,000 and 20,000 conversations.
#include "AlmacenPrueba.h"
#include "GrabacionTurno.h"
#include "RespuestasLargas.h"

#include "vistas/Iconos.h"
#include "ventana/BurbujaMensaje.h"
#include "ventana/ConversacionView.h"
#include "ventana/ListaMensajes.h"
#include "ventana/ModeloConversaciones.h"
#include "ventana/VistaPrincipal.h"
#include "ventana/VentanaPrincipal.h"
#include "assistant/AsistenteVoz.h"
#include "assistant/SesionClaude.h"
#include "assistant/TurnoAgente.h"
#include "comun/AgenteFalso.h"
#include "comun/BordesVentana.h"
#include "comun/DispositivosSistemaFalso.h"
#include "comun/HogarTemporal.h"
#include "comun/MotorSalaGuionado.h"
#include "core/EstadoIA.h"
#include "plataforma/Carpetas.h"
#include "plataforma/Sonidos.h"
#include "projects/ModoProyectos.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QEventLoop>
#include <QListView>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>

namespace {

// A home with a store of 2,000 conversations and the fake agent as
// `claude`, whose session only waits: the recorded lines are fed by hand.
struct Sala {
    HogarTemporal hogar;
    AgenteFalso agente{hogar};
    DispositivosSistemaFalso sistema;
    std::unique_ptr<Ajustes> ajustes;
    std::unique_ptr<Perfiles> perfiles;
    std::unique_ptr<Almacen> almacen;
    std::unique_ptr<EstadoIA> deteccion;
    std::unique_ptr<AsistenteVoz> asistente;
    std::unique_ptr<ModoProyectos> modo;
    std::unique_ptr<BordesVentana> bordes;
    std::unique_ptr<VentanaPrincipal> ventana;
    QUuid conversacion;

    // `antes` may change the stored list before it is written.
    explicit Sala(bool conVentana, const std::function<void(QList<Conversacion>&)>& antes = {})
    {
        agente.escenario(R"({"turnos": [[{"error": "", "esperar": 3600000}]]})");
        QDir().mkpath(Carpetas::datosApp());
        QFile f(Carpetas::datosApp() + QStringLiteral("/conversaciones.json"));
        if (!f.open(QIODevice::WriteOnly))
            std::abort();
        QList<Conversacion> guardadas = conversaciones(2000);
        if (antes)
            antes(guardadas);
        f.write(Codificacion::codificar(guardadas));
        f.close();
        ajustes = std::make_unique<Ajustes>(hogar.en(".config/cl.norp.ZuviIA.conf"));
        ajustes->escribir(QStringLiteral("configuracionCompleta"), true);
        perfiles = std::make_unique<Perfiles>(*ajustes, Reloj::sistema(), Carpetas::datosApp());
        almacen = std::make_unique<Almacen>(Reloj::sistema(), *perfiles, Carpetas::datosApp());
        deteccion = std::make_unique<EstadoIA>(
            Reloj::sistema(), [] { return QList<Deteccion>{}; }, EstadoIA::Agente{});
        // Not as root, whoever runs it: Claude Code would refuse "total".
        asistente = std::make_unique<AsistenteVoz>(*ajustes, Reloj::sistema(), *almacen, sistema, *deteccion,
                                                   Sonidos::sistema(), [] { return false; });
        asistente->setLeerRespuesta(false);
        asistente->setVozPropiaSilenciada(true);
        modo = std::make_unique<ModoProyectos>(Reloj::sistema(), *ajustes, *almacen, *perfiles, *asistente,
                                               std::make_unique<MotorSalaGuionado>(Reloj::sistema()));
        conversacion = almacen->conversaciones().at(almacen->conversaciones().size() / 2).id;
        almacen->setSeleccion(conversacion);
        QDir().mkpath(hogar.en("proyecto"));
        asistente->usarCarpeta(hogar.en("proyecto"));
        if (conVentana) {
            Iconos::prepararTema();
            bordes = std::make_unique<BordesVentana>();
            ventana = std::make_unique<VentanaPrincipal>(
                bordes->sobre(Entorno{*ajustes, Reloj::sistema(), *almacen, *perfiles, *deteccion, *asistente, *modo}));
            ventana->resize(1100, 800);
            ventana->show();
        }
        QApplication::processEvents();
    }

    // The conversation back to its stored messages, for the next turn.
    void recortar()
    {
        almacen->cambiar(conversacion, false, [](Conversacion& c) { c.mensajes.resize(mensajesPorConversacion); });
        QApplication::processEvents();
    }

    ~Sala()
    {
        if (auto s = asistente->sesionClaude())
            s->cerrar();
        ventana.reset();
        modo.reset();
        asistente.reset();
    }
};

double cpu()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// The longest event-loop turn in ns over the next `ms` milliseconds.
qint64 vueltaMasLargaDurante(int ms)
{
    QElapsedTimer vuelta, total;
    qint64 peor = 0;
    total.start();
    while (total.elapsed() < ms) {
        QThread::msleep(1);
        vuelta.start();
        QApplication::processEvents();
        peor = std::max(peor, vuelta.nsecsElapsed());
    }
    return peor;
}

double media(const std::vector<qint64>& ns, size_t desde, size_t cuantos)
{
    qint64 suma = 0;
    for (size_t i = desde; i < desde + cuantos; ++i)
        suma += ns[i];
    return double(suma) / double(cuantos) / 1000.0;
}

// Per-fragment figures summed over the iterations.
void contar(benchmark::State& estado, double primeros, double ultimos, double peor)
{
    const double n = double(estado.iterations());
    estado.counters["us/frag primeros 1000"] = primeros / n;
    estado.counters["us/frag ultimos 1000"] = ultimos / n;
    estado.counters["ultimos/primeros"] = ultimos / primeros;
    estado.counters["ms peor fragmento"] = peor;
}

// Starts a turn in the sala and waits for its session; a null id when it
// did not start.
QUuid empezarTurno(Sala& sala, benchmark::State& estado)
{
    if (!sala.asistente->enviar(QStringLiteral("Escribe el informe largo"))) {
        estado.SkipWithError("el turno no empezó");
        return {};
    }
    QElapsedTimer espera;
    espera.start();
    while (!sala.asistente->turno().enCurso() || !sala.asistente->sesionClaude()) {
        QApplication::processEvents();
        if (espera.elapsed() > 15000) {
            estado.SkipWithError("la sesión no arrancó");
            return {};
        }
    }
    QApplication::processEvents();
    return sala.asistente->sesionClaude()->id();
}

void turnoEnPantalla(benchmark::State& estado)
{
    const bool conVentana = estado.range(0) != 0;
    Sala sala(conVentana);
    const QStringList lineas = grabacion();
    std::vector<qint64> ns(size_t(lineas.size()));
    double primeros = 0, ultimos = 0, peor = 0, peorDelta = 0;

    for (auto _ : estado) {
        estado.PauseTiming();
        const QUuid sesion = empezarTurno(sala, estado);
        if (sesion.isNull())
            return;
        estado.ResumeTiming();

        QElapsedTimer reloj;
        for (qsizetype i = 0; i < lineas.size(); ++i) {
            reloj.start();
            sala.asistente->turno().lineaSesion(lineas[i], sesion);
            QApplication::processEvents();
            ns[size_t(i)] = reloj.nsecsElapsed();
        }

        estado.PauseTiming();
        if (sala.asistente->ejecutando())
            estado.SkipWithError("el turno no terminó");
        primeros += media(ns, primerDelta, 1000);
        ultimos += media(ns, primerDelta + deltas - 1000, 1000);
        peor = std::max(peor, double(*std::max_element(ns.begin(), ns.end())) / 1e6);
        const auto delta = ns.begin() + primerDelta;
        peorDelta = std::max(peorDelta, double(*std::max_element(delta, delta + deltas)) / 1e6);
        sala.recortar();
        estado.ResumeTiming();
    }
    contar(estado, primeros, ultimos, peor);
    estado.counters["ms peor delta"] = peorDelta;
}
BENCHMARK(turnoEnPantalla)
    ->ArgName("ventana")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

const QString respuestaMarkdown = QStringLiteral(
    "## Cambios\n\nRevisé **el módulo de audio** y dejé los cambios en `audio/Captura.cpp`:\n\n"
    "- la captura ya no se corta al cambiar de micrófono;\n- las pruebas nuevas pasan;\n"
    "- falta una nota para *José* sobre [la reunión](https://example.com/reunion).\n\n"
    "Si quieres, sigo con la documentación del instalador y reviso los avisos del compilador.");

// `cuantos` messages, half of them answers with some markdown.
void llenarLarga(Conversacion& c, int cuantos)
{
    c.mensajes.clear();
    for (int i = 0; i < cuantos; ++i)
        c.mensajes << Mensaje::nuevo(
            i % 2 ? Mensaje::Rol::agente : Mensaje::Rol::usuario,
            i % 2 ? respuestaMarkdown : QStringLiteral("Revisa el módulo de audio, por favor."),
            QDateTime::currentDateTime(), i % 2 ? std::optional(AgenteCLI::claude) : std::nullopt);
}

// A long conversation in place of one of the store's conversations.
QUuid conversacionLarga(Sala& sala, int cuantos)
{
    const QUuid id = sala.almacen->conversaciones().at(3).id;
    sala.almacen->cambiar(id, false, [&](Conversacion& c) { llenarLarga(c, cuantos); });
    QApplication::processEvents();
    return id;
}

ListaMensajes* listaDe(const Sala& sala)
{
    auto* pantalla = qobject_cast<ConversacionView*>(sala.ventana->vista()->detalle());
    return pantalla ? pantalla->lista() : nullptr;
}

// Selects a conversation and runs the event loop until its last message is
// built, then paints the window.
bool abrir(Sala& sala, const QUuid& id)
{
    sala.almacen->setSeleccion(id);
    const Conversacion* c = nullptr;
    for (const Conversacion& x : sala.almacen->conversaciones())
        if (x.id == id)
            c = &x;
    QElapsedTimer espera;
    espera.start();
    for (;;) {
        QApplication::processEvents();
        ListaMensajes* lista = listaDe(sala);
        if (lista && lista->conversacion() == id && !lista->burbujas().empty()
            && lista->burbujas().back()->id() == c->mensajes.last().id)
            break;
        if (espera.elapsed() > 30000)
            return false;
    }
    sala.ventana->repaint();
    return true;
}

// Milliseconds on `reloj` until the last message has not moved in the view
// for 100 ms, with the list at its end. Messages built above it change the
// scroll value, not what is seen.
double hastaQuieto(Sala& sala, const QElapsedTimer& reloj)
{
    ListaMensajes* lista = listaDe(sala);
    if (!lista || lista->burbujas().empty())
        return -1;
    QScrollBar* barra = lista->verticalScrollBar();
    const auto donde = [&] { return lista->burbujas().back()->mapTo(lista->viewport(), QPoint()).y(); };
    int antes = donde();
    double desde = double(reloj.nsecsElapsed()) / 1e6;
    while (double(reloj.nsecsElapsed()) / 1e6 - desde < 100 || barra->value() != barra->maximum()) {
        QThread::msleep(1);
        QApplication::processEvents();
        if (donde() != antes) {
            antes = donde();
            desde = double(reloj.nsecsElapsed()) / 1e6;
        }
        if (reloj.elapsed() > 10000)
            return -1;
    }
    return desde;
}

void abrirConversacion(benchmark::State& estado)
{
    Sala sala(true);
    const QUuid largo = conversacionLarga(sala, int(estado.range(0)));
    const QUuid otra = sala.almacen->conversaciones().at(5).id;
    double ms = 0, peor = 0, quieto = 0;
    for (auto _ : estado) {
        estado.PauseTiming();
        if (!abrir(sala, otra))
            estado.SkipWithError("no se abrió la otra conversación");
        estado.ResumeTiming();
        QElapsedTimer reloj;
        reloj.start();
        if (!abrir(sala, largo))
            estado.SkipWithError("no se abrió la conversación larga");
        const double t = double(reloj.nsecsElapsed()) / 1e6;
        ms += t;
        peor = std::max(peor, t);
        // Then until it rests at its end: a list that moves there on its
        // own keeps changing after the first paint.
        estado.PauseTiming();
        quieto = std::max(quieto, hastaQuieto(sala, reloj));
        estado.ResumeTiming();
    }
    estado.counters["ms al abrir"] = ms / double(estado.iterations());
    estado.counters["ms peor"] = peor;
    estado.counters["ms peor hasta quieto"] = quieto;
    if (ListaMensajes* lista = listaDe(sala))
        estado.counters["burbujas hechas"] = double(lista->burbujas().size());
}
BENCHMARK(abrirConversacion)
    ->ArgName("mensajes")
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

// Opening a conversation of 10,000 messages as a fresh process meets it:
// still the file's bytes, among 2,000. A click on its sidebar row, from the
// press until its last message is built and the window painted; with
// `puntero`, the pointer rests on the row for 150 ms first, as a user's
// does. Once per process, since the first opening decodes it for good:
// run the program several times. Then the longest event-loop turn over the
// next 300 ms, while the rest of the opening batch is built.
void abrirGuardada(benchmark::State& estado)
{
    QUuid larga;
    QUuid ultimo;
    Sala sala(true, [&](QList<Conversacion>& lista) {
        Conversacion& c = lista[1990];
        llenarLarga(c, 10000);
        larga = c.id;
        ultimo = c.mensajes.lista().last().id;
    });
    auto* barra = sala.ventana->findChild<QListView*>(QStringLiteral("listaConversaciones"));
    QModelIndex fila;
    for (int i = 0; barra && i < barra->model()->rowCount(); ++i)
        if (barra->model()->index(i, 0).data(ModeloConversaciones::RolId).toUuid() == larga)
            fila = barra->model()->index(i, 0);
    if (!fila.isValid()) {
        estado.SkipWithError("la conversación larga no está en la barra");
        return;
    }
    barra->scrollTo(fila);
    QApplication::processEvents();
    const QPoint punto = barra->visualRect(fila).center();
    for (auto _ : estado) {
        if (estado.range(0) != 0) {
            QTest::mouseMove(barra->viewport(), punto);
            QEventLoop quieto;
            QTimer::singleShot(150, &quieto, &QEventLoop::quit);
            quieto.exec();
        }
        QElapsedTimer reloj;
        reloj.start();
        QTest::mousePress(barra->viewport(), Qt::LeftButton, {}, punto);
        for (;;) {
            QApplication::processEvents();
            ListaMensajes* lista = listaDe(sala);
            if (lista && lista->conversacion() == larga && !lista->burbujas().empty()
                && lista->burbujas().back()->id() == ultimo)
                break;
            if (reloj.elapsed() > 30000) {
                estado.SkipWithError("no se abrió la conversación larga");
                return;
            }
        }
        sala.ventana->repaint();
        estado.counters["ms primer dibujo"] = double(reloj.nsecsElapsed()) / 1e6;
        QTest::mouseRelease(barra->viewport(), Qt::LeftButton, {}, punto);
        // The messages built after the first paint, a turn at a time.
        estado.counters["ms peor vuelta despues"] = double(vueltaMasLargaDurante(300)) / 1e6;
        // What the user sees then, to compare two builds by eye or pixel.
        if (const QString captura = qEnvironmentVariable("ZUVI_BENCH_CAPTURA"); !captura.isEmpty())
            sala.ventana->grab().save(captura);
        if (ListaMensajes* lista = listaDe(sala))
            estado.counters["burbujas hechas"] = double(lista->burbujas().size());
    }
}
BENCHMARK(abrirGuardada)
    ->ArgName("puntero")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

// The window at rest over a conversation of `respuestas` answers.
void cpuEnReposo(benchmark::State& estado)
{
    Sala sala(true);
    const int respuestas = int(estado.range(0));
    if (respuestas > 0 && !abrir(sala, conversacionLarga(sala, 2 * respuestas)))
        estado.SkipWithError("no se abrió la conversación");
    {
        QEventLoop calentar;
        QTimer::singleShot(1000, &calentar, &QEventLoop::quit);
        calentar.exec();
    }
    for (auto _ : estado) {
        QEventLoop bucle;
        QTimer::singleShot(5000, &bucle, &QEventLoop::quit);
        QElapsedTimer reloj;
        const double antes = cpu();
        reloj.start();
        bucle.exec();
        estado.counters["cpu_%"] = 100.0 * (cpu() - antes) / (double(reloj.elapsed()) / 1000.0);
    }
}
BENCHMARK(cpuEnReposo)->ArgName("respuestas")->Arg(0)->Arg(500)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// The window at rest once its motions have ended: after a switch from one
// conversation to another, then after a turn streamed into it (a question
// and an answer in fragments, each moving the list to its end).
void cpuTrasMovimiento(benchmark::State& estado)
{
    Sala sala(true);
    const QUuid larga = conversacionLarga(sala, 40);
    if (!abrir(sala, larga) || !abrir(sala, sala.conversacion))
        estado.SkipWithError("no se abrió la conversación");
    const Mensaje pregunta = Mensaje::nuevo(Mensaje::Rol::usuario, QStringLiteral("Revisa el instalador."),
                                            QDateTime::currentDateTime());
    const Mensaje respuesta = Mensaje::nuevo(Mensaje::Rol::agente, QString(), QDateTime::currentDateTime(),
                                             AgenteCLI::claude);
    sala.almacen->cambiar(sala.conversacion, false, [&](Conversacion& c) { c.mensajes << pregunta << respuesta; });
    for (int i = 0; i < 30; ++i) {
        sala.almacen->anexarTexto(
            sala.conversacion, respuesta.id,
            QStringLiteral("Reviso el instalador, paso %1, y dejo una nota para el equipo. ").arg(i), false);
        QEventLoop trozo;
        QTimer::singleShot(30, &trozo, &QEventLoop::quit);
        trozo.exec();
    }
    {
        // The last move to the end comes to rest.
        QEventLoop calentar;
        QTimer::singleShot(1500, &calentar, &QEventLoop::quit);
        calentar.exec();
    }
    const int segundos = qEnvironmentVariableIntValue("ZUVI_BENCH_SEGUNDOS") > 0
                             ? qEnvironmentVariableIntValue("ZUVI_BENCH_SEGUNDOS")
                             : 10;
    for (auto _ : estado) {
        QEventLoop bucle;
        QTimer::singleShot(segundos * 1000, &bucle, &QEventLoop::quit);
        QElapsedTimer reloj;
        const double antes = cpu();
        reloj.start();
        bucle.exec();
        estado.counters["cpu_%"] = 100.0 * (cpu() - antes) / (double(reloj.elapsed()) / 1000.0);
    }
}
BENCHMARK(cpuTrasMovimiento)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// The answers that load the markdown view: a 200 kB report, 100 kB lines
// of openers that nothing closes, and one 100 kB code block.
QString respuestaLarga(int64_t caso)
{
    switch (caso) {
    case 0:
        return respuestas::markdown(200 * 1000);
    case 1:
        return QString(100 * 1000, u'[');
    case 2:
        return QStringLiteral("[a](").repeated(25 * 1000);
    case 4:
        return respuestas::markdown(100 * 1000);
    default:
        return respuestas::bloqueDeCodigo(100 * 1000);
    }
}

// The longest event-loop turn, in ms, from the turn's last line until the
// window has drawn the finished answer: how long it stays stuck at the end.
double finDeTurno(Sala& sala, const QString& ultima, const QUuid& sesion)
{
    QElapsedTimer reloj;
    reloj.start();
    sala.asistente->turno().lineaSesion(ultima, sesion);
    QApplication::processEvents();
    return double(std::max(reloj.nsecsElapsed(), vueltaMasLargaDurante(200))) / 1e6;
}

// This thread's CPU time in ms: a turn that took far longer than it
// computed waited for the machine, not for its own work.
double cpuHilo()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// The longest event-loop turn from `primero` until `listo` holds and 200 ms
// after, each processEvents call being one turn: in ms of the clock and in
// ms of this thread's CPU.
struct Vuelta {
    double ms = -1;
    double cpu = -1;
};

Vuelta vueltaMasLarga(const std::function<void()>& primero, const std::function<bool()>& listo)
{
    QElapsedTimer reloj, total;
    reloj.start();
    total.start();
    double cpu = cpuHilo();
    primero();
    QApplication::processEvents();
    Vuelta peor{double(reloj.nsecsElapsed()) / 1e6, cpuHilo() - cpu};
    std::optional<qint64> desde;
    while (!desde || total.elapsed() - *desde < 200) {
        if (!desde && listo())
            desde = total.elapsed();
        if (total.elapsed() > 15000)
            return {};
        QThread::msleep(1);
        reloj.start();
        cpu = cpuHilo();
        QApplication::processEvents();
        peor.ms = std::max(peor.ms, double(reloj.nsecsElapsed()) / 1e6);
        peor.cpu = std::max(peor.cpu, cpuHilo() - cpu);
    }
    return peor;
}

// A turn's edges with 1, 2,000 and 20,000 conversations: the longest
// event-loop turn from the instruction until its session runs, and from
// the answer's last line on. Over one frame (16 ms) the window stalls.
void bordesDelTurno(benchmark::State& estado)
{
    const qsizetype cuantas = qsizetype(estado.range(0));
    Sala sala(true, [cuantas](QList<Conversacion>& lista) {
        if (cuantas < lista.size())
            lista.resize(cuantas);
        else
            lista << conversaciones(int(cuantas - lista.size()));
    });
    const QStringList lineas = respuestas::grabacion(respuestas::markdown(2000), 10);
    Vuelta inicio, fin;
    for (auto _ : estado) {
        bool enviado = false;
        const Vuelta a = vueltaMasLarga(
            [&] { enviado = sala.asistente->enviar(QStringLiteral("Escribe el informe")); },
            [&] { return sala.asistente->turno().enCurso() && sala.asistente->sesionClaude(); });
        if (!enviado || a.ms < 0) {
            estado.SkipWithError("el turno no empezó");
            return;
        }
        const QUuid sesion = sala.asistente->sesionClaude()->id();
        for (qsizetype i = 0; i + 1 < lineas.size(); ++i) {
            sala.asistente->turno().lineaSesion(lineas[i], sesion);
            QApplication::processEvents();
        }
        const Vuelta b = vueltaMasLarga([&] { sala.asistente->turno().lineaSesion(lineas.last(), sesion); },
                                        [&] { return !sala.asistente->ejecutando(); });
        if (b.ms < 0) {
            estado.SkipWithError("el turno no terminó");
            return;
        }
        inicio = {std::max(inicio.ms, a.ms), std::max(inicio.cpu, a.cpu)};
        fin = {std::max(fin.ms, b.ms), std::max(fin.cpu, b.cpu)};
        sala.recortar();
    }
    estado.counters["ms peor vuelta al empezar"] = inicio.ms;
    estado.counters["ms peor vuelta al terminar"] = fin.ms;
    estado.counters["ms cpu peor vuelta al empezar"] = inicio.cpu;
    estado.counters["ms cpu peor vuelta al terminar"] = fin.cpu;
}
BENCHMARK(bordesDelTurno)
    ->ArgName("conversaciones")
    ->Arg(1)
    ->Arg(2000)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

// A long answer streamed in fragments of 10 characters into a visible main
// window, back to back or one every `ritmo` µs (a fast agent writes a few
// hundred characters a second). Each fragment counts with its event-loop
// turn: one over 50 ms is a gap the user sees as a frozen window.
void respuestaEnPantalla(benchmark::State& estado)
{
    Sala sala(true);
    const QStringList lineas = respuestas::grabacion(respuestaLarga(estado.range(0)), 10);
    const qint64 pausa = estado.range(1) * 1000;
    // Every line but the last, which ends the turn and is measured apart.
    const size_t cuantas = size_t(lineas.size()) - 1;
    std::vector<qint64> ns(cuantas);
    double primeros = 0, ultimos = 0, peor = 0, huecos = 0, fin = 0, cpuTurno = 0, nucleo = 0;

    for (auto _ : estado) {
        estado.PauseTiming();
        const QUuid sesion = empezarTurno(sala, estado);
        if (sesion.isNull())
            return;
        estado.ResumeTiming();

        QElapsedTimer reloj, ritmo;
        const double cpuAntes = cpu();
        ritmo.start();
        for (size_t i = 0; i < cuantas; ++i) {
            // The wait between fragments is no part of their cost.
            while (pausa > 0 && ritmo.nsecsElapsed() < qint64(i) * pausa)
                QThread::usleep(20);
            reloj.start();
            sala.asistente->turno().lineaSesion(lineas[qsizetype(i)], sesion);
            QApplication::processEvents();
            ns[i] = reloj.nsecsElapsed();
        }
        const double segundos = double(ritmo.nsecsElapsed()) / 1e9;
        cpuTurno += cpu() - cpuAntes;
        nucleo += 100.0 * (cpu() - cpuAntes) / segundos;
        fin = std::max(fin, finDeTurno(sala, lineas.last(), sesion));

        estado.PauseTiming();
        if (sala.asistente->ejecutando())
            estado.SkipWithError("el turno no terminó");
        primeros += media(ns, 2, 1000);
        ultimos += media(ns, cuantas - 1001, 1000);
        peor = std::max(peor, double(*std::max_element(ns.begin(), ns.end())) / 1e6);
        huecos += double(std::count_if(ns.begin(), ns.end(), [](qint64 t) { return t > 50'000'000; }));
        sala.recortar();
        estado.ResumeTiming();
    }
    contar(estado, primeros, ultimos, peor);
    estado.counters["huecos >50ms"] = huecos / double(estado.iterations());
    estado.counters["ms fin del turno"] = fin;
    estado.counters["s cpu"] = cpuTurno / double(estado.iterations());
    estado.counters["% de un nucleo"] = nucleo / double(estado.iterations());
}
// respuesta 0: the markdown report, 1: a line of "[", 2: a line of "[a](",
// 3: a code block, 4: a report half as long.
BENCHMARK(respuestaEnPantalla)
    ->ArgNames({"respuesta", "ritmo"})
    ->ArgsProduct({{0, 1, 2, 3, 4}, {0, 1000}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2);

}

// With ZUVI_BENCH_TRAZA=<ms>, every event delivered from the loop itself
// that takes longer is written to stderr with its receiver: what fills the
// long turns.
class AplicacionTrazada : public QApplication {
public:
    using QApplication::QApplication;

    bool notify(QObject* receptor, QEvent* evento) override
    {
        if (umbral_ < 0 || profundidad_ > 0)
            return QApplication::notify(receptor, evento);
        const QString quien = QStringLiteral("%1 '%2' evento %3")
                                  .arg(QString::fromLatin1(receptor->metaObject()->className()), receptor->objectName())
                                  .arg(int(evento->type()));
        QElapsedTimer reloj;
        reloj.start();
        ++profundidad_;
        const bool hecho = QApplication::notify(receptor, evento);
        --profundidad_;
        const double ms = double(reloj.nsecsElapsed()) / 1e6;
        if (ms > umbral_)
            fprintf(stderr, "traza %.1f ms %s\n", ms, qPrintable(quien));
        return hecho;
    }

private:
    double umbral_ = qEnvironmentVariableIsSet("ZUVI_BENCH_TRAZA") ? qEnvironmentVariable("ZUVI_BENCH_TRAZA").toDouble()
                                                                   : -1;
    int profundidad_ = 0;
};

int main(int argc, char** argv)
{
    // "xcb" under xvfb-run draws on a real X server.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    AplicacionTrazada app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
