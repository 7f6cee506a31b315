#include "Almacenes.h"
#include "core/Almacen.h"
#include "core/Codificacion.h"
#include "core/Perfiles.h"
#include "core/RespuestaEnCurso.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <memory>
#include <sys/stat.h>

using namespace std::chrono_literals;

namespace {

QString palabra(int i) { return QStringLiteral(" p%1").arg(i); }

QString palabras(int n)
{
    QString texto;
    for (int i = 0; i < n; ++i)
        texto += palabra(i);
    return texto;
}

Conversacion conRespuesta(const QString& respuesta, Mensaje::Rol rol = Mensaje::Rol::agente)
{
    Conversacion c;
    c.id = QUuid::createUuid();
    c.titulo = QStringLiteral("pregunta");
    c.creada = c.actualizada = QDateTime(QDate(2026, 12, 1), QTime(10, 0), Qt::UTC);
    c.mensajes << Mensaje::nuevo(Mensaje::Rol::usuario, QStringLiteral("pregunta"), c.creada)
               << Mensaje::nuevo(rol, respuesta, c.creada, AgenteCLI::claude);
    return c;
}

// The child of the kill test: streams a word every 10 ms into the answer of
// the store's first conversation, as a turn does, telling each one.
int transmitirSinFin(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    Ajustes ajustes(QDir::homePath() + "/.config/prueba.conf");
    Perfiles perfiles(ajustes, Reloj::sistema(), Carpetas::datosApp());
    Almacen almacen(Reloj::sistema(), perfiles, Carpetas::datosApp());
    const Conversacion c = almacen.conversaciones().first();
    int i = 0;
    QTimer ritmo;
    QObject::connect(&ritmo, &QTimer::timeout, [&] {
        almacen.anexarTexto(c.id, c.mensajes.last().id, palabra(i), false);
        std::printf("%d\n", i++);
        std::fflush(stdout);
    });
    ritmo.start(10);
    return app.exec();
}

}

// The answer that streams now lives in a small file of its own until the
// store is written, and a process killed mid-answer finds it at the next
// start.
class TestRespuestaEnCurso : public QObject {
    Q_OBJECT

    Almacenes e;

    static QString archivoRespuesta() { return Carpetas::datosApp() + QStringLiteral("/respuesta-en-curso.json"); }

    static QList<RespuestaEnCurso::Copia> enDisco()
    {
        const auto lectura = RespuestaEnCurso::decodificar(Almacenes::leer(archivoRespuesta()));
        return lectura ? lectura->copias : QList<RespuestaEnCurso::Copia>{};
    }

    std::unique_ptr<Almacen> abrir() { return std::make_unique<Almacen>(e.reloj, *e.perfiles, Carpetas::datosApp()); }

private slots:
    void init() { e.empezar(); }

    void fusionar_data()
    {
        QTest::addColumn<QString>("guardado");
        QTest::addColumn<bool>("esRespuesta");
        QTest::addColumn<QString>("copia");
        QTest::addColumn<bool>("mismoMensaje");
        QTest::addColumn<QString>("queda");
        QTest::addColumn<Mensaje::Rol>("rol");

        const auto agente = Mensaje::Rol::agente;
        const auto error = Mensaje::Rol::error;
        const QString nota = QStringLiteral("\n\n") + RespuestaEnCurso::nota();
        QTest::newRow("vacía toma el texto") << "" << true << "Hola mundo" << true << "Hola mundo" + nota << agente;
        QTest::newRow("corta se completa") << "Hola" << true << "Hola mundo" << true << "Hola mundo" + nota << agente;
        QTest::newRow("el almacén ya tiene más") << "Hola mundo." << true << "Hola" << true << "Hola mundo." << agente;
        QTest::newRow("el almacén ya tiene lo mismo") << "Hola" << true << "Hola" << true << "Hola" << agente;
        QTest::newRow("ya es un error") << "Detenido." << false << "Hola mundo" << true << "Detenido." << error;
        // Killed before the store saved the answer it had just opened.
        QTest::newRow("mensaje que el almacén no vio")
            << "" << true << "Hola mundo" << false << "Hola mundo" + nota << agente;
        // Killed while the agent worked, before its first word: the note
        // alone says the question got no answer.
        QTest::newRow("sin palabras, el almacén no la vio")
            << "" << true << "" << false << RespuestaEnCurso::nota() << error;
        QTest::newRow("sin palabras, el almacén la tiene vacía")
            << "" << true << "" << true << RespuestaEnCurso::nota() << error;
        QTest::newRow("sin palabras, el almacén ya tiene texto") << "Hola" << true << "" << true << "Hola" << agente;
    }

    // A copy completes only an answer the store holds less of.
    void fusionar()
    {
        QFETCH(QString, guardado);
        QFETCH(bool, esRespuesta);
        QFETCH(QString, copia);
        QFETCH(bool, mismoMensaje);
        QFETCH(QString, queda);
        QFETCH(Mensaje::Rol, rol);

        QList<Conversacion> lista{conRespuesta(guardado, esRespuesta ? Mensaje::Rol::agente : Mensaje::Rol::error),
                                  conRespuesta("otra")};
        const QList<Conversacion> antes = lista;
        const QUuid mensaje = mismoMensaje ? lista[0].mensajes.last().id : QUuid::createUuid();
        const QDateTime fecha(QDate(2026, 12, 1), QTime(10, 0, 7), Qt::UTC);
        const int cambiados = RespuestaEnCurso::fusionar(lista,
                                                         {{lista[0].id, mensaje, copia, fecha, AgenteCLI::codex}});

        QCOMPARE(lista[0].mensajes.last().texto, queda);
        QCOMPARE(lista[0].mensajes.last().rol, rol);
        QCOMPARE(cambiados, queda == guardado ? 0 : 1);
        QCOMPARE(lista[0].mensajes.size(), antes[0].mensajes.size() + (mismoMensaje ? 0 : 1));
        if (!mismoMensaje) {
            const Mensaje& nuevo = lista[0].mensajes.last();
            QCOMPARE(nuevo.id, mensaje);
            QCOMPARE(nuevo.fecha, fecha);
            QCOMPARE(nuevo.agente, rol == Mensaje::Rol::agente ? std::optional(AgenteCLI::codex) : std::nullopt);
        }
        QCOMPARE(lista[1], antes[1]);
        QCOMPARE(lista[0].mensajes.first(), antes[0].mensajes.first());
        // A conversation that is gone takes nothing.
        QCOMPARE(RespuestaEnCurso::fusionar(lista, {{QUuid::createUuid(), mensaje, copia + "más"}}), 0);
    }

    void decodificar_data()
    {
        QTest::addColumn<QByteArray>("datos");
        QTest::addColumn<int>("copias"); // -1: not a list at all
        QTest::addColumn<QList<qsizetype>>("descartadas");

        const QByteArray buena = R"({"conversacion":"AAAAAAAA-0000-4000-8000-000000000001",)"
                                 R"("mensaje":"BBBBBBBB-0000-4000-8000-000000000002","texto":"hola"})";
        const QList<qsizetype> ninguna;
        QTest::newRow("vacía") << QByteArray("[]") << 0 << ninguna;
        // As older versions wrote it: no date nor agent.
        QTest::newRow("una") << "[" + buena + "]" << 1 << ninguna;
        QTest::newRow("con fecha y agente")
            << QByteArray(R"([{"conversacion":"AAAAAAAA-0000-4000-8000-000000000001",)"
                          R"("mensaje":"BBBBBBBB-0000-4000-8000-000000000002","texto":"hola",)"
                          R"("fecha":818431207.5,"agente":"codex"}])")
            << 1 << ninguna;
        QTest::newRow("cortada") << QByteArray("[{\"conversacion\":\"AAAA") << -1 << ninguna;
        QTest::newRow("objeto") << QByteArray("{}") << -1 << ninguna;
        // A bad entry goes alone; the good ones around it stay.
        QTest::newRow("sin texto") << "[" + buena
                                          + R"(,{"conversacion":"AAAAAAAA-0000-4000-8000-000000000001",)"
                                            R"("mensaje":"BBBBBBBB-0000-4000-8000-000000000002"}])"
                                   << 1 << QList<qsizetype>{1};
        QTest::newRow("id malo") << QByteArray(R"([{"conversacion":"x","mensaje":"y","texto":"hola"},)") + buena + "]"
                                 << 1 << QList<qsizetype>{0};
        QTest::newRow("id como ruta")
            << "[" + buena
                   + R"(,{"conversacion":"../../.ssh/id","mensaje":"BBBBBBBB-0000-4000-8000-000000000002",)"
                     R"("texto":"hola"}])"
            << 1 << QList<qsizetype>{1};
        QTest::newRow("UTF-8 roto") << "[" + buena
                                           + ",{\"conversacion\":\"AAAAAAAA-0000-4000-8000-000000000001\","
                                             "\"mensaje\":\"BBBBBBBB-0000-4000-8000-000000000003\","
                                             "\"texto\":\"ho\xc3la\"},"
                                           + buena + "]"
                                    << 2 << QList<qsizetype>{1};
    }

    void decodificar()
    {
        QFETCH(QByteArray, datos);
        QFETCH(int, copias);
        QFETCH(QList<qsizetype>, descartadas);
        const auto leidas = RespuestaEnCurso::decodificar(datos);
        QCOMPARE(leidas.has_value(), copias >= 0);
        if (!leidas)
            return;
        QCOMPARE(leidas->copias.size(), copias);
        QList<qsizetype> posiciones;
        for (const auto& d : leidas->descartadas)
            posiciones << d.first;
        QCOMPARE(posiciones, descartadas);
        const auto otraVez = RespuestaEnCurso::decodificar(RespuestaEnCurso::codificar(leidas->copias));
        QVERIFY(otraVez && otraVez->descartadas.isEmpty());
        QCOMPARE(otraVez->copias, leidas->copias);
    }

    // The first text is written at once, later ones at most once a second
    // and always within it; a save of the store empties the file once it is
    // on disk, and drops what waited.
    void unaEscrituraPorSegundo()
    {
        const QUuid c = QUuid::createUuid();
        Mensaje m = Mensaje::nuevo(Mensaje::Rol::agente, QString(), e.reloj.ahora(), AgenteCLI::claude);
        const auto anotar = [&](auto& r, const QString& texto) {
            m.texto = texto;
            r->anotar(c, m);
        };
        const auto texto = [&] { return enDisco().value(0).texto; };
        auto r = std::make_unique<RespuestaEnCurso>(e.reloj, Almacenes::archivo());
        anotar(r, "a");
        r->esperar();
        QCOMPARE(texto(), "a");
        e.reloj.avanzar(400ms);
        anotar(r, "ab");
        anotar(r, "abc");
        e.reloj.avanzar(599ms);
        r->esperar();
        QCOMPARE(texto(), "a");
        e.reloj.avanzar(1ms);
        r->esperar();
        QCOMPARE(texto(), "abc");

        anotar(r, "abcd");
        r->guardado();
        e.reloj.avanzar(5s);
        r->esperar();
        QVERIFY(!QFile::exists(archivoRespuesta()));

        // What waits when the store closes is written on the way out.
        anotar(r, "e");
        anotar(r, "ef");
        r.reset();
        QCOMPARE(texto(), "ef");
    }

    // Streaming through the store never rewrites the store's file; the
    // answer's own file holds it until the store is saved.
    void transmitirNoReescribeElAlmacen()
    {
        Almacenes::escribir(Almacenes::archivo(), Codificacion::codificar(QList<Conversacion>{conRespuesta("")}));
        auto almacen = abrir();
        const Conversacion c = almacen->conversaciones().first();
        almacen->esperarGuardado();
        const QByteArray antes = Almacenes::leer(Almacenes::archivo());
        almacen->anexarTexto(c.id, c.mensajes.last().id, "Hola", false);
        e.reloj.avanzar(1s);
        almacen->anexarTexto(c.id, c.mensajes.last().id, " mundo", false);
        e.reloj.avanzar(1s);
        almacen->esperarGuardado();
        QCOMPARE(Almacenes::leer(Almacenes::archivo()), antes);
        const Mensaje& m = c.mensajes.last();
        QCOMPARE(enDisco(), (QList<RespuestaEnCurso::Copia>{{c.id, m.id, "Hola mundo", m.fecha, m.agente}}));

        almacen->guardar();
        almacen->esperarGuardado();
        QVERIFY(!QFile::exists(archivoRespuesta()));
        const auto leida = Codificacion::decodificarConversaciones(Almacenes::leer(Almacenes::archivo())).elementos;
        QCOMPARE(leida.first().mensajes.last().texto, "Hola mundo");
    }

    // A crash copy that is not what this application writes never holds
    // the start: a pipe is not waited on, a huge file is not read, and an
    // entry that does not read goes alone, logged, while the good ones
    // reach their messages; the file is then set aside, not deleted.
    void copiaHostil_data()
    {
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<bool>("buenaLlega");
        QTest::addColumn<int>("descartadas");
        QTest::newRow("una tubería") << "fifo" << false << 0;
        QTest::newRow("enorme") << "enorme" << false << 0;
        QTest::newRow("una entrada con UTF-8 roto") << "utf8" << true << 1;
        QTest::newRow("un id como ruta y otra de una conversación que ya no está") << "ids" << true << 1;
    }

    void copiaHostil()
    {
        QFETCH(QString, tipo);
        QFETCH(bool, buenaLlega);
        QFETCH(int, descartadas);
        const Conversacion c = conRespuesta("");
        Almacenes::escribir(Almacenes::archivo(), Codificacion::codificar(QList<Conversacion>{c}));
        const QByteArray buena = RespuestaEnCurso::codificar({{c.id, c.mensajes.last().id, "a medio"}}).chopped(1);
        const QByteArray ruta = QFile::encodeName(archivoRespuesta());
        if (tipo == "fifo") {
            QCOMPARE(::mkfifo(ruta.constData(), 0600), 0);
        } else if (tipo == "enorme") {
            QFile f(archivoRespuesta());
            QVERIFY(f.open(QIODevice::WriteOnly));
            QVERIFY(f.resize(RespuestaEnCurso::tamanoMaximo + 1));
        } else if (tipo == "utf8") {
            Almacenes::escribir(archivoRespuesta(), buena + ",{\"conversacion\":\""
                                                        + Codificacion::textoUuid(c.id).toUtf8() + "\",\"mensaje\":\""
                                                        + Codificacion::textoUuid(QUuid::createUuid()).toUtf8()
                                                        + "\",\"texto\":\"ro\xc3to\"}]");
        } else {
            Almacenes::escribir(
                archivoRespuesta(),
                buena + R"(,{"conversacion":"../../.ssh/x","mensaje":"y","texto":"z"},)"
                    + RespuestaEnCurso::codificar({{QUuid::createUuid(), QUuid::createUuid(), "suelta"}}).mid(1));
        }
        const auto descartes = [&] { return int(e.registro().count("Respuesta a medias ")); };
        const int antes = descartes();
        auto almacen = abrir();
        const QString esperado = "a medio\n\n" + RespuestaEnCurso::nota();
        QCOMPARE(almacen->conversaciones().first().mensajes.last().texto, buenaLlega ? esperado : QString());
        almacen->esperarGuardado();
        // Set aside whatever it is, a pipe too.
        QVERIFY(!QFileInfo::exists(archivoRespuesta()));
        QCOMPARE(QDir(Carpetas::datosApp())
                     .entryList({"respuesta-en-curso.json.ilegible-*"}, QDir::Files | QDir::System)
                     .size(),
                 1);
        const QString registro = e.registro();
        QCOMPARE(descartes() - antes, descartadas);
        if (tipo == "ids")
            QVERIFY(registro.contains("Se descarta una respuesta a medias (6 caracteres)"));
        QVERIFY(registro.contains("se apartó como"));
    }

    // What a killed process left stays in its file, beside any new answer,
    // until the store that took it is on disk.
    void lasPreviasSeGuardanAntesDeIrse()
    {
        const Conversacion c = conRespuesta("");
        Almacenes::escribir(Almacenes::archivo(), Codificacion::codificar(QList<Conversacion>{c}));
        Almacenes::escribir(archivoRespuesta(), RespuestaEnCurso::codificar({{c.id, c.mensajes.last().id, "a medio"}}));
        auto almacen = abrir();
        const QString esperado = "a medio\n\n" + RespuestaEnCurso::nota();
        QCOMPARE(almacen->conversaciones().first().mensajes.last().texto, esperado);
        almacen->esperarGuardado();
        QVERIFY(!QFile::exists(archivoRespuesta()));
        const auto leida = Codificacion::decodificarConversaciones(Almacenes::leer(Almacenes::archivo())).elementos;
        QCOMPARE(leida.first().mensajes.last().texto, esperado);
        almacen.reset();
        // Taken once: a later start changes nothing.
        QCOMPARE(abrir()->conversaciones().first().mensajes.last().texto, esperado);
    }

    // Killed with SIGKILL mid-answer: the next start finds the answer as
    // its file last held it, words in order and none missing, with the note.
    void muerteEnPlenaRespuesta()
    {
        Almacenes::escribir(Almacenes::archivo(), Codificacion::codificar(QList<Conversacion>{conRespuesta("")}));
        QProcess hijo;
        auto entorno = QProcessEnvironment::systemEnvironment();
        entorno.insert("ZUVI_PRUEBA_TRANSMITIR", "1");
        hijo.setProcessEnvironment(entorno);
        hijo.start(QCoreApplication::applicationFilePath());
        int ultima = -1;
        const auto leerHijo = [&] {
            while (hijo.canReadLine())
                ultima = hijo.readLine().trimmed().toInt();
        };
        const auto enArchivo = [] { return int(enDisco().value(0).texto.count(' ')); };
        // The file keeps up while the answer streams: some words, then more.
        QTRY_VERIFY_WITH_TIMEOUT(enArchivo() >= 20, 20000);
        const int primeras = enArchivo();
        QTRY_VERIFY_WITH_TIMEOUT(enArchivo() > primeras, 20000);
        const int vistas = enArchivo();
        ::kill(pid_t(hijo.processId()), SIGKILL);
        QVERIFY(hijo.waitForFinished(10000));
        leerHijo();

        const QString texto = abrir()->conversaciones().first().mensajes.last().texto;
        const QString sufijo = "\n\n" + RespuestaEnCurso::nota();
        QVERIFY2(texto.endsWith(sufijo), qPrintable(texto.right(80)));
        const QString guardado = texto.chopped(sufijo.size());
        const int n = int(guardado.count(' '));
        QCOMPARE(guardado, palabras(n));
        // At least what was on disk before the kill, and nothing the child
        // never said.
        QVERIFY2(n >= vistas, qPrintable(QStringLiteral("%1 de %2").arg(n).arg(vistas)));
        QVERIFY(n <= ultima + 1);
    }
};

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsSet("ZUVI_PRUEBA_TRANSMITIR"))
        return transmitirSinFin(argc, argv);
    QCoreApplication app(argc, argv);
    TestRespuestaEnCurso prueba;
    return QTest::qExec(&prueba, argc, argv);
}

#include "TestRespuestaEnCurso.moc"
