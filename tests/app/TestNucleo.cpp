// The application's root over a temporary home: what one root saved the
// next one reads, and once a root and the platform's sound layer are gone
// no thread of the application is left.
#include "app/Nucleo.h"
#include "comun/HogarTemporal.h"
#include "core/Almacen.h"
#include "core/Registro.h"
#include "plataforma/Ajustes.h"

#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>

#include <dirent.h>

namespace {

int hilos()
{
    DIR* dir = opendir("/proc/self/task");
    if (!dir)
        return -1;
    int n = 0;
    while (const dirent* e = readdir(dir))
        if (e->d_name[0] != '.')
            ++n;
    closedir(dir);
    return n;
}

// Qt's pool keeps idle threads for a while; they are not the root's.
int hilosSinPool()
{
    QThreadPool::globalInstance()->waitForDone();
    return hilos();
}

}

class TestNucleo : public QObject {
    Q_OBJECT

private slots:
    void loGuardadoLlegaAlSiguienteYNoQuedanHilos()
    {
        HogarTemporal hogar;
        // The log's own writer lives as long as the process.
        Registro::anotar(QStringLiteral("TestNucleo"));
        const int antes = hilosSinPool();
        QUuid id;
        {
            Nucleo nucleo;
            QSignalSpy leido(&nucleo.almacen(), &Almacen::cargadoCambiado);
            QVERIFY(nucleo.almacen().cargado() || leido.wait(10000));
            id = nucleo.almacen().nueva();
            nucleo.almacen().guardar();
            nucleo.ajustes().escribir(QStringLiteral("nucleoPrueba"), 7);
            const Entorno e = nucleo.entorno();
            QVERIFY(e.router && e.permisos && e.actualizador && e.accesibilidad && e.instalador && e.escucha
                    && e.locutor && e.reconocimiento);
        }
        {
            Nucleo nucleo;
            QSignalSpy leido(&nucleo.almacen(), &Almacen::cargadoCambiado);
            QVERIFY(nucleo.almacen().cargado() || leido.wait(10000));
            QCOMPARE(nucleo.almacen().conversaciones().size(), 1);
            QCOMPARE(nucleo.almacen().conversaciones().first().id, id);
            QCOMPARE(nucleo.ajustes().valor(QStringLiteral("nucleoPrueba")).toInt(), 7);
            nucleo.apagar();
        }
        QTRY_COMPARE(hilosSinPool(), antes);
    }
};

QTEST_GUILESS_MAIN(TestNucleo)
#include "TestNucleo.moc"
