#include "Almacenes.h"
#include "comun/Requisitos.h"
#include "comun/DiscoLleno.h"
#include "core/Almacen.h"
#include "core/Codificacion.h"
#include "core/Perfiles.h"
#include "core/RespuestaEnCurso.h"

#include <QCoreApplication>
#include <QTest>

#include <functional>
#include <memory>
#include <mutex>

using namespace std::chrono_literals;

namespace {

// Why the process has no mounts of its own; none when it has.
std::optional<QString> sinAislar;

Conversacion conversacion(const QString& titulo, const QDateTime& cuando, qsizetype largo)
{
    Conversacion c;
    c.id = QUuid::createUuid();
    c.titulo = titulo;
    c.creada = c.actualizada = cuando;
    c.mensajes << Mensaje::nuevo(Mensaje::Rol::usuario, QString(largo, QChar(u'a')), cuando);
    return c;
}

// One of the files the application writes, through its real writer: a
// save made with room, a change saved on the full disk, the failure told,
// and an end (the object's destructor, as at quit).
struct Escritor {
    QString archivo;
    std::function<void(int vuelta)> cambiar;
    std::function<void()> esperar;
    std::function<std::optional<QString>()> error;
    std::function<void()> cerrar;
};

enum class Tipo { conversaciones, personas, respuesta, ajustes };

}

Q_DECLARE_METATYPE(Tipo)

// Every file the application writes, on a real filesystem that is full:
// the last good save stays byte for byte, through later tries and the
// writer's end, the failure is told once, and the save goes through once
// there is room again.
class TestDiscoLleno : public QObject {
    Q_OBJECT

    Almacenes e;
    QString datos() const { return Carpetas::datosApp(); }

    Escritor escritor(Tipo tipo, qsizetype largo)
    {
        Escritor x;
        switch (tipo) {
        case Tipo::conversaciones: {
            QList<Conversacion> lista;
            for (int i = 0; i < 3; ++i)
                lista << conversacion(QString::number(i), e.reloj.ahora().addDays(-i), largo);
            Almacenes::escribir(Almacenes::archivo(), Codificacion::codificar(lista));
            auto almacen = std::make_shared<Almacen>(e.reloj, *e.perfiles, datos());
            x.archivo = Almacenes::archivo();
            x.cambiar = [this, almacen, largo](int vuelta) {
                almacen->cambiar(almacen->conversaciones().first().id, true, [&](Conversacion& c) {
                    c.mensajes << Mensaje::nuevo(Mensaje::Rol::agente, QString(largo, QChar(u'b' + vuelta)),
                                                 e.reloj.ahora());
                });
            };
            x.esperar = [almacen] { almacen->esperarGuardado(); };
            x.error = [almacen] { return almacen->errorGuardado(); };
            x.cerrar = [almacen]() mutable { almacen.reset(); };
            break;
        }
        case Tipo::personas: {
            auto perfiles = std::make_shared<Perfiles>(*e.ajustes, e.reloj, datos());
            x.archivo = perfiles->archivo();
            x.cambiar = [perfiles](int vuelta) { perfiles->activar(QStringLiteral("Persona%1").arg(vuelta)); };
            x.esperar = [] {};
            x.error = [perfiles] { return perfiles->errorGuardado(); };
            x.cerrar = [perfiles]() mutable { perfiles.reset(); };
            break;
        }
        case Tipo::respuesta: {
            auto error = std::make_shared<std::pair<std::mutex, std::optional<QString>>>();
            auto r = std::make_shared<RespuestaEnCurso>(e.reloj, Almacenes::archivo(),
                                                        [error](const std::optional<QString>& m) {
                                                            std::lock_guard cerrojo(error->first);
                                                            error->second = m;
                                                        });
            x.archivo = r->archivo();
            auto m = std::make_shared<Mensaje>(Mensaje::nuevo(Mensaje::Rol::agente, QString(), e.reloj.ahora()));
            const QUuid c = QUuid::createUuid();
            x.cambiar = [this, r, m, c, largo](int vuelta) {
                m->texto += QString(largo, QChar(u'a' + vuelta));
                r->anotar(c, *m);
                e.reloj.avanzar(RespuestaEnCurso::intervalo);
            };
            x.esperar = [r] { r->esperar(); };
            x.error = [error] {
                std::lock_guard cerrojo(error->first);
                return error->second;
            };
            x.cerrar = [r]() mutable { r.reset(); };
            break;
        }
        case Tipo::ajustes: {
            auto a = std::make_shared<Ajustes>(datos() + QStringLiteral("/ajustes.conf"), e.reloj);
            x.archivo = a->archivo();
            x.cambiar = [this, a, largo](int vuelta) {
                a->escribir(QStringLiteral("clave"), QString(largo, QChar(u'a' + vuelta)));
                e.reloj.avanzar(Ajustes::pausaEscritura);
            };
            x.esperar = [] {};
            x.error = [a]() -> std::optional<QString> {
                const auto dano = a->dano();
                return dano ? std::optional(dano->motivo) : std::nullopt;
            };
            x.cerrar = [a]() mutable { a.reset(); };
            break;
        }
        }
        return x;
    }

private slots:
    void initTestCase()
    {
        EXIGIR(!sinAislar,
               qPrintable("Sin sistema de archivos propio para llenarlo: " + sinAislar.value_or(QString())));
    }

    void init()
    {
        e.empezar();
        QVERIFY2(!DiscoLleno::montar(datos(), 2048), "no se montó el tmpfs");
    }

    void cleanup() { DiscoLleno::desmontar(datos()); }

    void ultimoGuardadoIntacto_data()
    {
        QTest::addColumn<Tipo>("tipo");
        QTest::addColumn<qsizetype>("largo");
        // Smaller than a write buffer, and larger than one.
        QTest::newRow("conversaciones pequeñas") << Tipo::conversaciones << qsizetype(1000);
        QTest::newRow("conversaciones grandes") << Tipo::conversaciones << qsizetype(100000);
        QTest::newRow("personas") << Tipo::personas << qsizetype(0);
        QTest::newRow("respuesta a medias pequeña") << Tipo::respuesta << qsizetype(500);
        QTest::newRow("respuesta a medias grande") << Tipo::respuesta << qsizetype(100000);
        QTest::newRow("ajustes") << Tipo::ajustes << qsizetype(2000);
    }

    void ultimoGuardadoIntacto()
    {
        QFETCH(Tipo, tipo);
        QFETCH(qsizetype, largo);
        Escritor x = escritor(tipo, largo);
        // The log is the test's own, across rows: each row counts its lines.
        const auto lineas = [&](const QString& texto) { return int(e.registro().count(texto + x.archivo)); };
        const int fallos = lineas("No se pudo guardar ");
        const int vueltas = lineas("Se volvió a guardar ");
        x.cambiar(0);
        x.esperar();
        const QByteArray bueno = Almacenes::leer(x.archivo);
        QVERIFY(!bueno.isEmpty());
        QTRY_COMPARE(x.error(), std::nullopt);

        QVERIFY(DiscoLleno::llenar(datos()));
        x.cambiar(1);
        x.esperar();
        QCOMPARE(Almacenes::leer(x.archivo), bueno);
        // Told where it is looked at, on the window's thread.
        QTRY_COMPARE(x.error(), std::optional<QString>("el disco está lleno"));
        // Tried again while still full: the same file, and no new line.
        e.reloj.avanzar(Almacen::reintento);
        x.cambiar(2);
        x.esperar();
        QCOMPARE(Almacenes::leer(x.archivo), bueno);
        QCOMPARE(lineas("No se pudo guardar "), fallos + 1);
        // Nothing half-written is left beside it.
        QCOMPARE(QDir(datos()).entryList(QDir::Files | QDir::Hidden).filter(".zuvi-"), QStringList());

        // Room again: the next try writes everything, and says so.
        DiscoLleno::vaciar(datos());
        if (tipo == Tipo::respuesta)
            x.cambiar(3);
        e.reloj.avanzar(Almacen::reintento);
        x.esperar();
        QVERIFY(Almacenes::leer(x.archivo) != bueno);
        QTRY_COMPARE(x.error(), std::nullopt);
        QCOMPARE(lineas("Se volvió a guardar "), vueltas + 1);
        const QByteArray segundo = Almacenes::leer(x.archivo);

        // Full at the end: the writer's last write fails, and the file is
        // still the last one that went through.
        QVERIFY(DiscoLleno::llenar(datos()));
        x.cambiar(4);
        x.cerrar();
        QCOMPARE(Almacenes::leer(x.archivo), segundo);
    }
};

int main(int argc, char** argv)
{
    // Before any thread: mounts of its own are for a single thread to take.
    sinAislar = DiscoLleno::aislar();
    QCoreApplication app(argc, argv);
    TestDiscoLleno prueba;
    return QTest::qExec(&prueba, argc, argv);
}

#include "TestDiscoLleno.moc"
