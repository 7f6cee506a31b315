#include "setup/BancoActualizador.h"
#include "comun/Capturas.h"

#include "settings/SeccionActualizaciones.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace std::chrono_literals;
using Caso = EstadoActualizacion::Caso;
using Botones = SeccionActualizaciones::Botones;

Q_DECLARE_METATYPE(Botones)

namespace {

// Shown whole: wrapped in the height its lines need, and selectable to copy.
bool enteroYSeleccionable(QLabel* l)
{
    const bool entero = QTest::qWaitFor([l] { return l->height() >= l->heightForWidth(l->width()); }, 5000);
    return entero && l->wordWrap() && (l->textInteractionFlags() & Qt::TextSelectableByMouse)
           && !l->text().contains(QChar(0x2026));
}

}

class TestSeccionActualizaciones : public QObject {
    Q_OBJECT

private slots:
    void estado_data()
    {
        QTest::addColumn<int>("caso");
        QTest::addColumn<QString>("carga");
        QTest::addColumn<QString>("texto");
        QTest::addColumn<Botones>("botones");
        QTest::newRow("al día") << int(Caso::alDia) << ""
                                << "Al día" << Botones{false, true};
        QTest::newRow("buscando") << int(Caso::buscando) << ""
                                  << "Buscando…" << Botones{false, false};
        QTest::newRow("descargando") << int(Caso::descargando) << ""
                                     << "Descargando…" << Botones{false, false};
        // About to quit: nothing stops another look.
        QTest::newRow("instalando") << int(Caso::instalando) << ""
                                    << "Instalando…" << Botones{false, true};
        QTest::newRow("disponible") << int(Caso::disponible) << "1.3"
                                    << "Disponible: 1.3" << Botones{false, true};
        QTest::newRow("lista") << int(Caso::lista) << "1.3"
                               << "Lista para instalar: 1.3" << Botones{true, true};
        QTest::newRow("error") << int(Caso::error) << "el servidor no respondió"
                               << "No se pudo: el servidor no respondió" << Botones{false, true};
        QTest::newRow("error que ya dice no se pudo") << int(Caso::error) << "no se pudo conectar con el servidor"
                                                      << "No se pudo conectar con el servidor" << Botones{false, true};
    }

    void estado()
    {
        QFETCH(int, caso);
        QFETCH(QString, carga);
        QFETCH(QString, texto);
        QFETCH(Botones, botones);
        const EstadoActualizacion e{Caso(caso), carga};
        QCOMPARE(SeccionActualizaciones::textoEstado(e), texto);
        QCOMPARE(SeccionActualizaciones::botones(e), botones);
    }

    // What the settings say of the latest checks: a failure with how long
    // ago and the last good check's date; "Al día" only when nothing failed
    // since. Each fact once: why it failed goes on the state line when that
    // line tells the failure, else on the line of the check.
    void revision_data()
    {
        QTest::addColumn<RevisionActualizacion>("revision");
        QTest::addColumn<QString>("alDia");
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("bajoDisponible");
        const QDateTime ahora = QDateTime(QDate(2026, 12, 12), QTime(14, 0));
        const QDateTime buena = QDateTime(QDate(2026, 12, 11), QTime(9, 5));
        const QString fallo = "no se pudo conectar con el servidor";
        QTest::newRow("nunca") << RevisionActualizacion{} << "Al día"
                               << "Todavía ninguna"
                               << "Todavía ninguna";
        QTest::newRow("correcta") << RevisionActualizacion{buena, {}, {}} << "Al día"
                                  << "11/12/2026 09:05"
                                  << "11/12/2026 09:05";
        QTest::newRow("fallida recién, sin correcta")
            << RevisionActualizacion{{}, ahora.addSecs(-20), fallo} << "No se pudo conectar con el servidor"
            << "Hace menos de 1 min."
            << "Hace menos de 1 min, sin éxito: " + fallo + ".";
        QTest::newRow("fallida hace 7 min")
            << RevisionActualizacion{buena, ahora.addSecs(-7 * 60 - 30), fallo}
            << "No se pudo conectar con el servidor; al día según la anterior"
            << "Hace 7 min. La última correcta fue el 11/12/2026 09:05."
            << "Hace 7 min, sin éxito: " + fallo + ". La última correcta fue el 11/12/2026 09:05.";
        QTest::newRow("fallida hace 6 h, por otra razón")
            << RevisionActualizacion{buena, ahora.addSecs(-6 * 3600), "el servidor no respondió"}
            << "No se pudo: el servidor no respondió; al día según la anterior"
            << "Hace 6 h. La última correcta fue el 11/12/2026 09:05."
            << "Hace 6 h, sin éxito: el servidor no respondió. La última correcta fue el 11/12/2026 09:05.";
        QTest::newRow("fallida hace 3 días")
            << RevisionActualizacion{{}, ahora.addDays(-3), fallo} << "No se pudo conectar con el servidor"
            << "Hace 3 días."
            << "Hace 3 días, sin éxito: " + fallo + ".";
    }

    void revision()
    {
        QFETCH(RevisionActualizacion, revision);
        QFETCH(QString, alDia);
        QFETCH(QString, texto);
        const QDateTime ahora = QDateTime(QDate(2026, 12, 12), QTime(14, 0));
        QCOMPARE(SeccionActualizaciones::textoEstado({Caso::alDia, {}}, revision), alDia);
        QCOMPARE(SeccionActualizaciones::textoRevision(revision, ahora, {Caso::alDia, {}}), texto);
        // A visible check that failed says why on the state line alone.
        if (revision.fallida) {
            const EstadoActualizacion error{Caso::error, revision.fallo};
            QVERIFY(SeccionActualizaciones::textoEstado(error, revision).contains(revision.fallo.mid(1)));
            QCOMPARE(SeccionActualizaciones::textoRevision(revision, ahora, error), texto);
            QVERIFY(!texto.contains(revision.fallo));
        }
        // Any other state reads as it is, and the line of the check says why.
        QCOMPARE(SeccionActualizaciones::textoEstado({Caso::disponible, "1.3"}, revision),
                 QStringLiteral("Disponible: 1.3"));
        QTEST(SeccionActualizaciones::textoRevision(revision, ahora, {Caso::disponible, "1.3"}), "bajoDisponible");
    }

    // A silent check that fails over a real loopback server: the offered
    // version stays offered, and the settings tell the failure whole,
    // wrapped to the width they have.
    void revisionSilenciosaFallida()
    {
        Banco b;
        b.revisar(true);
        SeccionActualizaciones s(*b.act, b.ajustes);
        s.resize(560, 400);
        s.show();
        auto* revision = s.findChild<QLabel*>("revision");
        const QString correcta = b.reloj.ahora().toLocalTime().toString("dd/MM/yyyy HH:mm");
        QCOMPARE(revision->text(), correcta);

        b.servidor.servir("/ultima.json", {503, "fuera de servicio"});
        b.reloj.avanzar(std::chrono::minutes(3));
        b.revisar(true);
        QCOMPARE(b.act->estado(), (EstadoActualizacion{Caso::disponible, "1.3"}));
        QCOMPARE(s.findChild<QLabel*>("estado")->text(), QStringLiteral("Disponible: 1.3"));
        b.reloj.avanzar(std::chrono::minutes(5));
        s.hide();
        s.show();
        QCOMPARE(revision->text(),
                 "Hace 5 min, sin éxito: " + b.act->revision().fallo + ". La última correcta fue el " + correcta + ".");
        QVERIFY(enteroYSeleccionable(revision));
        QVERIFY(s.grab().save(Capturas::ruta(QStringLiteral("seccion-actualizaciones-fallida.png"))));
    }

    // The section follows a real updater over a loopback server: offered,
    // then waiting, then installed from the button.
    void sigueAlActualizador()
    {
        Banco b;
        SeccionActualizaciones s(*b.act, b.ajustes);
        s.resize(560, 400);
        s.show();
        auto* estado = s.findChild<QLabel*>("estado");
        auto* instalar = s.findChild<QPushButton*>("instalarAhora");
        QCOMPARE(s.findChild<QLabel*>("version")->text(), QStringLiteral("1.2 (build 12)"));
        QCOMPARE(estado->text(), QStringLiteral("Al día"));
        QVERIFY(!instalar->isVisible());
        const auto pies = s.findChildren<QLabel*>("pie");
        QVERIFY(std::any_of(pies.begin(), pies.end(), [](QLabel* l) {
            return l->text().endsWith("verifica antes de instalar. Servidor: 127.0.0.1");
        }));

        b.revisar();
        QCOMPARE(estado->text(), QStringLiteral("Disponible: 1.3"));
        QVERIFY(!instalar->isVisible());
        b.bajar();
        QCOMPARE(estado->text(), QStringLiteral("Lista para instalar: 1.3"));
        QVERIFY(instalar->isVisible());
        instalar->click();
        QCOMPARE(b.lanzados.size(), 1);
        QCOMPARE(estado->text(), QStringLiteral("Instalando…"));
    }

    void buscarAhora()
    {
        Banco b;
        b.servidor.servir("/ultima.json", {200, "{", ServidorPrueba::Respuesta::Modo::estancada});
        SeccionActualizaciones s(*b.act, b.ajustes);
        s.resize(560, 400);
        s.show();
        auto* buscar = s.findChild<QPushButton*>("buscarAhora");
        buscar->click();
        QCOMPARE(b.act->estado().caso, Caso::buscando);
        QVERIFY(!buscar->isEnabled());
        QVERIFY(QTest::qWaitFor([&] { return b.servidor.pedidos("/ultima.json") == 1; }));
        QTest::qWait(50);
        b.reloj.avanzar(20s);
        QVERIFY(b.reposa());
        QVERIFY(buscar->isEnabled());
        auto* estado = s.findChild<QLabel*>("estado");
        QVERIFY(estado->text().startsWith("No se pudo: "));
        QVERIFY(enteroYSeleccionable(estado));
    }

    // Written only by the user's hand.
    void automatica()
    {
        Banco b;
        b.ajustes.quitar("actualizarSola");
        SeccionActualizaciones s(*b.act, b.ajustes);
        auto* caja = s.findChild<QCheckBox*>("automatica");
        QVERIFY(caja->isChecked());
        QVERIFY(!b.ajustes.contiene("actualizarSola"));
        caja->click();
        QCOMPARE(b.ajustes.valor("actualizarSola"), QVariant(false));
        QVERIFY(!b.act->automatica());
    }
};

QTEST_MAIN(TestSeccionActualizaciones)
#include "TestSeccionActualizaciones.moc"
