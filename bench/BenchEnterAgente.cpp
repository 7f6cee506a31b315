// Enter in the main window's text field to the line on the agent's standard
// input, with an empty store, 2,000 conversations of 50 messages and 20,000
// of 20; and the bytes the turn writes to conversaciones.json. Each run is a
// fresh process of this program running the whole application over a private
// home (offscreen, or on the X display when DISPLAY is set), with
// tools/agente_falso as ~/.local/bin/claude: it stamps every line it reads
// with the monotonic clock. With a store, the window opens the newest
// conversation and its session starts ahead of Enter; with none, Enter
// starts it ("agente iniciado ms" tells which). Where libXtst is found, the
// same through the real zuviia's window on the X display: run under
// tools/servicios-prueba.sh xvfb-run -a -s "-screen 0 1280x1024x24".
#include "AlmacenPrueba.h"
#include "comun/BusPropio.h"
#include "EntornoHogar.h"
#ifdef ZUVI_XTEST
#include "TecladoX.h"
#endif
#include "app/ZuviIAApp.h"
#include "plataforma/Carpetas.h"

#include <QApplication>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QProcess>
#include <QThread>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <tuple>
#include <utility>
#include <sys/inotify.h>
#include <unistd.h>

namespace {

const QString instruccion = QStringLiteral("Revisa las pruebas del módulo de audio");
const char* const marcaHijo = "ZUVI_BENCH_VENTANA";

double ahora() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

// A private home for the application: setup complete, the agent allowed to
// edit (full control is refused to root), the fake agent as claude.
struct HogarEnter {
    QTemporaryDir dir;
    BusPropio bus; // the intents' name away from any other run's
    QByteArray almacen;

    HogarEnter(int cuantas, int mensajes)
    {
        for (const char* d : {"datos/ZuviIA", "config", "runtime", ".local/bin"})
            QDir().mkpath(en(QString::fromLatin1(d)));
        QFile::setPermissions(en("runtime"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QFile::link(QStringLiteral(ZUVI_AGENTE_FALSO), en(".local/bin/claude"));
        // A turn refuses a conversation whose folder is gone.
        QList<Conversacion> lista = conversaciones(cuantas, mensajes);
        for (qsizetype i = 0; i < lista.size(); ++i) {
            const QString carpeta = en(QStringLiteral("Proyectos/%1").arg(i % 60));
            QDir().mkpath(carpeta);
            lista[i].carpeta = carpeta;
        }
        if (cuantas > 0)
            almacen = Codificacion::codificar(lista);
        escribir("config/cl.norp.ZuviIA.conf", "[General]\nconfiguracionCompleta=true\nnivel=editar\n");
    }

    QString en(const QString& r) const { return dir.path() + QLatin1Char('/') + r; }
    QString en(const char* r) const { return en(QString::fromLatin1(r)); }
    QString registroAgente() const { return en("agente.jsonl"); }

    void escribir(const char* ruta, const QByteArray& datos) const
    {
        QFile f(en(ruta));
        if (!f.open(QIODevice::WriteOnly) || f.write(datos) != datos.size())
            std::abort();
    }

    // Before each run: the same store, no agent records, no log.
    void preparar() const
    {
        QFile::remove(en("datos/ZuviIA/conversaciones.json"));
        if (!almacen.isEmpty())
            escribir("datos/ZuviIA/conversaciones.json", almacen);
        QFile::remove(registroAgente());
        QFile::remove(en("estado/ZuviIA/zuvi.log"));
    }

    QProcessEnvironment entorno() const
    {
        auto e = bus.en(entornoHogar(dir.path()));
        e.insert("ZUVI_FALSO_REGISTRO", registroAgente());
        e.insert(QString::fromLatin1(marcaHijo), "1");
        return e;
    }

    // The monotonic times at which the instruction's line was read and the
    // process that read it started; none before the line is in.
    std::optional<std::pair<double, double>> lineaLeida(const QString& texto = instruccion) const
    {
        QFile f(registroAgente());
        if (!f.open(QIODevice::ReadOnly))
            return std::nullopt;
        QHash<int, double> inicios;
        for (const QByteArray& linea : f.readAll().split('\n')) {
            const QJsonObject r = QJsonDocument::fromJson(linea).object();
            const QString evento = r.value("evento").toString();
            const int proceso = r.value("proceso").toInt();
            if (evento == QLatin1String("inicio"))
                inicios.insert(proceso, r.value("t").toDouble());
            else if (evento == QLatin1String("entrada") && r.value("linea").toString().contains(texto))
                return std::pair(r.value("t").toDouble(), inicios.value(proceso));
        }
        return std::nullopt;
    }
};

// Whole-file writes of the store seen on `fd` since the last call, and
// their bytes (the file's size when the write is seen).
struct Escrituras {
    int veces = 0;
    qint64 bytes = 0;
};

void leerEscrituras(int fd, const QString& archivo, Escrituras& e)
{
    alignas(inotify_event) char buf[4096];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0) {
        for (char* p = buf; p < buf + n;) {
            const auto* ev = reinterpret_cast<const inotify_event*>(p);
            if (ev->len > 0 && QByteArray(ev->name) == "conversaciones.json") {
                ++e.veces;
                e.bytes += QFileInfo(archivo).size();
            }
            p += sizeof(inotify_event) + ev->len;
        }
    }
}

void enterHastaAgente(benchmark::State& estado)
{
    const HogarEnter hogar(int(estado.range(0)), int(estado.range(1)));
    const QString archivo = hogar.en("datos/ZuviIA/conversaciones.json");
    double inicio = 0;
    Escrituras total;
    for (auto _ : estado) {
        hogar.preparar();
        const int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        inotify_add_watch(fd, hogar.en("datos/ZuviIA").toLocal8Bit().constData(), IN_CLOSE_WRITE | IN_MOVED_TO);
        QProcess proceso;
        proceso.setProcessEnvironment(hogar.entorno());
        proceso.setProgram(QCoreApplication::applicationFilePath());
        proceso.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        proceso.start();
        // The child says when the window is ready, a while before Enter
        // (writes until then are not the turn's), and the monotonic time of Enter.
        std::optional<double> enter;
        Escrituras turno;
        const double limite = ahora() + 120;
        while (!enter && ahora() < limite && proceso.state() != QProcess::NotRunning) {
            proceso.waitForReadyRead(100);
            while (proceso.canReadLine()) {
                const QByteArray linea = proceso.readLine().trimmed();
                if (linea == "listo") {
                    Escrituras antes;
                    leerEscrituras(fd, archivo, antes);
                } else if (linea.startsWith("enter ")) {
                    enter = linea.mid(6).toDouble();
                }
            }
        }
        std::optional<double> entrada;
        double arrancado = 0;
        while (enter && !entrada && ahora() < limite) {
            if (const auto leida = hogar.lineaLeida())
                std::tie(entrada, arrancado) = *leida;
            QThread::usleep(500);
        }
        // The turn's end write comes once the agent's answer is in; a
        // whole store of 20,000 takes a while to write.
        while (entrada && ahora() < *enter + 8) {
            leerEscrituras(fd, archivo, turno);
            QThread::msleep(5);
        }
        leerEscrituras(fd, archivo, turno);
        ::close(fd);
        proceso.terminate();
        if (!proceso.waitForFinished(10000)) {
            proceso.kill();
            proceso.waitForFinished();
        }
        if (!entrada) {
            QFile log(hogar.en("estado/ZuviIA/zuvi.log")), agente(hogar.registroAgente());
            if (log.open(QIODevice::ReadOnly))
                std::fprintf(stderr, "%s\n", log.readAll().right(3000).constData());
            if (agente.open(QIODevice::ReadOnly))
                std::fprintf(stderr, "%s\n", agente.readAll().right(3000).constData());
            std::fprintf(stderr, "enter: %s\n", enter ? "pulsado" : "no");
            estado.SkipWithError("la línea no llegó al agente");
            return;
        }
        estado.SetIterationTime(*entrada - *enter);
        inicio += arrancado - *enter;
        total.veces += turno.veces;
        total.bytes += turno.bytes;
    }
    const double vueltas = double(estado.iterations());
    estado.counters["agente iniciado ms"] = 1000 * inicio / vueltas;
    estado.counters["escrituras/turno"] = total.veces / vueltas;
    estado.counters["bytes escritos/turno"] = double(total.bytes) / vueltas;
}
BENCHMARK(enterHastaAgente)
    ->ArgNames({"conversaciones", "mensajes"})
    ->Args({0, 0})
    ->Args({2000, 50})
    ->Args({20000, 20})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(3);

#ifdef ZUVI_XTEST
// The real executable on the X display (run under xvfb-run): the time from
// its start until the conversations are listed, its anonymous memory after
// 10 s at rest, then a click in the text field, a typed line and Enter
// pressed through XTest, to the line on the fake agent's standard input.

// Typed key by key: plain ASCII, since the server's keymap may lack the rest.
const QString instruccionTecleada = QStringLiteral("revisa las pruebas del modulo de audio");

qint64 anonimaKb(qint64 pid)
{
    QFile smaps(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
    if (!smaps.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& linea : smaps.readAll().split('\n')) {
        const QList<QByteArray> campos = linea.simplified().split(' ');
        if (campos.value(0) == "Anonymous:")
            return campos.value(1).toLongLong();
    }
    return 0;
}

void enterEnVentanaReal(benchmark::State& estado)
{
    TecladoX teclado;
    if (!teclado.disponible()) {
        estado.SkipWithError("hace falta una pantalla X con XTest (xvfb-run)");
        return;
    }
    const HogarEnter hogar(int(estado.range(0)), int(estado.range(1)));
    const QString archivo = hogar.en("datos/ZuviIA/conversaciones.json");
    const QString registro = hogar.en("estado/ZuviIA/zuvi.log");
    double lista = 0, memoria = 0, inicio = 0;
    Escrituras total;
    for (auto _ : estado) {
        hogar.preparar();
        QProcess proceso;
        auto entorno = hogar.entorno();
        entorno.remove(QString::fromLatin1(marcaHijo));
        entorno.insert("QT_QPA_PLATFORM", "xcb");
        proceso.setProcessEnvironment(entorno);
        proceso.setProgram(QStringLiteral(ZUVI_EJECUTABLE));
        proceso.setProcessChannelMode(QProcess::ForwardedChannels);
        const double arranque = ahora();
        proceso.start();
        std::optional<double> llena;
        while (!llena && ahora() < arranque + 60 && proceso.state() != QProcess::NotRunning) {
            QFile f(registro);
            if (f.open(QIODevice::ReadOnly) && f.readAll().contains("Conversaciones leídas"))
                llena = ahora() - arranque;
            else
                QThread::usleep(500);
        }
        std::optional<QRect> ventana;
        while (llena && !ventana && ahora() < arranque + 60)
            if (!(ventana = teclado.ventana(proceso.processId())))
                QThread::msleep(20);
        if (!ventana) {
            proceso.kill();
            proceso.waitForFinished();
            estado.SkipWithError("la ventana o la lista no apareció");
            return;
        }
        // At rest: the launch work (the session started ahead, tool
        // detection) is over well before.
        QThread::msleep(static_cast<unsigned long>(std::max(0, int(1000 * (arranque + 10 - ahora())))));
        const qint64 kb = anonimaKb(proceso.processId());

        // The text field sits at the bottom of the conversation, right of
        // the sidebar; a click there activates the window and focuses it.
        teclado.clic({ventana->x() + ventana->width() * 2 / 3, ventana->bottom() - 68});
        QThread::msleep(300);
        teclado.escribir(instruccionTecleada);
        QThread::msleep(500);

        const int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        inotify_add_watch(fd, hogar.en("datos/ZuviIA").toLocal8Bit().constData(), IN_CLOSE_WRITE | IN_MOVED_TO);
        const double enter = ahora();
        teclado.enter();
        std::optional<double> entrada;
        double arrancado = 0;
        while (!entrada && ahora() < enter + 20) {
            if (const auto leida = hogar.lineaLeida(instruccionTecleada))
                std::tie(entrada, arrancado) = *leida;
            else
                QThread::usleep(500);
        }
        Escrituras turno;
        while (entrada && ahora() < enter + 8) {
            leerEscrituras(fd, archivo, turno);
            QThread::msleep(5);
        }
        leerEscrituras(fd, archivo, turno);
        ::close(fd);
        proceso.terminate();
        if (!proceso.waitForFinished(10000)) {
            proceso.kill();
            proceso.waitForFinished();
        }
        if (!entrada) {
            QFile log(registro);
            if (log.open(QIODevice::ReadOnly))
                std::fprintf(stderr, "%s\n", log.readAll().right(3000).constData());
            estado.SkipWithError("la línea no llegó al agente");
            return;
        }
        estado.SetIterationTime(*entrada - enter);
        lista += *llena;
        memoria += double(kb);
        inicio += arrancado - enter;
        total.veces += turno.veces;
        total.bytes += turno.bytes;
    }
    const double vueltas = double(estado.iterations());
    estado.counters["lista llena ms"] = 1000 * lista / vueltas;
    estado.counters["anonima MB"] = memoria / 1024 / vueltas;
    estado.counters["agente iniciado ms"] = 1000 * inicio / vueltas;
    estado.counters["escrituras/turno"] = total.veces / vueltas;
    estado.counters["bytes escritos/turno"] = double(total.bytes) / vueltas;
}
BENCHMARK(enterEnVentanaReal)
    ->ArgNames({"conversaciones", "mensajes"})
    ->Args({0, 0})
    ->Args({2000, 50})
    ->Args({20000, 20})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(3);
#endif

// In the child: once the conversations are listed and the launch work has
// settled, the instruction goes in the text field and Enter is pressed.
void pulsarEnter()
{
    QPlainTextEdit* campo = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && !campo)
            campo = w->findChild<QPlainTextEdit*>(QStringLiteral("campoTexto"));
    QFile log(Carpetas::estadoApp() + QStringLiteral("/zuvi.log"));
    const bool listo = log.open(QIODevice::ReadOnly) && log.readAll().contains("Conversaciones leídas");
    if (!campo || !listo) {
        QTimer::singleShot(20, pulsarEnter);
        return;
    }
    std::printf("listo\n");
    std::fflush(stdout);
    QTimer::singleShot(3000, campo, [campo] {
        campo->activateWindow();
        campo->setFocus();
        campo->insertPlainText(instruccion);
        QCoreApplication::processEvents();
        QKeyEvent pulsada(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        QKeyEvent soltada(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        const double t = ahora();
        QCoreApplication::sendEvent(campo, &pulsada);
        QCoreApplication::sendEvent(campo, &soltada);
        std::printf("enter %.9f\n", t);
        std::fflush(stdout);
    });
}

}

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsSet(marcaHijo)) {
        int uno = 1;
        ZuviIAApp aplicacion(uno, argv);
        QTimer::singleShot(0, pulsarEnter);
        return aplicacion.ejecutar();
    }
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
