#include "plataforma/GrupoTareas.h"

#include <QSemaphore>
#include <QTest>
#include <QThreadPool>

#include <atomic>
#include <memory>

class TestGrupoTareas : public QObject {
    Q_OBJECT
private slots:
    void cancelarDejaSinEmpezarLoQueEspera();
    void esperarYElFinAguardanLoQueCorre_data();
    void esperarYElFinAguardanLoQueCorre();
};

// The pool's one thread busy with the first task: the second one has not
// begun when the group is cancelled, and never does.
void TestGrupoTareas::cancelarDejaSinEmpezarLoQueEspera()
{
    QThreadPool& pool = *QThreadPool::globalInstance();
    const int hilos = pool.maxThreadCount();
    pool.setMaxThreadCount(1);
    GrupoTareas grupo;
    QSemaphore puerta;
    std::atomic<bool> segunda = false;
    QFuture<int> primera = grupo.lanzar([&puerta] {
        puerta.acquire();
        return 7;
    });
    QFuture<void> otra = grupo.lanzar([&segunda] { segunda = true; });
    grupo.cancelar();
    puerta.release();
    grupo.esperar();
    pool.setMaxThreadCount(hilos);
    QVERIFY(primera.isFinished());
    QVERIFY(otra.isCanceled());
    QVERIFY(!segunda);
}

void TestGrupoTareas::esperarYElFinAguardanLoQueCorre_data()
{
    QTest::addColumn<bool>("alFin");
    QTest::newRow("esperar") << false;
    QTest::newRow("el grupo se va") << true;
}

// A task that was running when its owner waits has finished, with what it
// touched still there, when the wait returns.
void TestGrupoTareas::esperarYElFinAguardanLoQueCorre()
{
    QFETCH(bool, alFin);
    auto grupo = std::make_unique<GrupoTareas>();
    QSemaphore empezo;
    QSemaphore puerta;
    std::atomic<int> hechas = 0;
    for (int i = 0; i < 2; ++i)
        grupo->lanzar([&] {
            empezo.release();
            puerta.acquire();
            // Some work after the gate: an owner that did not wait would see it unfinished.
            volatile long suma = 0;
            for (long n = 0; n < 2'000'000; ++n)
                suma = suma + n;
            ++hechas;
        });
    empezo.acquire(2);
    puerta.release(2);
    if (alFin)
        grupo.reset();
    else
        grupo->esperar();
    QCOMPARE(hechas.load(), 2);
}

QTEST_GUILESS_MAIN(TestGrupoTareas)
#include "TestGrupoTareas.moc"
