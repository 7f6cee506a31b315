#include "projects/GenteSala.h"
#include "projects/ReunionSala.h"
#include "projects/SesionSala.h"

#include <QTest>

Q_DECLARE_METATYPE(FaseDialogo)

namespace {

const QDateTime origen = QDateTime::fromMSecsSinceEpoch(1'800'000'000'000, Qt::UTC);

Perfil perfil(const QString& nombre)
{
    Perfil p;
    p.id = QUuid::createUuid();
    p.nombre = nombre;
    return p;
}

}

// The room's state, part by part: the rules each part decides alone.
class TestPartesSala : public QObject {
    Q_OBJECT

private slots:
    // The listener's pause: `t` takes it, `d` gives it back.
    void pausaDeEscucha_data()
    {
        QTest::addColumn<QString>("pasos");
        QTest::addColumn<int>("pausas");
        QTest::addColumn<int>("reanudaciones");
        QTest::addColumn<bool>("tomada");
        QTest::newRow("una vuelta") << "td" << 1 << 1 << false;
        QTest::newRow("dos entradas, una pausa") << "ttd" << 1 << 1 << false;
        QTest::newRow("devolver sin tomar") << "dd" << 0 << 0 << false;
        QTest::newRow("dos salidas, una reanudación") << "tdd" << 1 << 1 << false;
        QTest::newRow("queda tomada") << "tdt" << 2 << 1 << true;
    }
    void pausaDeEscucha()
    {
        QFETCH(QString, pasos);
        int pausas = 0;
        int reanudaciones = 0;
        SesionSala s;
        s.pausarEscucha = [&] { ++pausas; };
        s.reanudarEscucha = [&] { ++reanudaciones; };
        for (QChar c : pasos)
            c == u't' ? s.tomarPausa() : s.devolverPausa();
        QTEST(pausas, "pausas");
        QTEST(reanudaciones, "reanudaciones");
        QTEST(s.pausaTomada(), "tomada");
    }

    // Whom an acknowledgement names.
    void aQuienNombrar_data()
    {
        QTest::addColumn<bool>("reunion");
        QTest::addColumn<bool>("conHablante");
        QTest::addColumn<bool>("conActivo");
        QTest::addColumn<QString>("nombre");
        QTest::newRow("quien habló") << false << true << true << "Ana";
        QTest::newRow("sin hablante, el activo") << false << false << true << "Luis";
        QTest::newRow("nadie") << false << false << false << "";
        QTest::newRow("en reunión nadie") << true << true << true << "";
    }
    void aQuienNombrar()
    {
        QFETCH(bool, reunion);
        QFETCH(bool, conHablante);
        QFETCH(bool, conActivo);
        GenteSala g;
        if (conHablante)
            g.hablante = perfil(QStringLiteral("Ana"));
        const std::optional<Perfil> activo = conActivo ? std::optional<Perfil>(perfil(QStringLiteral("Luis")))
                                                       : std::nullopt;
        const auto p = g.aQuienNombrar(reunion, activo);
        QTEST(p ? p->nombre : QString(), "nombre");
    }

    // A conversation applied during introductions ends them unless it is
    // the meeting itself.
    void faseAlAplicar_data()
    {
        QTest::addColumn<FaseDialogo>("fase");
        QTest::addColumn<bool>("mismaReunion");
        QTest::addColumn<FaseDialogo>("despues");
        QTest::newRow("la misma reunión") << FaseDialogo::enPresentaciones << true << FaseDialogo::enPresentaciones;
        QTest::newRow("otra conversación") << FaseDialogo::enPresentaciones << false << FaseDialogo::libre;
        QTest::newRow("otra pregunta sigue") << FaseDialogo::esperandoNombre << false << FaseDialogo::esperandoNombre;
    }
    void faseAlAplicar()
    {
        QFETCH(FaseDialogo, fase);
        QFETCH(bool, mismaReunion);
        ReunionSala r;
        r.enPresentaciones = QUuid::createUuid();
        const QUuid aplicada = mismaReunion ? *r.enPresentaciones : QUuid::createUuid();
        QTEST(r.faseAlAplicar(fase, aplicada), "despues");
    }
};

QTEST_GUILESS_MAIN(TestPartesSala)
#include "TestPartesSala.moc"
