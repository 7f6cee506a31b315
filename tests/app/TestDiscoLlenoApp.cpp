// The application over a data folder on a full disk: a question sent to
// it cannot be saved, the window says so, and a quit or a kill -9 leaves
// the conversations and the people exactly as their last good save.
#include "../../bench/EntornoHogar.h"
#include "ventana/AvisoGuardado.h"
#include "ventana/TarjetaAviso.h"
#include "app/ZuviIAApp.h"
#include "comun/Requisitos.h"
#include "comun/DiscoLleno.h"
#include "comun/EjecutableZuvi.h"
#include "core/Codificacion.h"

#include <QApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <cstdio>

namespace {

const char* const marcaHijo = "ZUVI_PRUEBA_DISCO_HIJO";

std::optional<QString> sinAislar;

// In the child: each text the save banner shows goes to standard output.
void vigilarAviso()
{
    static QString dicho;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* aviso = w->isVisible() ? w->findChild<AvisoGuardado*>() : nullptr;
        const QString texto = aviso && aviso->isVisible() ? aviso->tarjeta()->titulo()->text() : QString();
        if (!texto.isEmpty() && texto != dicho) {
            dicho = texto;
            std::printf("aviso %s\n", texto.toUtf8().constData());
            std::fflush(stdout);
        }
    }
    QTimer::singleShot(20, vigilarAviso);
}

QByteArray leer(const QString& ruta)
{
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool escribir(const QString& ruta, const QByteArray& datos)
{
    QFile f(ruta);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(datos) == datos.size();
}

}

class TestDiscoLlenoApp : public QObject {
    Q_OBJECT

    QTemporaryDir hogar;
    QString en(const QString& r) const { return hogar.path() + QLatin1Char('/') + r; }
    QString datos() const { return en("datos/ZuviIA"); }

private slots:
    void initTestCase()
    {
        QVERIFY(hogar.isValid());
        EXIGIR(!sinAislar,
               qPrintable("Sin sistema de archivos propio para llenarlo: " + sinAislar.value_or(QString())));
    }

    void cleanup() { DiscoLleno::desmontar(datos()); }

    void guardadoQueNoCabe_data()
    {
        QTest::addColumn<bool>("matar");
        QTest::newRow("salida") << false;
        QTest::newRow("kill -9") << true;
    }

    void guardadoQueNoCabe()
    {
        QFETCH(bool, matar);
        QDir(hogar.path()).removeRecursively();
        for (const char* d : {"config", "runtime", ".local/bin", "estado"})
            QVERIFY(QDir().mkpath(en(QString::fromLatin1(d))));
        QFile::setPermissions(en("runtime"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QVERIFY(QFile::link(QStringLiteral(ZUVI_AGENTE_FALSO), en(".local/bin/claude")));
        QVERIFY(escribir(en("config/cl.norp.ZuviIA.conf"), "[General]\nconfiguracionCompleta=true\nnivel=editar\n"));
        const QJsonArray pasos{QJsonObject{{"sistema", "init"}}, QJsonObject{{"bloque", "text"}},
                               QJsonObject{{"delta", "Listo, ya está."}}, QJsonObject{{"finBloque", true}},
                               QJsonObject{{"resultado", "fin"}}};
        QVERIFY(escribir(en("escenario.json"), QJsonDocument(QJsonObject{{"turnos", QJsonArray{pasos}}}).toJson()));

        // Three conversations and one person, as their last good save.
        QVERIFY(!DiscoLleno::montar(datos(), 256));
        const QDateTime ayer(QDate(2026, 12, 11), QTime(9, 0), Qt::UTC);
        QList<Conversacion> lista;
        for (int i = 0; i < 3; ++i) {
            Conversacion c;
            c.id = QUuid::createUuid();
            c.titulo = QStringLiteral("Conversación %1").arg(i);
            c.creada = c.actualizada = ayer.addSecs(-3600 * i);
            for (int j = 0; j < 8; ++j)
                c.mensajes << Mensaje::nuevo(j % 2 ? Mensaje::Rol::agente : Mensaje::Rol::usuario,
                                             QString(500, QChar(u'a' + j)), c.creada);
            lista << c;
        }
        Perfil ana;
        ana.id = QUuid::createUuid();
        ana.nombre = QStringLiteral("Ana");
        const QByteArray conversaciones = Codificacion::codificar(lista);
        const QByteArray perfiles = Codificacion::codificar(QList<Perfil>{ana});
        QVERIFY(escribir(datos() + "/conversaciones.json", conversaciones));
        QVERIFY(escribir(datos() + "/perfiles.json", perfiles));
        QVERIFY(DiscoLleno::llenar(datos()));

        auto entorno = entornoHogar(hogar.path());
        entorno.insert("QT_QPA_PLATFORM", "offscreen");
        entorno.insert("ZUVI_FALSO_ESCENARIO", en("escenario.json"));
        entorno.insert(marcaHijo, "1");
        QProcess app;
        app.setProcessEnvironment(entorno);
        app.start(QCoreApplication::applicationFilePath());
        QVERIFY(app.waitForStarted(10000));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(en("runtime/zuviia.sock")) || app.state() != QProcess::Running, 60000);
        QCOMPARE(app.state(), QProcess::Running);
        entorno.remove(marcaHijo);
        QCOMPARE(ejecutarZuvi(entorno, {QStringLiteral("--enviar"), QStringLiteral("Haz una lista")}), 0);

        // The window says what could not be saved, why, and what is safe.
        QString salida;
        QTRY_VERIFY_WITH_TIMEOUT((salida += QString::fromUtf8(app.readAllStandardOutput())).contains("aviso "), 60000);
        QVERIFY2(salida.contains("aviso No pude guardar tus conversaciones: el disco está lleno. Lo último guardado "
                                 "sigue intacto y lo volveré a intentar solo; libera espacio en el disco."),
                 qPrintable(salida));

        if (matar) {
            ::kill(pid_t(app.processId()), SIGKILL);
            QVERIFY(app.waitForFinished(10000));
        } else {
            QVERIFY(terminarZuvi(app));
            QCOMPARE(app.exitStatus(), QProcess::NormalExit);
            QCOMPARE(app.exitCode(), 0);
        }

        QCOMPARE(leer(datos() + "/conversaciones.json"), conversaciones);
        QCOMPARE(leer(datos() + "/perfiles.json"), perfiles);
        // Nothing half-written beside them.
        QCOMPARE(QDir(datos()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot),
                 (QStringList{".relleno", "conversaciones.json", "perfiles.json"}));
        const QString registro = QString::fromUtf8(leer(en("estado/ZuviIA/zuvi.log")));
        QVERIFY2(registro.contains("No se pudo guardar " + datos() + "/conversaciones.json: el disco está lleno"),
                 qPrintable(registro.right(2000)));
    }
};

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsSet(marcaHijo)) {
        int uno = 1;
        ZuviIAApp aplicacion(uno, argv);
        QTimer::singleShot(0, vigilarAviso);
        return aplicacion.ejecutar();
    }
    // Before any thread: mounts of its own are for a single thread to take.
    sinAislar = DiscoLleno::aislar();
    QCoreApplication app(argc, argv);
    TestDiscoLlenoApp prueba;
    return QTest::qExec(&prueba, argc, argv);
}

#include "TestDiscoLlenoApp.moc"
