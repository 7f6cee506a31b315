#include "PartesSalaPrueba.h"
#include "audio/VozNeural.h"
#include "projects/GenteSala.h"
#include "projects/ReunionSala.h"
#include "projects/SesionSala.h"

#include <QTest>

Q_DECLARE_METATYPE(FaseDialogo)
Q_DECLARE_METATYPE(FaltaReconocimiento)

using PartesSalaPrueba::origen;
using PartesSalaPrueba::perfil;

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
        SesionSala s([&] { ++pausas; }, [&] { ++reanudaciones; }, {});
        for (QChar c : pasos)
            c == u't' ? s.tomarPausa() : s.devolverPausa();
        QTEST(pausas, "pausas");
        QTEST(reanudaciones, "reanudaciones");
        QTEST(s.pausaTomada(), "tomada");
    }

    // Refused recognition names what it lacks; a backend that cannot
    // tell blames the model.
    void faltaAlEntrar_data()
    {
        QTest::addColumn<bool>("voz");
        QTest::addColumn<FaltaReconocimiento>("falta");
        QTest::addColumn<FaltaReconocimiento>("dicha");
        QTest::newRow("concedida") << true << FaltaReconocimiento::biblioteca << FaltaReconocimiento::nada;
        QTest::newRow("sin decir qué falta") << false << FaltaReconocimiento::nada << FaltaReconocimiento::modelo;
        QTest::newRow("falta la biblioteca")
            << false << FaltaReconocimiento::biblioteca << FaltaReconocimiento::biblioteca;
    }
    void faltaAlEntrar()
    {
        QFETCH(bool, voz);
        QFETCH(FaltaReconocimiento, falta);
        QTEST(SesionSala::faltaAlEntrar(voz, falta), "dicha");
    }

    // Work of an ended session is not current; a farewell sees the
    // openings after it.
    void numeros()
    {
        SesionSala s({}, {}, {});
        const quint64 primera = s.empezar();
        QVERIFY(s.vigente(primera));
        s.terminar();
        QVERIFY(!s.vigente(primera));
        QVERIFY(s.vigente(s.numero()));
        const quint64 apertura = s.aperturas();
        s.abrir();
        QCOMPARE(s.aperturas(), apertura + 1);
        // Without a way to ask, everything is granted at once.
        bool concedido = false;
        s.pedirPermisos([&](bool microfono, bool v, FaltaReconocimiento f) {
            concedido = microfono && v && f == FaltaReconocimiento::nada;
        });
        QVERIFY(concedido);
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
            g.setHablante(perfil(QStringLiteral("Ana")));
        const std::optional<Perfil> activo = conActivo ? std::optional<Perfil>(perfil(QStringLiteral("Luis")))
                                                       : std::nullopt;
        const auto p = g.aQuienNombrar(reunion, activo);
        QTEST(p ? p->nombre : QString(), "nombre");
    }

    // The voice of a name just taken is enrolled for the active person
    // only, and only when long enough for a print.
    void huellaActiva_data()
    {
        QTest::addColumn<bool>("conActivo");
        QTest::addColumn<int>("muestras");
        QTest::addColumn<bool>("registrada");
        QTest::newRow("larga") << true << VozNeural::minimoMuestrasHuella << true;
        QTest::newRow("corta") << true << VozNeural::minimoMuestrasHuella - 1 << false;
        QTest::newRow("sin persona activa") << false << VozNeural::minimoMuestrasHuella << false;
    }
    void huellaActiva()
    {
        QFETCH(bool, conActivo);
        QFETCH(int, muestras);
        QList<QUuid> registradas;
        GenteSala g([&](const QUuid& persona, const std::vector<float>&) { registradas << persona; });
        const Perfil ana = perfil(QStringLiteral("Ana"));
        const bool hecha = g.huellaActiva(conActivo ? std::optional<Perfil>(ana) : std::nullopt,
                                          std::vector<float>(size_t(muestras), 0.1f));
        QTEST(hecha, "registrada");
        QCOMPARE(registradas, hecha ? QList<QUuid>{ana.id} : QList<QUuid>{});
    }

    // The minutes name who said a note; nobody when the speaker is unknown.
    void autor()
    {
        GenteSala g;
        QCOMPARE(g.autor(), std::nullopt);
        g.setHablante(perfil(QStringLiteral("Ana")));
        QCOMPARE(g.autor(), std::optional<QString>(QStringLiteral("Ana")));
        g.setHablante(std::nullopt);
        QCOMPARE(g.autor(), std::nullopt);
    }

    // A conversation applied during introductions ends them unless it is
    // the meeting itself.
    void faseAlAplicar_data()
    {
        QTest::addColumn<FaseDialogo>("fase");
        QTest::addColumn<bool>("empezada");
        QTest::addColumn<bool>("mismaReunion");
        QTest::addColumn<FaseDialogo>("despues");
        QTest::newRow("la misma reunión")
            << FaseDialogo::enPresentaciones << true << true << FaseDialogo::enPresentaciones;
        QTest::newRow("otra conversación") << FaseDialogo::enPresentaciones << true << false << FaseDialogo::libre;
        QTest::newRow("otra pregunta sigue")
            << FaseDialogo::esperandoNombre << true << false << FaseDialogo::esperandoNombre;
        QTest::newRow("presentaciones de ninguna")
            << FaseDialogo::enPresentaciones << false << true << FaseDialogo::libre;
    }
    void faseAlAplicar()
    {
        QFETCH(FaseDialogo, fase);
        QFETCH(bool, empezada);
        QFETCH(bool, mismaReunion);
        const QUuid reunion = QUuid::createUuid();
        ReunionSala r;
        r.empezarPresentaciones(empezada ? std::optional<QUuid>(reunion) : std::nullopt);
        const QUuid aplicada = mismaReunion ? reunion : QUuid::createUuid();
        QTEST(r.faseAlAplicar(fase, aplicada), "despues");
    }
};

QTEST_GUILESS_MAIN(TestPartesSala)
#include "TestPartesSala.moc"
