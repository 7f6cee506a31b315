// The application started over a damaged settings file in a fresh home:
// the file is set aside byte for byte, the window says where and what it
// did, on the conversations or on the setup assistant a lost setup brings
// back, the log names it, and the keys that could be read stay.
#include "../../bench/EntornoHogar.h"
#include "ventana/AvisoAjustes.h"
#include "ventana/TarjetaAviso.h"
#include "app/ZuviIAApp.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdio>

namespace {

const char* const marcaHijo = "ZUVI_PRUEBA_AJUSTES_HIJO";

// In the child: once a window shows the settings banner, the screen it is
// on and its text go to standard output and the application quits as a
// user would.
void contarAviso()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible())
            continue;
        for (auto* aviso : w->findChildren<AvisoAjustes*>()) {
            if (!aviso->isVisible())
                continue;
            const bool enConfiguracion = aviso->parentWidget()->objectName() == QLatin1String("onboarding");
            std::printf("aviso[%s] %s\n", enConfiguracion ? "configuracion" : "conversacion",
                        aviso->tarjeta()->titulo()->text().toUtf8().constData());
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
    void archivoDanadoAlArrancar_data()
    {
        QTest::addColumn<QByteArray>("danado");
        QTest::addColumn<QString>("pantalla");
        QTest::addColumn<QString>("aviso"); // %1: the copy's name
        QTest::addColumn<QStringList>("quedan");
        QTest::addColumn<bool>("enlace"); // the file is a link to the damaged one
        const QByteArray conNul = QByteArray("[General]\nnivel=edi") + '\0'
                                  + "tar\nconfiguracionCompleta=true\nagente=codex\n";
        const QString conservados = "Tus ajustes estaban dañados: guardé una copia en ~/config/%1 y seguí con los que "
                                    "se podían leer. Revisa los demás.";
        QTest::newRow("un valor con NUL") << conNul << "conversacion" << conservados
                                          << QStringList{"configuracionCompleta=true", "agente=codex"} << false;
        // The cleaned file takes the link's place; the file it named, maybe
        // another program's, keeps its bytes.
        QTest::newRow("un enlace a un archivo dañado")
            << conNul << "conversacion" << conservados << QStringList{"configuracionCompleta=true", "agente=codex"}
            << true;
        // What a crash in the middle of a write leaves: setup comes back,
        // and says why.
        QTest::newRow("ceros") << QByteArray(4096, '\0') << "configuracion"
                               << "No pude leer tus ajustes; guardé una copia en ~/config/%1 y usé los valores de "
                                  "fábrica."
                               << QStringList{} << false;
    }

    void archivoDanadoAlArrancar()
    {
        QFETCH(QByteArray, danado);
        QFETCH(QString, pantalla);
        QFETCH(QString, aviso);
        QFETCH(QStringList, quedan);
        QFETCH(bool, enlace);
        QTemporaryDir hogar;
        const auto en = [&](const QString& r) { return hogar.path() + QLatin1Char('/') + r; };
        for (const char* d : {"config", "runtime", "otros"})
            QVERIFY(QDir().mkpath(en(QString::fromLatin1(d))));
        QFile::setPermissions(en("runtime"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        const QString archivo = en("config/cl.norp.ZuviIA.conf");
        const QString danadoEn = enlace ? en("otros/zuvi.conf") : archivo;
        {
            QFile f(danadoEn);
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write(danado) == danado.size());
        }
        if (enlace)
            QVERIFY(QFile::link(danadoEn, archivo));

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
        QVERIFY2(salida.contains("aviso[" + pantalla + "] " + aviso.arg(copias.first())), qPrintable(salida));
        QVERIFY(QString::fromUtf8(leer(en("estado/ZuviIA/zuvi.log"))).contains("Ajustes: " + archivo));

        // What could be read is what the next start reads.
        QSettings despues(archivo, QSettings::IniFormat);
        QCOMPARE(despues.status(), QSettings::NoError);
        for (const QString& par : quedan)
            QCOMPARE(despues.value(par.section('=', 0, 0)).toString(), par.section('=', 1));
        QVERIFY(!leer(archivo).contains('\0'));
        QVERIFY(!QFileInfo(archivo).isSymLink());
        if (enlace)
            QCOMPARE(leer(danadoEn), danado);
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
