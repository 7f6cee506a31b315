// The application started over a damaged settings file in a fresh home:
// the file is set aside byte for byte, the window says where, the log
// names it, and the keys that could be read (setup done, the agent) stay.
#include "../../bench/EntornoHogar.h"
#include "app/AvisoAjustes.h"
#include "app/TarjetaAviso.h"
#include "app/ZuviIAApp.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdio>

namespace {

const char* const marcaHijo = "ZUVI_PRUEBA_AJUSTES_HIJO";

// In the child: once a window shows the settings banner, its text goes to
// standard output and the application quits as a user would.
void contarAviso()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* aviso = w->isVisible() ? w->findChild<AvisoAjustes*>() : nullptr;
        if (aviso && aviso->isVisible()) {
            std::printf("aviso %s\n", aviso->tarjeta()->titulo()->text().toUtf8().constData());
            std::fflush(stdout);
            QCoreApplication::quit();
            return;
        }
    }
    QTimer::singleShot(20, contarAviso);
}

QByteArray leer(const QString& ruta)
{
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}

class TestAjustesDanados : public QObject {
    Q_OBJECT

private slots:
    void archivoDanadoAlArrancar()
    {
        QTemporaryDir hogar;
        const auto en = [&](const QString& r) { return hogar.path() + QLatin1Char('/') + r; };
        for (const char* d : {"config", "runtime"})
            QVERIFY(QDir().mkpath(en(QString::fromLatin1(d))));
        QFile::setPermissions(en("runtime"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        const QString archivo = en("config/cl.norp.ZuviIA.conf");
        const QByteArray danado = QByteArray("[General]\nnivel=edi") + '\0'
                                  + "tar\nconfiguracionCompleta=true\nagente=codex\n";
        {
            QFile f(archivo);
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write(danado) == danado.size());
        }

        auto entorno = entornoHogar(hogar.path());
        entorno.insert("QT_QPA_PLATFORM", "offscreen");
        entorno.insert(marcaHijo, "1");
        QProcess app;
        app.setProcessEnvironment(entorno);
        app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        app.start(QCoreApplication::applicationFilePath());
        QVERIFY(app.waitForStarted(10000));
        QVERIFY(app.waitForFinished(90000));
        QCOMPARE(app.exitStatus(), QProcess::NormalExit);
        QCOMPARE(app.exitCode(), 0);
        const QString salida = QString::fromUtf8(app.readAllStandardOutput());

        const QStringList copias = QDir(en("config")).entryList({"cl.norp.ZuviIA.conf.ilegible-*"}, QDir::Files);
        QCOMPARE(copias.size(), 1);
        QCOMPARE(leer(en("config/" + copias.first())), danado);
        const QString aviso = QStringLiteral("No pude leer tus ajustes; guardé una copia en ~/config/%1 y usé los "
                                             "valores de fábrica.")
                                  .arg(copias.first());
        QVERIFY2(salida.contains("aviso " + aviso), qPrintable(salida));
        QVERIFY(QString::fromUtf8(leer(en("estado/ZuviIA/zuvi.log"))).contains("Ajustes: " + archivo));

        // What could be read is what the next start reads.
        QSettings despues(archivo, QSettings::IniFormat);
        QCOMPARE(despues.status(), QSettings::NoError);
        QCOMPARE(despues.value("configuracionCompleta").toString(), "true");
        QCOMPARE(despues.value("agente").toString(), "codex");
        QVERIFY(!leer(archivo).contains('\0'));
    }
};

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsSet(marcaHijo)) {
        int uno = 1;
        ZuviIAApp aplicacion(uno, argv);
        QTimer::singleShot(0, contarAviso);
        return aplicacion.ejecutar();
    }
    QCoreApplication app(argc, argv);
    TestAjustesDanados prueba;
    return QTest::qExec(&prueba, argc, argv);
}

#include "TestAjustesDanados.moc"
