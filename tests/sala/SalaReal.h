#pragma once

#include "comun/AgenteFalso.h"
#include "comun/GrabadorMonitor.h"
#include "comun/HogarTemporal.h"
#include "comun/MusicaPrueba.h"
#include "comun/ServidorPulsePropio.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QThread>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <signal.h>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

// The programs a room needs on this machine.
inline bool herramientasSala()
{
    for (const char* p : {"pulseaudio", "parec", "espeak-ng", "sox", "dbus-daemon"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(p)).isEmpty())
            return false;
    return true;
}

// Speech made by espeak-ng, as 48 kHz mono float for the pipe microphone;
// `voz`, espeak-ng's options for the voice.
inline std::vector<float> hablaEspeak(const QString& texto, const QString& carpeta,
                                      const QStringList& voz = {QStringLiteral("-v"), QStringLiteral("es")})
{
    const QString wav = carpeta + QStringLiteral("/habla.wav"), crudo = carpeta + QStringLiteral("/habla.raw");
    QProcess p;
    p.start(QStringLiteral("espeak-ng"), voz + QStringList{QStringLiteral("-w"), wav, texto});
    p.waitForFinished(60000);
    p.start(QStringLiteral("sox"),
            {wav, QStringLiteral("-r"), QStringLiteral("48000"), QStringLiteral("-c"), QStringLiteral("1"),
             QStringLiteral("-e"), QStringLiteral("floating-point"), QStringLiteral("-b"), QStringLiteral("32"),
             QStringLiteral("-t"), QStringLiteral("raw"), crudo, QStringLiteral("norm"), QStringLiteral("-6")});
    p.waitForFinished(60000);
    QFile f(crudo);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray d = f.readAll();
    const auto* m = reinterpret_cast<const float*>(d.constData());
    return std::vector<float>(m, m + d.size() / qsizetype(sizeof(float)));
}

// The pipe microphone: what the test says, over music when there is some,
// silence between. The file `senal` exists while the person's voice is
// being fed: the scripted recognizer tells it from the room's that way.
class MicrofonoTuberia {
public:
    MicrofonoTuberia(const QString& ruta, const QString& senal)
        : senal_(senal), alimentador_(ruta, [this](std::vector<float>& t) { llenar(t); })
    {
    }

    void decir(const std::vector<float>& muestras)
    {
        std::lock_guard g(mutex_);
        cola_.insert(cola_.end(), muestras.begin(), muestras.end());
    }
    bool callado()
    {
        std::lock_guard g(mutex_);
        return cola_.empty();
    }
    // Plays under everything from now on, over and over.
    void fondo(std::vector<float> muestras)
    {
        std::lock_guard g(mutex_);
        fondo_ = std::move(muestras);
        posicion_ = 0;
    }

private:
    void llenar(std::vector<float>& trozo)
    {
        std::lock_guard g(mutex_);
        const bool habla = !cola_.empty();
        if (habla != hablando_) {
            hablando_ = habla;
            QFile f(senal_);
            habla ? void(f.open(QIODevice::WriteOnly)) : void(f.remove());
        }
        for (float& m : trozo) {
            m = 0;
            if (!cola_.empty()) {
                m = cola_.front();
                cola_.pop_front();
            }
            if (!fondo_.empty()) {
                m += fondo_[posicion_];
                posicion_ = (posicion_ + 1) % fondo_.size();
            }
        }
    }

    std::mutex mutex_;
    std::deque<float> cola_;
    std::vector<float> fondo_;
    size_t posicion_ = 0;
    const QString senal_;
    bool hablando_ = false;
    AlimentadorTuberia alimentador_; // last: its thread ends before the rest goes
};

// The real zuviia in its room, in a fresh home with setup complete: a sound
// server, a session bus and a fake agent of the test's own, and the
// scripted recognizer hearing `guion` in order.
class SalaReal {
public:
    // With `ecoDb`, the speaker reaches the microphone at that gain, as a
    // laptop's speakers or an unplugged headset's do.
    explicit SalaReal(const QStringList& guion, const QStringList& ajustes = {}, std::optional<double> ecoDb = {})
        : ecoDb_(ecoDb)
    {
        for (const char* d : {".config", ".local/state", "runtime"})
            QDir().mkpath(hogar_.en(QString::fromLatin1(d)));
        QFile::setPermissions(hogar_.en("runtime"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        const QString modelo = hogar_.en(".local/share/ZuviIA/reconocimiento/vosk-model-small-es-0.42");
        for (const char* parte : {"am/final.mdl", "conf/model.conf"}) {
            const QString ruta = modelo + QLatin1Char('/') + QLatin1String(parte);
            QDir().mkpath(QFileInfo(ruta).path());
            QFile f(ruta);
            f.open(QIODevice::WriteOnly);
        }
        escribir(hogar_.en("guion.txt"), guion.join(QLatin1Char('\n')).toUtf8());
        escribir(hogar_.en(".config/cl.norp.ZuviIA.conf"),
                 ("[General]\nconfiguracionCompleta=true\nnivel=editar\n" + ajustes.join(QLatin1Char('\n')) + "\n")
                     .toUtf8());
    }

    ~SalaReal() { terminar(); }

    // The local voice service installed, on Debian's Python (which has
    // numpy) without its speech models: it speaks with espeak-ng and takes
    // voice prints with its MFCC code, as a computer without the natural
    // voice's packages does. Before arrancar().
    void instalarServicioVoz()
    {
        const QString voz = hogar_.en(".local/share/ZuviIA/voz");
        QDir().mkpath(voz + QStringLiteral("/.venv/bin"));
        escribir(voz + QStringLiteral("/.venv/bin/python"), "#!/bin/sh\nexec /usr/bin/python3 \"$@\"\n");
        QFile::setPermissions(voz + QStringLiteral("/.venv/bin/python"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        escribir(voz + QStringLiteral("/.instalacion-completa"), {});
    }

    // How zuviia is started: which build, its options, and the Qt
    // platform it draws on.
    QString ejecutable = QStringLiteral(ZUVI_EJECUTABLE);
    QStringList opciones{QStringLiteral("--modo-proyectos")};
    QString plataforma = QStringLiteral("offscreen");
    // With an echo, whether it reaches the microphone from the start; when
    // not, encenderEco() lets it in later, as headphones unplugged or
    // speakers turned up in the middle of a session.
    bool ecoDesdeElInicio = true;

    // Starts everything; false with the reason in `fallo`.
    bool arrancar()
    {
        if (!servidor_.arrancar()) {
            fallo = "PulseAudio no arrancó";
            return false;
        }
        servidor_.usarEnEsteProceso();
        if (ecoDb_ && !unirEco()) {
            fallo = "no se pudo llevar el altavoz al micrófono";
            return false;
        }
        microfono_ = std::make_unique<MicrofonoTuberia>(servidor_.tuberia(), hogar_.en("guion.txt.persona"));
        altavoz_ = std::make_unique<GrabadorMonitor>();
        bus_.setProgram(QStringLiteral("dbus-daemon"));
        bus_.setArguments(
            {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        bus_.start();
        if (!bus_.waitForReadyRead(20000)) {
            fallo = "dbus-daemon no arrancó";
            return false;
        }
        const QString direccionBus = QString::fromUtf8(bus_.readLine().trimmed());

        auto e = QProcessEnvironment::systemEnvironment();
        e.insert("HOME", hogar_.ruta());
        e.insert("XDG_CONFIG_HOME", hogar_.en(".config"));
        e.insert("XDG_DATA_HOME", hogar_.en(".local/share"));
        e.insert("XDG_STATE_HOME", hogar_.en(".local/state"));
        e.insert("XDG_CACHE_HOME", hogar_.en(".cache"));
        e.insert("XDG_RUNTIME_DIR", hogar_.en("runtime"));
        e.insert("QT_QPA_PLATFORM", plataforma);
        e.insert("DBUS_SESSION_BUS_ADDRESS", direccionBus);
        e.insert("PULSE_SERVER", servidor_.direccion());
        e.insert("ZUVI_LIBVOSK", QStringLiteral(ZUVI_VOSK_GUIONADO));
        e.insert("ZUVI_GUION_RECONOCEDOR", hogar_.en("guion.txt"));
        if (ecoDb_)
            e.insert("ZUVI_GUION_ECO", hogar_.en(".local/state/ZuviIA/zuvi.log"));
        app_.setProcessEnvironment(e);
        app_.setProcessChannelMode(QProcess::MergedChannels);
        app_.setStandardOutputFile(hogar_.en("salida.txt"));
        app_.start(ejecutable, opciones);
        if (!app_.waitForStarted(30000)) {
            fallo = "zuviia no arrancó";
            return false;
        }
        return true;
    }

    void terminar()
    {
        if (app_.state() != QProcess::NotRunning) {
            ::kill(pid_t(app_.processId()), SIGTERM);
            if (!app_.waitForFinished(30000)) {
                app_.kill();
                app_.waitForFinished(10000);
            }
        }
        if (bus_.state() != QProcess::NotRunning) {
            bus_.kill();
            bus_.waitForFinished(10000);
        }
    }

    // The person says `texto` into the microphone, `volumen` times as loud
    // as a voice close to it, in the espeak-ng voice `voz` when given.
    void decir(const QString& texto, float volumen = 1, const QStringList& voz = {})
    {
        std::vector<float> habla = voz.isEmpty() ? hablaEspeak(texto, hogar_.ruta())
                                                 : hablaEspeak(texto, hogar_.ruta(), voz);
        for (float& m : habla)
            m *= volumen;
        microfono_->decir(habla);
    }
    // `texto` said over and over under everything from now on, as a voice
    // the room hears but no one addresses to it.
    void hablarSinFin(const QString& texto) { microfono_->fondo(hablaEspeak(texto, hogar_.ruta())); }
    // Music at `volumen` times the classifier's own test music, from now on.
    void ponerMusica(float volumen)
    {
        std::vector<float> m = acordesConBateria(7.2);
        for (float& x : m)
            x *= volumen;
        microfono_->fondo(std::move(m));
    }
    bool callado() { return microfono_->callado(); }
    // The speaker starts reaching the microphone, at the gain given.
    bool encenderEco()
    {
        return !ecoEntrada_.isEmpty()
               && pactl({QStringLiteral("set-sink-input-mute"), ecoEntrada_, QStringLiteral("0")}).has_value();
    }

    QString registro() const
    {
        QFile f(hogar_.en(".local/state/ZuviIA/zuvi.log"));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    // Lines of the log from `desde` (a position in registro()) on that hold `texto`.
    int veces(const QString& texto, qsizetype desde = 0) const { return int(registro().mid(desde).count(texto)); }
    qsizetype fin() const { return registro().size(); }
    // Utterances the room has closed: routed, or dropped as music or as its own echo.
    int frasesCerradas() const
    {
        const QString r = registro();
        return int(r.count(QStringLiteral("Frase reconocida"))
                   + r.count(QStringLiteral("Música de fondo: frase ignorada"))
                   + r.count(QStringLiteral("Eco propio descartado")));
    }

    // Waits, within `ms`, until the log holds `texto` after `desde`.
    bool esperarRegistro(const QString& texto, qsizetype desde = 0, int ms = 90000)
    {
        return esperar([&] { return veces(texto, desde) > 0; }, ms);
    }

    // Waits until the room has spoken after this call (when `hablar`) and
    // then kept quiet for `silencio` seconds of recording: it has said its piece.
    bool esperarQueHableYCalle(double silencio = 1.2, bool hablar = true, int ms = 90000)
    {
        const size_t desde = altavoz_->niveles().size();
        return esperar(
            [&] {
                const auto n = altavoz_->niveles();
                size_t ultimaVoz = 0;
                bool hablo = !hablar;
                ultimaVoz = desde;
                for (size_t i = desde; i < n.size(); ++i) {
                    if (n[i] > 0.01f) {
                        hablo = true;
                        ultimaVoz = i;
                    }
                }
                return hablo && double(n.size() - ultimaVoz) * 0.02 >= silencio;
            },
            ms);
    }
    // Seconds of sound heard from the speaker since `desde` (a count of its
    // 20 ms windows, from ventanas()).
    double segundosOidos(size_t desde)
    {
        const auto n = altavoz_->niveles();
        double s = 0;
        for (size_t i = desde; i < n.size(); ++i)
            s += n[i] > 0.01f ? 0.02 : 0;
        return s;
    }
    size_t ventanas() { return altavoz_->niveles().size(); }

    QString almacen() const
    {
        QFile f(hogar_.en(".local/share/ZuviIA/conversaciones.json"));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    // Of `textos`, the one each agent process was started with, in the
    // order the processes started: each text once when each went once.
    QStringList arranquesAgente(const QStringList& textos) const
    {
        QStringList l;
        for (const QJsonObject& r : agente_.eventos(QStringLiteral("inicio"))) {
            const QString argv = r.value("argv").toVariant().toStringList().join(QLatin1Char(' '));
            for (const QString& t : textos)
                if (argv.contains(t))
                    l << t;
        }
        return l;
    }

    // Lines the agent read on its standard input, every process.
    QStringList entradasAgente() const
    {
        QStringList l;
        for (const QJsonObject& r : agente_.eventos(QStringLiteral("entrada")))
            l << r.value("linea").toString();
        return l;
    }
    AgenteFalso& agente() { return agente_; }
    QSettings ajustes() const { return QSettings(hogar_.en(".config/cl.norp.ZuviIA.conf"), QSettings::IniFormat); }
    bool vivo() const { return app_.state() == QProcess::Running; }
    qint64 pid() const { return app_.processId(); }
    QString carpeta() const { return hogar_.ruta(); }

    // The last part of the log and the agent's record, on standard error for
    // a failure: too long for the failure's own message.
    void mostrarRegistro() const
    {
        QFile a(hogar_.en("agente-registro.jsonl"));
        const QByteArray agente = a.open(QIODevice::ReadOnly) ? a.readAll().right(1500) : QByteArray();
        QStringList lineas = registro().split(QLatin1Char('\n'));
        // The microphone's periodic readings say little and crowd the rest out.
        lineas.removeIf([](const QString& l) { return l.contains(QStringLiteral("Micrófono: ")); });
        const QByteArray todo = "--- zuvi.log ---\n" + lineas.join(QLatin1Char('\n')).right(6000).toUtf8()
                                + "\n--- agente ---\n" + agente;
        std::fprintf(stderr, "%s\n", todo.constData());
    }

    QByteArray fallo;

    static bool esperar(const std::function<bool()>& hecho, int ms)
    {
        QDeadlineTimer plazo(ms);
        while (!hecho()) {
            if (plazo.hasExpired())
                return false;
            QTest::qWait(100);
        }
        return true;
    }

private:
    // Its output, or nothing when it failed.
    static std::optional<QString> pactl(const QStringList& argumentos)
    {
        QProcess p;
        p.start(QStringLiteral("pactl"), argumentos);
        if (!p.waitForFinished(20000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
            return std::nullopt;
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    }

    // The room's microphone becomes a mix of the pipe microphone and the
    // speaker's monitor at the echo's gain, on the test's own server.
    bool unirEco()
    {
        const auto cargar = [](const QString& argumentos) {
            return pactl(QStringList{QStringLiteral("load-module")} + argumentos.split(QLatin1Char(' '))).has_value();
        };
        // Both loopbacks stay put when the default source changes, or they
        // would hear their own mix.
        const auto llevar = [&](const char* fuente) {
            return cargar(QStringLiteral("module-loopback source=%1 sink=zuvi_mezcla latency_msec=20 "
                                         "source_dont_move=true sink_dont_move=true")
                              .arg(QLatin1String(fuente)));
        };
        if (!cargar(QStringLiteral("module-null-sink sink_name=zuvi_mezcla format=float32le rate=48000 channels=1"))
            || !llevar("zuvi_altavoz.monitor"))
            return false;
        // The echo's loopback is the only stream so far.
        ecoEntrada_ = pactl({QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sink-inputs")})
                          .value_or(QString())
                          .section(QLatin1Char('\t'), 0, 0);
        return !ecoEntrada_.isEmpty()
               && pactl({QStringLiteral("set-sink-input-volume"), ecoEntrada_,
                         QString::number(*ecoDb_) + QStringLiteral("dB")})
               && (ecoDesdeElInicio
                   || pactl({QStringLiteral("set-sink-input-mute"), ecoEntrada_, QStringLiteral("1")}).has_value())
               && llevar("zuvi_microfono")
               && cargar(QStringLiteral("module-remap-source master=zuvi_mezcla.monitor source_name=zuvi_sala"))
               && pactl({QStringLiteral("set-default-source"), QStringLiteral("zuvi_sala")});
    }

    static void escribir(const QString& ruta, const QByteArray& datos)
    {
        QFile f(ruta);
        if (f.open(QIODevice::WriteOnly))
            f.write(datos);
    }

    std::optional<double> ecoDb_;
    QString ecoEntrada_; // the echo loopback's stream on the server
    HogarTemporal hogar_;
    AgenteFalso agente_{hogar_};
    ServidorPulsePropio servidor_;
    std::unique_ptr<MicrofonoTuberia> microfono_;
    std::unique_ptr<GrabadorMonitor> altavoz_;
    QProcess bus_;
    QProcess app_;
};

// One utterance of the person: said once the log holds `tras` (after the
// previous utterance), or once the room has spoken and fallen quiet when
// `tras` is empty. `oido` is what the recognizer makes of it.
struct Frase {
    QString dicho;
    QString oido;
    QString tras;
    float volumen = 1;
    float musica = 0;         // the level of music playing from this utterance on
    int segundosCallados = 0; // the room stays quiet this long before it is said
};

// The greeting asks how the room works today; a name follows "individual".
inline const QList<Frase> individual{
    {QStringLiteral("individual"), QStringLiteral("individual"), {}},
    {QStringLiteral("me llamo Ana"), QStringLiteral("me llamo ana"), {}},
};

// A failed check prints the room's log and the agent's record; a check that
// holds gathers nothing.
#define VERIFICAR(condicion, mensaje)                                                                                  \
    do {                                                                                                               \
        if (!(condicion)) {                                                                                            \
            sala.mostrarRegistro();                                                                                    \
            QFAIL(QByteArray(mensaje).constData());                                                                    \
        }                                                                                                              \
    } while (false)

// A scenario of the room: what the person says, then what the agent, the
// log, the store and the settings come to hold.
struct Escenario {
    QList<Frase> frases = {};
    QStringList ajustes = {};
    QByteArray agente = {};    // the agent's scenario, or its default answer
    QStringList alAgente = {}; // what reaches the agent's standard input
    QStringList turnos = {};   // requests each starting one agent process, in this order
    QStringList nuncaAlAgente = {};
    QStringList enRegistro = {};   // lines the log comes to hold, in any order
    QStringList trasLaUltima = {}; // lines the log comes to hold after the last utterance
    QStringList nuncaEnRegistro = {};
    QStringList enConversacion = {}; // texts the stored conversations come to hold
    QStringList ajustesAlFinal = {}; // "clave=valor"
    bool seOye = false;              // the room's voice heard after the last utterance
};

Q_DECLARE_METATYPE(Escenario)

// Runs `e` in a room of its own; a failed check fails the running test.
inline void recorrer(const Escenario& e)
{
    QStringList guion;
    for (const Frase& f : e.frases)
        guion << f.oido;
    SalaReal sala(guion, e.ajustes);
    if (!e.agente.isEmpty())
        sala.agente().escenario(e.agente.constData());
    VERIFICAR(sala.arrancar(), sala.fallo);
    VERIFICAR(sala.esperarRegistro(QStringLiteral("Voz: dice «Bienvenidos")), "no saludó");

    size_t antes = 0;
    qsizetype ultima = 0;
    for (const Frase& f : e.frases) {
        if (f.tras.isEmpty())
            VERIFICAR(sala.esperarQueHableYCalle(), "antes de «" + f.dicho.toUtf8() + "»");
        else
            VERIFICAR(sala.esperarRegistro(f.tras), "antes de «" + f.dicho.toUtf8() + "»");
        if (f.musica > 0) {
            sala.ponerMusica(f.musica);
            VERIFICAR(sala.esperarRegistro(QStringLiteral("Música de fondo: empezó"), sala.fin()), "sin música");
        }
        if (f.segundosCallados > 0)
            QThread::sleep(static_cast<unsigned long>(f.segundosCallados));
        const int oidas = sala.frasesCerradas();
        antes = sala.ventanas();
        ultima = sala.fin();
        sala.decir(f.dicho, f.volumen);
        VERIFICAR(SalaReal::esperar([&] { return sala.frasesCerradas() > oidas; }, 90000),
                  "«" + f.dicho.toUtf8() + "» no se oyó");
    }
    for (const QString& linea : e.alAgente)
        VERIFICAR(SalaReal::esperar([&] { return sala.entradasAgente().join('\n').contains(linea); }, 90000),
                  "al agente no llegó «" + linea.toUtf8() + "»");
    if (!e.turnos.isEmpty())
        VERIFICAR(SalaReal::esperar([&] { return sala.arranquesAgente(e.turnos) == e.turnos; }, 90000),
                  "el agente recibió " + sala.arranquesAgente(e.turnos).join(" | ").toUtf8());
    for (const QString& linea : e.enRegistro)
        VERIFICAR(sala.esperarRegistro(linea), "falta «" + linea.toUtf8() + "»");
    for (const QString& linea : e.trasLaUltima)
        VERIFICAR(sala.esperarRegistro(linea, ultima), "tras la última frase falta «" + linea.toUtf8() + "»");
    for (const QString& t : e.enConversacion)
        VERIFICAR(SalaReal::esperar([&] { return sala.almacen().contains(t); }, 90000),
                  "la conversación no tiene «" + t.toUtf8() + "»");
    // The room has had its say about the last utterance.
    VERIFICAR(sala.esperarQueHableYCalle(2.0, e.seOye), "la sala no calló");
    if (e.seOye)
        VERIFICAR(sala.segundosOidos(antes) > 0.2, QByteArray::number(sala.segundosOidos(antes)) + " s oídos");
    const QString dado = sala.entradasAgente().join('\n');
    for (const QString& t : e.nuncaAlAgente)
        VERIFICAR(!dado.contains(t, Qt::CaseInsensitive), "al agente llegó «" + t.toUtf8() + "»");
    if (!e.turnos.isEmpty())
        VERIFICAR(sala.arranquesAgente(e.turnos) == e.turnos,
                  "el agente recibió " + sala.arranquesAgente(e.turnos).join(" | ").toUtf8());
    for (const QString& t : e.nuncaEnRegistro)
        VERIFICAR(sala.veces(t) == 0, "el registro tiene «" + t.toUtf8() + "»");
    VERIFICAR(sala.vivo(), "zuviia terminó antes de tiempo");
    sala.terminar();
    const QSettings ajustes = sala.ajustes();
    for (const QString& par : e.ajustesAlFinal)
        QCOMPARE(ajustes.value(par.section('=', 0, 0)).toString(), par.section('=', 1));
}
