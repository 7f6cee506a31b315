#include "assistant/SenalesVida.h"

#include <QTest>

using namespace std::chrono_literals;

namespace {

VidaHijo::Proceso proceso(pid_t pid, const char* programa, quint64 cpu = 0, quint64 bytes = 0)
{
    VidaHijo::Proceso p;
    p.pid = pid;
    p.inicio = quint64(pid) * 10;
    p.programa = programa;
    p.cpu = cpu;
    p.bytes = bytes;
    return p;
}

}

// What counts as work between two looks ten seconds apart.
class TestSenalesVida : public QObject {
    Q_OBJECT

private slots:
    void trabaja_data()
    {
        QTest::addColumn<QList<VidaHijo::Proceso>>("antes");
        QTest::addColumn<QList<VidaHijo::Proceso>>("ahora");
        QTest::addColumn<std::optional<quint32>>("msDatos");
        QTest::addColumn<bool>("previo"); // the command was there when the turn began
        QTest::addColumn<bool>("trabaja");
        const QList<VidaHijo::Proceso> quieto{proceso(10, "node", 100, 5000), proceso(11, "codex", 300, 90000)};
        const std::optional<quint32> nada;
        QTest::newRow("quieto") << quieto << quieto << nada << false << false;
        QTest::newRow("tareas de fondo del agente")
            << quieto << QList{proceso(10, "node", 101, 5000), proceso(11, "codex", 305, 110000)} << nada << false
            << false;
        QTest::newRow("la CPU trabaja") << quieto
                                        << QList{proceso(10, "node", 100, 5000), proceso(11, "codex", 900, 90000)}
                                        << nada << false << true;
        QTest::newRow("lee y escribe mucho")
            << quieto << QList{proceso(10, "node", 100, 5000), proceso(11, "codex", 300, 5000000)} << nada << false
            << true;
        QTest::newRow("un comando corre") << quieto << (quieto + QList{proceso(12, "sleep")}) << nada << false << true;
        QTest::newRow("un servidor de antes del turno")
            << (quieto + QList{proceso(12, "python3")}) << (quieto + QList{proceso(12, "python3")}) << nada << true
            << false;
        QTest::newRow("llegan datos del servicio") << quieto << quieto << std::optional<quint32>(4000) << false << true;
        QTest::newRow("datos de hace rato") << quieto << quieto << std::optional<quint32>(45000) << false << false;
        // A process that ended takes its time along: less is never work.
        QTest::newRow("terminó un proceso")
            << (quieto + QList{proceso(13, "node", 5000, 900000)}) << quieto << nada << false << false;
    }

    void trabaja()
    {
        QFETCH(QList<VidaHijo::Proceso>, antes);
        QFETCH(QList<VidaHijo::Proceso>, ahora);
        QFETCH(std::optional<quint32>, msDatos);
        QFETCH(bool, previo);
        const auto previos = previo ? SenalesVida::procesos(antes) : QSet<std::pair<pid_t, quint64>>{};
        const SenalesVida::Huella a = SenalesVida::huella(antes, previos);
        SenalesVida::Huella b = SenalesVida::huella(ahora, previos);
        b.msDatos = msDatos;
        QTEST(SenalesVida::trabaja(a, b, 10s), "trabaja");
    }
};

QTEST_GUILESS_MAIN(TestSenalesVida)
#include "TestSenalesVida.moc"
