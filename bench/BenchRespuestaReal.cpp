// A long answer streamed into the real zuviia's window: a fresh process per
// run over a private home with 2,000 conversations, on the X display (run
// under tools/servicios-prueba.sh xvfb-run -a -s "-screen 0 1280x800x24"
// with a window manager), tools/agente_falso as claude writing the answer
// in fragments of 24 characters every 6 ms as Claude's stream-json does.
// The instruction is typed and Enter pressed through xdotool. Reports the
// whole process's CPU from Enter until it is quiet after the answer, and
// the event-loop turns over 50 ms (timed by the VueltasLargas shim
// preloaded into it). Cases: a 100 kB markdown report, and an answer with
// a 5,000-line code block.
//
//   bench_respuesta_real [--rondas N] [--perf DIR] [--capturas DIR] [--caso informe|codigo]
//                        ETIQUETA=/ruta/a/zuviia ...
// Rounds interleave the executables given; --perf records `perf record`
// of each run's turn into DIR; --capturas saves the screen once each turn is
// over.
#include "AlmacenPrueba.h"
#include "RespuestasLargas.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <csignal>
#include <unistd.h>

namespace {

double ahora() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

constexpr int trozo = 24;
constexpr int pausaMs = 6;

QString respuesta(const QString& caso)
{
    if (caso == QLatin1String("codigo")) {
        respuestas::Azar azar;
        return QStringLiteral("Aquí está el archivo completo:\n\n") + respuestas::codigo(azar, 5000);
    }
    return respuestas::markdown(100 * 1000);
}

QJsonArray pasos(const QString& texto)
{
    QJsonArray p{QJsonObject{{"sistema", "init"}}, QJsonObject{{"bloque", "text"}}};
    for (qsizetype i = 0; i < texto.size(); i += trozo)
        p.append(QJsonObject{{"delta", texto.mid(i, trozo)}, {"esperar", pausaMs}});
    p.append(QJsonObject{{"finBloque", true}});
    // Recorded as the last fragment's mark: the answer is all written.
    p.append(QJsonObject{{"comando", "true"}});
    p.append(QJsonObject{{"resultado", texto}});
    return p;
}

struct HogarRespuesta {
    QTemporaryDir dir;
    QByteArray almacen;

    HogarRespuesta(const QString& caso, const QString& agente)
    {
        for (const char* d : {"datos/ZuviIA", "config", "runtime", ".local/bin"})
            QDir().mkpath(en(d));
        QFile::setPermissions(en("runtime"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QFile::link(agente, en(".local/bin/claude"));
        QList<Conversacion> lista = conversaciones(2000, 20);
        for (qsizetype i = 0; i < lista.size(); ++i) {
            const QString carpeta = en(QStringLiteral("Proyectos/%1").arg(i % 60));
            QDir().mkpath(carpeta);
            lista[i].carpeta = carpeta;
        }
        almacen = Codificacion::codificar(lista);
        const QJsonObject escenario{{"turnos", QJsonArray{pasos(respuesta(caso))}}};
        escribir("escenario.json", QJsonDocument(escenario).toJson(QJsonDocument::Compact));
        escribir("config/cl.norp.ZuviIA.conf", "[General]\nconfiguracionCompleta=true\nnivel=editar\n");
    }

    QString en(const QString& r) const { return dir.path() + QLatin1Char('/') + r; }
    QString en(const char* r) const { return en(QString::fromLatin1(r)); }

    void escribir(const char* ruta, const QByteArray& datos) const
    {
        QFile f(en(ruta));
        if (!f.open(QIODevice::WriteOnly) || f.write(datos) != datos.size())
            std::abort();
    }

    void preparar() const
    {
        QDir(en("estado")).removeRecursively();
        QFile::remove(en("agente.jsonl"));
        QFile::remove(en("vueltas.txt"));
        QFile::remove(en(".agente-falso-sesiones.json"));
        escribir("datos/ZuviIA/conversaciones.json", almacen);
    }

    QProcessEnvironment entorno(const QString& shim) const
    {
        auto e = QProcessEnvironment::systemEnvironment();
        const QString raiz = dir.path();
        e.insert("HOME", raiz);
        e.insert("XDG_DATA_HOME", raiz + "/datos");
        e.insert("XDG_CONFIG_HOME", raiz + "/config");
        e.insert("XDG_STATE_HOME", raiz + "/estado");
        e.insert("XDG_RUNTIME_DIR", raiz + "/runtime");
        e.insert("QT_QPA_PLATFORM", "xcb");
        e.insert("ZUVI_FALSO_REGISTRO", en("agente.jsonl"));
        e.insert("ZUVI_FALSO_ESCENARIO", en("escenario.json"));
        e.insert("ZUVI_VUELTAS", en("vueltas.txt"));
        e.insert("LD_PRELOAD", shim);
        return e;
    }

    bool contiene(const char* ruta, const QByteArray& que) const
    {
        QFile f(en(ruta));
        return f.open(QIODevice::ReadOnly) && f.readAll().contains(que);
    }
};

QByteArray xdotool(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral("xdotool"), args);
    p.waitForFinished(10000);
    return p.readAllStandardOutput();
}

// utime + stime of the process, in seconds.
double cpu(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray s = f.readAll();
    const QList<QByteArray> c = s.mid(s.lastIndexOf(')') + 2).split(' ');
    return double(c.value(11).toLongLong() + c.value(12).toLongLong()) / double(sysconf(_SC_CLK_TCK));
}

// The main window: the largest visible one of the process.
std::optional<QList<int>> ventana(qint64 pid)
{
    int mejor = 0;
    std::optional<QList<int>> r;
    for (const QByteArray& id : xdotool({"search", "--onlyvisible", "--pid", QString::number(pid)}).split('\n')) {
        if (id.isEmpty())
            continue;
        int x = 0, y = 0, w = 0, h = 0;
        for (const QByteArray& l : xdotool({"getwindowgeometry", "--shell", QString::fromLatin1(id)}).split('\n')) {
            const QList<QByteArray> kv = l.split('=');
            if (kv.value(0) == "X")
                x = kv.value(1).toInt();
            else if (kv.value(0) == "Y")
                y = kv.value(1).toInt();
            else if (kv.value(0) == "WIDTH")
                w = kv.value(1).toInt();
            else if (kv.value(0) == "HEIGHT")
                h = kv.value(1).toInt();
        }
        if (w * h > mejor) {
            mejor = w * h;
            r = QList<int>{id.toInt(), x, y, w, h};
        }
    }
    return r;
}

struct Medida {
    double cpu = 0, pared = 0, peor = 0;
    int largas = 0;
    QStringList cuando; // each long turn: seconds after Enter, and its ms
};

void parar(QProcess& p)
{
    p.terminate();
    if (!p.waitForFinished(10000)) {
        p.kill();
        p.waitForFinished();
    }
}

std::optional<Medida> correr(const HogarRespuesta& hogar, const QString& exe, const QString& shim, const QString& perf,
                             const QString& captura)
{
    hogar.preparar();
    QProcess app;
    app.setProcessEnvironment(hogar.entorno(shim));
    app.setProgram(exe);
    app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    app.start();
    const double arranque = ahora();
    while (ahora() < arranque + 60 && !hogar.contiene("estado/ZuviIA/zuvi.log", "Conversaciones leídas"))
        QThread::msleep(20);
    std::optional<QList<int>> v;
    while (ahora() < arranque + 60 && !(v = ventana(app.processId())))
        QThread::msleep(50);
    if (!v) {
        parar(app);
        std::fprintf(stderr, "la ventana no apareció\n");
        return std::nullopt;
    }
    QThread::msleep(5000); // the launch work settles
    const QString id = QString::number(v->at(0));
    xdotool({"windowactivate", "--sync", id});
    xdotool({"mousemove", QString::number(v->at(1) + v->at(3) * 2 / 3), QString::number(v->at(2) + v->at(4) - 68),
             "click", "1"});
    QThread::msleep(300);
    xdotool({"type", "--delay", "20", "escribe el informe completo"});
    QThread::msleep(500);
    QProcess perfProceso;
    if (!perf.isEmpty()) {
        perfProceso.start(QStringLiteral("perf"), {"record", "--call-graph", "dwarf", "-F", "199", "-o", perf, "-p",
                                                   QString::number(app.processId())});
        perfProceso.waitForStarted();
        QThread::msleep(500);
    }
    const double cpu0 = cpu(app.processId());
    const double enter = ahora();
    xdotool({"key", "Return"});
    // The agent has written the whole answer, then the window catches up.
    while (ahora() < enter + 300 && !hogar.contiene("agente.jsonl", "\"comando\""))
        QThread::msleep(100);
    double antes = cpu(app.processId()), fin = ahora();
    while (ahora() < enter + 300) {
        QThread::msleep(500);
        const double c = cpu(app.processId());
        const bool quieto = c - antes < 0.02;
        antes = c;
        if (quieto)
            break;
        fin = ahora();
    }
    Medida m;
    m.cpu = antes - cpu0;
    m.pared = fin - enter;
    if (!perf.isEmpty()) {
        ::kill(pid_t(perfProceso.processId()), SIGINT);
        perfProceso.waitForFinished(60000);
    }
    if (!captura.isEmpty())
        QProcess::execute(QStringLiteral("import"), {"-window", "root", captura});
    parar(app);
    if (!hogar.contiene("agente.jsonl", "\"comando\"")) {
        std::fprintf(stderr, "el agente no terminó su respuesta\n");
        return std::nullopt;
    }
    QFile vueltas(hogar.en("vueltas.txt"));
    if (vueltas.open(QIODevice::ReadOnly))
        for (const QByteArray& l : vueltas.readAll().split('\n')) {
            const QList<QByteArray> c = l.split(' ');
            if (c.size() == 2 && c[0].toDouble() >= enter && c[0].toDouble() <= fin) {
                ++m.largas;
                m.peor = std::max(m.peor, c[1].toDouble());
                m.cuando << QStringLiteral("%1 s: %2 ms")
                                .arg(c[0].toDouble() - enter, 0, 'f', 1)
                                .arg(c[1].toDouble(), 0, 'f', 0);
            }
        }
    return m;
}

QString resumen(std::vector<double> v, const char* formato)
{
    std::sort(v.begin(), v.end());
    const auto f = [formato](double x) { return QString::asprintf(formato, x); };
    return QStringLiteral("%1 [%2–%3]").arg(f(v[v.size() / 2]), f(v.front()), f(v.back()));
}

}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    int rondas = 3;
    QString perfDir, capturas;
    QStringList casos{"informe", "codigo"};
    QList<std::pair<QString, QString>> programas;
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--rondas"))
            rondas = args.value(++i).toInt();
        else if (args[i] == QLatin1String("--perf"))
            perfDir = args.value(++i);
        else if (args[i] == QLatin1String("--capturas"))
            capturas = args.value(++i);
        else if (args[i] == QLatin1String("--caso"))
            casos = {args.value(++i)};
        else if (args[i].contains(QLatin1Char('=')))
            programas.append({args[i].section(QLatin1Char('='), 0, 0), args[i].section(QLatin1Char('='), 1)});
    }
    if (programas.isEmpty()) {
        std::fprintf(stderr, "uso: bench_respuesta_real [--rondas N] [--perf DIR] [--caso C] ETIQUETA=zuviia ...\n");
        return 2;
    }
    const QString shim = QStringLiteral(ZUVI_VUELTAS_LARGAS);
    for (const QString& caso : std::as_const(casos)) {
        const HogarRespuesta hogar(caso, QStringLiteral(ZUVI_AGENTE_FALSO));
        QHash<QString, QList<Medida>> medidas;
        for (int r = 0; r < rondas; ++r)
            for (const auto& [etiqueta, exe] : std::as_const(programas)) {
                const QString perf = perfDir.isEmpty()
                                         ? QString()
                                         : QStringLiteral("%1/%2-%3-%4.data").arg(perfDir, etiqueta, caso).arg(r);
                const QString captura = capturas.isEmpty()
                                            ? QString()
                                            : QStringLiteral("%1/%2-%3-%4.png").arg(capturas, etiqueta, caso).arg(r);
                const auto m = correr(hogar, exe, shim, perf, captura);
                if (!m)
                    return 1;
                std::printf(
                    "%s %s ronda %d: cpu %.2f s, %.1f s, %.1f %% de un núcleo, %d vueltas > 50 ms, la más larga "
                    "%.0f ms\n",
                    qPrintable(caso), qPrintable(etiqueta), r, m->cpu, m->pared, 100 * m->cpu / m->pared, m->largas,
                    m->peor);
                if (!m->cuando.isEmpty())
                    std::printf("  %s\n", qPrintable(m->cuando.join(QStringLiteral(", "))));
                std::fflush(stdout);
                medidas[etiqueta].append(*m);
            }
        for (const auto& [etiqueta, exe] : std::as_const(programas)) {
            std::vector<double> c, p, l, w;
            for (const Medida& m : std::as_const(medidas[etiqueta])) {
                c.push_back(m.cpu);
                p.push_back(100 * m.cpu / m.pared);
                l.push_back(m.largas);
                w.push_back(m.peor);
            }
            std::printf("%s %s: cpu s %s, %% %s, vueltas > 50 ms %s, la más larga ms %s\n", qPrintable(caso),
                        qPrintable(etiqueta), qPrintable(resumen(c, "%.2f")), qPrintable(resumen(p, "%.1f")),
                        qPrintable(resumen(l, "%.0f")), qPrintable(resumen(w, "%.0f")));
        }
    }
    return 0;
}
