// The threading rule holds in a debug build: a model object's property
// set, or its receptor read, from another thread stops the program there.
#include "core/Cambiar.h"
#include "plataforma/Receptor.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTest>

#include <thread>

namespace {

const char* const variable = "ZUVI_PRUEBA_HILO_AJENO";

struct Dueno {
    int valor = 0;
    ReceptorPropio<Dueno> receptor{*this};
};

// Run in the child: the wrong-thread call the parent names.
int llamarDesdeOtroHilo(const QByteArray& caso)
{
    Dueno dueno;
    std::thread([&] {
        if (caso == "cambiar")
            cambiar(dueno.valor, 1);
        else
            (void)(*dueno.receptor)->destino();
    }).join();
    return 0;
}

}

class TestHiloGui : public QObject {
    Q_OBJECT
private slots:
    void fueraDelHiloSeDetiene_data();
    void fueraDelHiloSeDetiene();
};

void TestHiloGui::fueraDelHiloSeDetiene_data()
{
    QTest::addColumn<QByteArray>("caso");
    QTest::newRow("propiedad") << QByteArray("cambiar");
    QTest::newRow("receptor") << QByteArray("destino");
}

void TestHiloGui::fueraDelHiloSeDetiene()
{
#ifdef QT_NO_DEBUG
    QSKIP("the thread checks are compiled only into debug builds");
#endif
    QFETCH(QByteArray, caso);
    QProcess hijo;
    QProcessEnvironment entorno = QProcessEnvironment::systemEnvironment();
    entorno.insert(QString::fromLatin1(variable), QString::fromLatin1(caso));
    hijo.setProcessEnvironment(entorno);
    hijo.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(hijo.waitForFinished(60000));
    QCOMPARE(hijo.exitStatus(), QProcess::CrashExit);
    QVERIFY2(hijo.readAllStandardError().contains("fuera del hilo de la ventana"), caso.constData());
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (const QByteArray caso = qgetenv(variable); !caso.isEmpty())
        return llamarDesdeOtroHilo(caso);
    TestHiloGui prueba;
    return QTest::qExec(&prueba, argc, argv);
}

#include "TestHiloGui.moc"
