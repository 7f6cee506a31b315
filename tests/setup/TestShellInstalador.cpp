#include "plataforma/Reloj.h"
#include "setup/ShellInstalador.h"

#include <QDir>
#include <QSignalSpy>
#include <QTest>

// The runner the install steps share also holds the setup's navigation
// while any of them works: one step ending never frees it for another.
class TestShellInstalador : public QObject {
    Q_OBJECT

private slots:
    // "+" a step starts a job, "-" one ends.
    void trabajando_data()
    {
        QTest::addColumn<QString>("pasos");
        QTest::addColumn<bool>("trabajando");
        QTest::addColumn<int>("avisos");
        QTest::newRow("uno empieza y termina") << "+-" << false << 2;
        QTest::newRow("dos a la vez, termina uno") << "++-" << true << 1;
        QTest::newRow("dos a la vez, terminan ambos") << "++--" << false << 2;
        QTest::newRow("un fin de más no deja la cuenta bajo cero") << "+--+" << true << 3;
        QTest::newRow("un fin sin trabajos no avisa") << "-" << false << 0;
    }
    void trabajando()
    {
        QFETCH(QString, pasos);
        QFETCH(bool, trabajando);
        QFETCH(int, avisos);
        ShellInstalador shell(Reloj::sistema(), QDir::homePath());
        QSignalSpy cambios(&shell, &ShellInstalador::trabajandoCambiado);
        for (const QChar paso : pasos) {
            if (paso == u'+')
                shell.empezarTrabajo();
            else
                shell.terminarTrabajo();
        }
        QCOMPARE(shell.trabajando(), trabajando);
        QCOMPARE(cambios.count(), avisos);
    }
};

QTEST_GUILESS_MAIN(TestShellInstalador)
#include "TestShellInstalador.moc"
