#include "app/InstanciaUnica.h"
#include "app/Intents.h"
#include "assistant/TextosTurno.h"
#include "comun/AvanceReloj.h"
#include "comun/EjecutableZuvi.h"
#include "comun/HogarTemporal.h"
#include "comun/RelojFalso.h"
#include "core/Registro.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

using namespace std::chrono_literals;
using Estado = InstanciaUnica::Entrega::Estado;

namespace {

QByteArray intento(const QString& instruccion, const QString& agente)
{
    return Intents::codificar({Intents::Tipo::enviarInstruccion, instruccion, agente});
}

// A frozen instance's stand-in: this test program, started with
// ZUVI_PRUEBA_INSTANCIA set to a socket path, listens there and appends
// every request it acts on to the file ZUVI_PRUEBA_RECIBIDOS.
int instanciaAparte(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    InstanciaUnica instancia(qEnvironmentVariable("ZUVI_PRUEBA_INSTANCIA"), Reloj::sistema());
    if (!instancia.escuchar())
        return 1;
    const auto anotar = [](const QByteArray& linea) {
        QFile f(qEnvironmentVariable("ZUVI_PRUEBA_RECIBIDOS"));
        if (f.open(QIODevice::Append))
            f.write(linea + '\n');
    };
    QObject::connect(&instancia, &InstanciaUnica::intentoRecibido, anotar);
    QObject::connect(&instancia, &InstanciaUnica::enlaceRecibido, [anotar](const QUrl& u) { anotar(u.toEncoded()); });
    std::printf("listo\n");
    std::fflush(stdout);
    return app.exec();
}

// A listener at `ruta` that another user holds: bound here, then listening
// as the system's unprivileged user in a child process. What a client
// sends comes back over a pipe, each connection ended by a 0x01 byte.
class OyenteAjeno {
public:
    static constexpr uid_t otroUsuario = 65534;
    static constexpr char finConexion = '\x01';

    explicit OyenteAjeno(const QString& ruta)
    {
        sockaddr_un direccion{};
        direccion.sun_family = AF_UNIX;
        qstrncpy(direccion.sun_path, QFile::encodeName(ruta).constData(), sizeof direccion.sun_path);
        int tubo[2];
        if (::pipe2(tubo, O_CLOEXEC) != 0)
            return;
        pid_ = ::fork();
        if (pid_ == 0) {
            // Only calls that are safe after a fork of a threaded program.
            ::close(tubo[0]);
            const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&direccion), sizeof direccion) != 0
                || ::setresgid(otroUsuario, otroUsuario, otroUsuario) != 0
                || ::setresuid(otroUsuario, otroUsuario, otroUsuario) != 0 || ::listen(fd, 8) != 0)
                ::_exit(1);
            if (::write(tubo[1], "L", 1) != 1)
                ::_exit(1);
            for (;;) {
                const int c = ::accept(fd, nullptr, nullptr);
                if (c < 0)
                    ::_exit(0);
                char datos[4096];
                ssize_t n;
                while ((n = ::read(c, datos, sizeof datos)) > 0)
                    if (::write(tubo[1], datos, size_t(n)) != n)
                        ::_exit(1);
                ::close(c);
                if (::write(tubo[1], &finConexion, 1) != 1)
                    ::_exit(1);
            }
        }
        ::close(tubo[1]);
        tubo_ = tubo[0];
        escuchando_ = pid_ > 0 && leer(1) == "L";
    }

    ~OyenteAjeno()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (tubo_ >= 0)
            ::close(tubo_);
    }

    OyenteAjeno(const OyenteAjeno&) = delete;
    OyenteAjeno& operator=(const OyenteAjeno&) = delete;

    bool escuchando() const { return escuchando_; }

    // What the next connection sent, once it is closed.
    QByteArray conexion()
    {
        QByteArray datos;
        for (QByteArray b = leer(1); !b.isEmpty() && b.front() != finConexion; b = leer(1))
            datos += b;
        return datos;
    }

    // Everything relayed so far, without waiting.
    QByteArray hastaAhora()
    {
        QByteArray datos;
        for (QByteArray b = leer(0); !b.isEmpty(); b = leer(0))
            datos += b;
        return datos;
    }

private:
    // One byte, waiting at most `segundos`; empty when none came.
    QByteArray leer(int segundos) const
    {
        pollfd p{tubo_, POLLIN, 0};
        char c;
        if (::poll(&p, 1, segundos * 15000) != 1 || ::read(tubo_, &c, 1) != 1)
            return {};
        return QByteArray(1, c);
    }

    pid_t pid_ = -1;
    int tubo_ = -1;
    bool escuchando_ = false;
};

QByteArray registro()
{
    Registro::vaciar();
    QFile f(Registro::archivo());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}

// One Zuvi IA per user: later starts of the real executable hand their
// link over and end.
class TestInstancia : public QObject {
    Q_OBJECT

    HogarTemporal hogar;
    QTemporaryDir runtime;

    QString socket() const { return runtime.path() + QStringLiteral("/zuviia.sock"); }

    QProcessEnvironment entorno() const
    {
        auto e = QProcessEnvironment::systemEnvironment();
        e.insert("XDG_RUNTIME_DIR", runtime.path());
        e.insert("QT_QPA_PLATFORM", "offscreen");
        return e;
    }

    // Runs a later start and returns its exit status; the events keep
    // flowing meanwhile, so an instance in this process can answer it.
    int iniciar(const QStringList& argumentos, QByteArray* errores = nullptr)
    {
        return ejecutarZuvi(entorno(), argumentos, errores);
    }

    // The instance in another process, waiting on its socket.
    void arrancarAparte(QProcess& aparte)
    {
        auto e = entorno();
        e.insert("ZUVI_PRUEBA_INSTANCIA", socket());
        e.insert("ZUVI_PRUEBA_RECIBIDOS", hogar.en("recibidos"));
        aparte.setProcessEnvironment(e);
        aparte.start(QCoreApplication::applicationFilePath());
        QVERIFY(aparte.waitForReadyRead(10000));
    }

    QByteArray recibidos() const
    {
        QFile f(hogar.en("recibidos"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private slots:
    void init()
    {
        QFile::remove(socket());
        QFile::remove(hogar.en("recibidos"));
    }

    // What another program may send on the socket: only a checked request
    // is acknowledged, and only a confirmed one is acted on; a connection
    // that never ends its line, or sends too much, is cut.
    void conversacion_data()
    {
        QTest::addColumn<QByteArray>("envio");
        QTest::addColumn<QByteArray>("confirmacion"); // empty: leaves without confirming
        QTest::addColumn<QByteArray>("respuesta");    // its beginning; empty: cut without one
        QTest::addColumn<int>("enlaces");
        QTest::addColumn<int>("intentos");
        const QByteArray ok = "ok\n";
        QTest::newRow("enlace") << QByteArray("zuviia://modo-proyectos\n") << ok << QByteArray("ok\n") << 1 << 0;
        QTest::newRow("pedido y confirmación juntos")
            << QByteArray("zuviia://abrir\nok\n") << QByteArray() << QByteArray("ok\n") << 1 << 0;
        QTest::newRow("intento") << intento("Hola", "codex") + '\n' << ok << QByteArray("ok\n") << 0 << 1;
        QTest::newRow("sin confirmar") << QByteArray("zuviia://abrir\n") << QByteArray() << QByteArray("ok\n") << 0
                                       << 0;
        QTest::newRow("otra confirmación")
            << QByteArray("zuviia://abrir\n") << QByteArray("sí\n") << QByteArray("ok\n") << 0 << 0;
        QTest::newRow("otro esquema con el host de la sala")
            << QByteArray("http://modo-proyectos/x\n") << ok << QByteArray("error ") << 0 << 0;
        QTest::newRow("texto que no es enlace") << QByteArray("hola\n") << ok << QByteArray("error ") << 0 << 0;
        QTest::newRow("agente hecho de cifras") << intento("Hola", "2") + '\n'
                                                << ok << QByteArray("error No conozco el agente «2»") << 0 << 0;
        QTest::newRow("intento ilegible") << QByteArray("intento {\n") << ok << QByteArray("error ") << 0 << 0;
        QTest::newRow("sin fin de línea") << QByteArray("zuviia://abrir") << ok << QByteArray() << 0 << 0;
        QTest::newRow("instrucción demasiado larga")
            << intento(QString(TextosTurno::largoMaximoInstruccion + 1, u'x'), "claude") + '\n'
            << ok << QByteArray("error La instrucción es demasiado larga") << 0 << 0;
        // The longest one fits even when every character is escaped.
        QTest::newRow("la más larga") << intento(QString(TextosTurno::largoMaximoInstruccion, QChar(1)), "claude")
                                             + '\n'
                                      << ok << QByteArray("ok\n") << 0 << 1;
        QTest::newRow("más del máximo") << QByteArray(InstanciaUnica::largoMaximo + 10, 'a') << ok << QByteArray() << 0
                                        << 0;
    }

    void conversacion()
    {
        QFETCH(QByteArray, envio);
        QFETCH(QByteArray, confirmacion);
        QFETCH(QByteArray, respuesta);
        RelojFalso reloj;
        InstanciaUnica instancia(socket(), reloj);
        QVERIFY(instancia.escuchar());
        QSignalSpy enlaces(&instancia, &InstanciaUnica::enlaceRecibido);
        QSignalSpy intentos(&instancia, &InstanciaUnica::intentoRecibido);
        QLocalSocket cliente;
        cliente.connectToServer(socket());
        QVERIFY(cliente.waitForConnected(2000));
        cliente.write(envio);
        if (respuesta.isEmpty()) {
            // Too long is cut at once; an unfinished line at its limit,
            // counted from when its bytes arrive.
            if (envio.size() <= InstanciaUnica::largoMaximo)
                QTRY_VERIFY(([&] {
                    reloj.avanzar(InstanciaUnica::limiteLinea);
                    return cliente.state() == QLocalSocket::UnconnectedState;
                }()));
            QTRY_COMPARE(cliente.state(), QLocalSocket::UnconnectedState);
            QCOMPARE(cliente.readAll(), QByteArray());
        } else {
            QTRY_VERIFY(cliente.canReadLine());
            QVERIFY2(cliente.readLine().startsWith(respuesta), respuesta.constData());
            if (!confirmacion.isEmpty())
                cliente.write(confirmacion);
            else
                cliente.disconnectFromServer();
            QTRY_COMPARE(cliente.state(), QLocalSocket::UnconnectedState);
        }
        AvanceReloj::entregar();
        QTEST(int(enlaces.size()), "enlaces");
        QTEST(int(intentos.size()), "intentos");
    }

    // A frozen instance: the start gives up after its limit, says so, and
    // the instance, once running again, drops the request instead of
    // acting on it late.
    void instanciaCongelada()
    {
        QProcess aparte;
        arrancarAparte(aparte);
        QVERIFY(InstanciaUnica::entregar(socket(), QUrl("zuviia://abrir")));
        QTRY_COMPARE(recibidos(), QByteArray("zuviia://abrir\n"));

        ::kill(pid_t(aparte.processId()), SIGSTOP);
        const auto entrega = InstanciaUnica::entregar(socket(), intento("Haz un cubo", "codex"), 300ms);
        QCOMPARE(entrega.estado, Estado::sinRespuesta);
        QByteArray errores;
        QCOMPARE(iniciar({"--enviar", "Haz otro cubo"}, &errores), 1);
        QVERIFY2(QString::fromUtf8(errores).contains(QStringLiteral("no respondió en 3 s")), errores.constData());
        ::kill(pid_t(aparte.processId()), SIGCONT);

        // Running again, it still answers the next start.
        QVERIFY(InstanciaUnica::entregar(socket(), QUrl("zuviia://modo-proyectos")));
        QTRY_VERIFY(recibidos().contains("zuviia://modo-proyectos"));
        // One more round trip: by its answer the instance has looked at
        // every connection that was waiting, the dropped one too.
        QVERIFY(InstanciaUnica::entregar(socket(), QUrl("zuviia://abrir")));
        QTRY_VERIFY(recibidos().endsWith("zuviia://abrir\n"));
        QCOMPARE(recibidos(), QByteArray("zuviia://abrir\nzuviia://modo-proyectos\nzuviia://abrir\n"));
        aparte.kill();
        aparte.waitForFinished();
    }

    // A socket that accepts and never answers is the same to a start.
    void socketMudo()
    {
        QLocalServer mudo;
        QVERIFY(mudo.listen(socket()));
        const auto entrega = InstanciaUnica::entregar(socket(), QUrl("zuviia://abrir"), 300ms);
        QCOMPARE(entrega.estado, Estado::sinRespuesta);
        QVERIFY(InstanciaUnica::explicar(entrega).contains(QStringLiteral("no respondió")));
    }

    // Help and unknown options never reach an instance nor open a window.
    void ayudaYOpcionDesconocida_data()
    {
        QTest::addColumn<QStringList>("argumentos");
        QTest::addColumn<int>("estado");
        QTest::addColumn<QString>("salida");
        QTest::addColumn<QString>("errores");
        QTest::newRow("--help") << QStringList{"--help"} << 0 << "Uso: zuviia [OPCIÓN] [ENLACE]"
                                << "";
        QTest::newRow("-h junto a otra") << QStringList{"--dictar", "-h"} << 0 << "  --enviar INSTRUCCIÓN"
                                         << "";
        QTest::newRow("opción desconocida") << QStringList{"--enviarr", "x"} << 2 << ""
                                            << "Opción desconocida «--enviarr»";
    }

    void ayudaYOpcionDesconocida()
    {
        QFETCH(QStringList, argumentos);
        QFETCH(QString, salida);
        QFETCH(QString, errores);
        QProcess p;
        p.setProcessEnvironment(entorno());
        p.start(QStringLiteral(ZUVI_EJECUTABLE), argumentos);
        QVERIFY(p.waitForFinished(15000));
        QTEST(p.exitCode(), "estado");
        const QString fuera = QString::fromUtf8(p.readAllStandardOutput());
        const QString error = QString::fromUtf8(p.readAllStandardError());
        QVERIFY2(fuera.contains(salida), qPrintable(fuera));
        if (!errores.isEmpty()) {
            QVERIFY2(error.startsWith(errores), qPrintable(error));
            QCOMPARE(error.count('\n'), 1);
        }
        QVERIFY(!QFile::exists(socket()));
    }

    void rutaEnRuntime()
    {
        qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
        QCOMPARE(InstanciaUnica::rutaPorDefecto(), socket());
    }

    // A $XDG_RUNTIME_DIR others can write in may hold their socket at the
    // path: the instance goes to a folder of this user's, and says why.
    void rutaEnRuntimeCompartido()
    {
        QTemporaryDir compartida;
        QVERIFY(QFile::setPermissions(compartida.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                             | QFileDevice::ExeOwner | QFileDevice::ReadOther
                                                             | QFileDevice::WriteOther | QFileDevice::ExeOther));
        qputenv("XDG_RUNTIME_DIR", compartida.path().toUtf8());
        const QString ruta = InstanciaUnica::rutaPorDefecto();
        qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
        // A folder of its own in it, that no one else may enter.
        QCOMPARE(ruta, compartida.path() + "/ZuviIA/zuviia.sock");
        struct stat s {};
        QCOMPARE(::stat(QFile::encodeName(compartida.path() + "/ZuviIA").constData(), &s), 0);
        QCOMPARE(s.st_mode & 0777, 0700u);
        QVERIFY(registro().contains(QStringLiteral("Instancia: no se usa XDG_RUNTIME_DIR (%1) para el socket: otros "
                                                   "usuarios pueden escribir en ella")
                                        .arg(compartida.path())
                                        .toUtf8()));
    }

    // Without $XDG_RUNTIME_DIR: a folder of this user's in the temporary
    // folder, or the state folder when that one cannot be trusted.
    void rutaSinRuntime_data()
    {
        QTest::addColumn<bool>("enlace");
        QTest::addColumn<QString>("carpeta");
        QTest::newRow("carpeta propia") << false << QStringLiteral("tmp/zuviia-%1").arg(::getuid());
        QTest::newRow("un enlace en su lugar") << true << QStringLiteral(".local/state/ZuviIA");
    }

    void rutaSinRuntime()
    {
        QFETCH(bool, enlace);
        QFETCH(QString, carpeta);
        QVERIFY(QDir().mkpath(hogar.en("tmp")));
        const QString temporal = hogar.en(QStringLiteral("tmp/zuviia-%1").arg(::getuid()));
        QDir(temporal).removeRecursively();
        QFile::remove(temporal);
        if (enlace)
            QVERIFY(QFile::link(runtime.path(), temporal));
        const QByteArray tmpdir = qgetenv("TMPDIR");
        qputenv("TMPDIR", hogar.en("tmp").toUtf8());
        qunsetenv("XDG_RUNTIME_DIR");
        const QString ruta = InstanciaUnica::rutaPorDefecto();
        qputenv("TMPDIR", tmpdir);
        qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
        QCOMPARE(ruta, hogar.en(carpeta + "/zuviia.sock"));
        struct stat s {};
        QCOMPARE(::stat(QFile::encodeName(hogar.en(carpeta)).constData(), &s), 0);
        QCOMPARE(s.st_mode & 0777, 0700u);
        if (enlace)
            QVERIFY(registro().contains("es un enlace"));
    }

    // Another user listens at the path: nothing is sent there, and this
    // user's instance takes the path over.
    void socketDeOtroUsuario()
    {
        if (::geteuid() != 0)
            QSKIP("Hace falta ser root para escuchar como otro usuario");
        OyenteAjeno ajeno(socket());
        QVERIFY(ajeno.escuchando());
        QCOMPARE(InstanciaUnica::entregar(socket(), intento("Mi clave es 1234", "claude")).estado,
                 Estado::sinInstancia);
        QCOMPARE(ajeno.conexion(), QByteArray());
        QVERIFY(
            registro().contains(QStringLiteral("Instancia: %1 lo escucha otro usuario (uid 65534); no se le envía nada")
                                    .arg(socket())
                                    .toUtf8()));

        InstanciaUnica primera(socket(), Reloj::sistema());
        QVERIFY(primera.escuchar());
        QSignalSpy recibidos(&primera, &InstanciaUnica::enlaceRecibido);
        QCOMPARE(iniciar({"zuviia://abrir"}), 0);
        QCOMPARE(recibidos.size(), 1);
        QCOMPARE(ajeno.conexion(), QByteArray()); // the check whether it lived
    }

    // Who may hold the other end: this user only, whatever the group;
    // someone of the same group would read what is sent.
    void esPropio_data()
    {
        QTest::addColumn<uint>("uid");
        QTest::addColumn<uint>("gid");
        QTest::addColumn<bool>("propio");
        QTest::newRow("mismo usuario y grupo") << 1000u << 1000u << true;
        QTest::newRow("mismo usuario, otro grupo") << 1000u << 2000u << true;
        QTest::newRow("otro usuario, mismo grupo") << 1001u << 1000u << false;
        QTest::newRow("otro usuario, otro grupo") << 1001u << 2000u << false;
        QTest::newRow("root del mismo grupo") << 0u << 1000u << false;
    }

    void esPropio()
    {
        QFETCH(uint, uid);
        QFETCH(uint, gid);
        QTEST(InstanciaUnica::esPropio({uid_t(uid), gid_t(gid)}, {1000, 1000}), "propio");
    }

    // The real application with the path taken by another user: it starts
    // all the same, and a later start reaches it, not the listener.
    void arranqueConSocketAjeno()
    {
        if (::geteuid() != 0)
            QSKIP("Hace falta ser root para escuchar como otro usuario");
        OyenteAjeno ajeno(socket());
        QVERIFY(ajeno.escuchando());
        QProcess primera;
        primera.setProcessEnvironment(entorno());
        primera.start(QStringLiteral(ZUVI_EJECUTABLE));
        QTRY_VERIFY_WITH_TIMEOUT(InstanciaUnica::entregar(socket(), QUrl("zuviia://abrir")), 20000);
        QCOMPARE(iniciar({"zuviia://modo-proyectos"}), 0);
        QCOMPARE(primera.state(), QProcess::Running);
        QTRY_VERIFY_WITH_TIMEOUT(registro().contains("Zuvi inmersiva: abrir"), 10000);
        QVERIFY(registro().contains("de otro usuario (uid 65534)"));
        // Only connections that ended without a byte: each start checked first.
        const QByteArray oido = ajeno.hastaAhora();
        QCOMPARE(oido, QByteArray(oido.size(), OyenteAjeno::finConexion));
        primera.terminate();
        QVERIFY(primera.waitForFinished(10000));
        QCOMPARE(primera.exitCode(), 0);
    }

    void entrega_data()
    {
        QTest::addColumn<QStringList>("argumentos");
        QTest::addColumn<QString>("recibido");
        QTest::newRow("sin argumentos") << QStringList{} << "zuviia://abrir";
        QTest::newRow("modo proyectos") << QStringList{"zuviia://modo-proyectos?desde=atajo"}
                                        << "zuviia://modo-proyectos?desde=atajo";
    }

    void entrega()
    {
        InstanciaUnica primera(socket(), Reloj::sistema());
        QVERIFY(primera.escuchar());
        QSignalSpy recibidos(&primera, &InstanciaUnica::enlaceRecibido);
        QFETCH(QStringList, argumentos);
        QCOMPARE(iniciar(argumentos), 0);
        QCOMPARE(recibidos.size(), 1);
        QTEST(recibidos.first().first().toUrl().toString(), "recibido");
    }

    // A socket file whose instance is gone is replaced; a live one is not.
    void socketAbandonado()
    {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un direccion{};
        direccion.sun_family = AF_UNIX;
        qstrncpy(direccion.sun_path, QFile::encodeName(socket()).constData(), sizeof direccion.sun_path);
        QCOMPARE(::bind(fd, reinterpret_cast<sockaddr*>(&direccion), sizeof direccion), 0);
        ::close(fd);
        QVERIFY(QFile::exists(socket()));
        QVERIFY(!InstanciaUnica::entregar(socket(), QUrl("zuviia://abrir"), std::chrono::milliseconds(500)));

        InstanciaUnica primera(socket(), Reloj::sistema());
        QVERIFY(primera.escuchar());
        InstanciaUnica segunda(socket(), Reloj::sistema());
        QVERIFY(!segunda.escuchar());
        QSignalSpy recibidos(&primera, &InstanciaUnica::enlaceRecibido);
        QCOMPARE(iniciar({"zuviia://abrir"}), 0);
        QCOMPARE(recibidos.size(), 1);
    }

    // The real application, started twice: the second start reaches the
    // first one's window and ends with status 0.
    void dosArranques()
    {
        QProcess primera;
        primera.setProcessEnvironment(entorno());
        primera.start(QStringLiteral(ZUVI_EJECUTABLE));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(socket()), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(InstanciaUnica::entregar(socket(), QUrl("zuviia://abrir")), 15000);
        QCOMPARE(iniciar({"zuviia://modo-proyectos"}), 0);
        QCOMPARE(primera.state(), QProcess::Running);
        Registro::vaciar();
        QTRY_VERIFY_WITH_TIMEOUT(QFile(Registro::archivo()).exists(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                QFile f(Registro::archivo());
                return f.open(QIODevice::ReadOnly) && f.readAll().contains("Zuvi inmersiva: abrir");
            }(),
            10000);
        // A logout's SIGTERM quits as the menu does: agents stopped, store saved.
        primera.terminate();
        QVERIFY(primera.waitForFinished(10000));
        QCOMPARE(primera.exitStatus(), QProcess::NormalExit);
        QCOMPARE(primera.exitCode(), 0);
        Registro::vaciar();
        QFile f(Registro::archivo());
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray registro = f.readAll();
        QVERIFY(registro.contains("Zuvi IA se cierra"));
        QVERIFY(registro.contains("Salir: se detienen los agentes y se guardan las conversaciones"));
    }
};

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsSet("ZUVI_PRUEBA_INSTANCIA"))
        return instanciaAparte(argc, argv);
    QCoreApplication app(argc, argv);
    TestInstancia prueba;
    return QTest::qExec(&prueba, argc, argv);
}
#include "TestInstancia.moc"
