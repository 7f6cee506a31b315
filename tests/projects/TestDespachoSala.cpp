#include "PartesSalaPrueba.h"
#include "projects/DespachoSala.h"

#include <QTest>

Q_DECLARE_METATYPE(DespachoSala::Fin)

using PartesSalaPrueba::origen;
using PartesSalaPrueba::perfil;

namespace {

// "a:Autor:texto" a note of the minutes (no author when empty), "u::texto"
// an instruction, "g::texto" the agent's answer; each a minute after the
// last, from 09:05 local time.
Conversacion conversacion(bool reunion, const QStringList& mensajes)
{
    Conversacion c;
    c.id = QUuid::createUuid();
    c.esReunion = reunion;
    QDateTime fecha(QDate(2026, 3, 2), QTime(9, 5));
    for (const QString& m : mensajes) {
        const QStringList p = m.split(QLatin1Char(':'));
        const Mensaje::Rol rol = p[0] == u"a"   ? Mensaje::Rol::acta
                                 : p[0] == u"u" ? Mensaje::Rol::usuario
                                                : Mensaje::Rol::agente;
        c.mensajes << Mensaje::nuevo(rol, p[2], fecha, std::nullopt,
                                     p[1].isEmpty() ? std::nullopt : std::optional<QString>(p[1]));
        fecha = fecha.addSecs(60);
    }
    return c;
}

}

// Dispatch to the agent: what each instruction carries, how a turn's end is
// answered, and the phrases the room says while the agent works.
class TestDespachoSala : public QObject {
    Q_OBJECT

private slots:
    // In a meeting the agent reads who asks and the notes since the last
    // instruction; elsewhere the instruction goes as said.
    void envio_data()
    {
        QTest::addColumn<bool>("reunion");
        QTest::addColumn<QString>("hablante");
        QTest::addColumn<QStringList>("mensajes");
        QTest::addColumn<QString>("mostrar");
        QTest::addColumn<QString>("instruccion");
        QTest::addColumn<QString>("mostrado");
        QTest::addColumn<QString>("firmante");
        const QString cabecera = "Lo que se conversó recién en la reunión (puede tener errores de dictado):\n";
        QTest::newRow("fuera de reunión, tal cual") << false << "Ana" << QStringList{"a:Luis:una nota"} << ""
                                                    << "pinta el botón"
                                                    << ""
                                                    << "";
        QTest::newRow("reunión, quien habló firma") << true << "Ana" << QStringList{} << ""
                                                    << "Ana dice: pinta el botón"
                                                    << "pinta el botón"
                                                    << "Ana";
        QTest::newRow("reunión, nadie identificado") << true << "" << QStringList{} << ""
                                                     << "Alguien dice: pinta el botón"
                                                     << "pinta el botón"
                                                     << "Participante";
        QTest::newRow("lo mostrado se respeta") << true << "" << QStringList{} << "Haz la minuta"
                                                << "Alguien dice: pinta el botón"
                                                << "Haz la minuta"
                                                << "Participante";
        QTest::newRow("actas desde el último pedido")
            << true << "Ana"
            << QStringList{"a:Luis:antes", "u::otro pedido", "g::hecho", "a:Luis:azul", "a::mejor rojo"} << ""
            << cabecera + "[09:08] Luis: azul\n[09:09] Alguien: mejor rojo\n\nAna dice: pinta el botón"
            << "pinta el botón"
            << "Ana";
        QStringList dieciseis;
        QString ultimas;
        for (int i = 0; i < 16; ++i) {
            dieciseis << QStringLiteral("a:Luis:nota %1").arg(i);
            if (i > 0)
                ultimas +=
                    QStringLiteral("[%1] Luis: nota %2\n").arg(QTime(9, 5).addSecs(60 * i).toString("HH:mm")).arg(i);
        }
        QTest::newRow("solo las últimas 15 actas")
            << true << "" << dieciseis << "" << cabecera + ultimas + "\nAlguien dice: pinta el botón"
            << "pinta el botón"
            << "Participante";
    }
    void envio()
    {
        QFETCH(bool, reunion);
        QFETCH(QString, hablante);
        QFETCH(QStringList, mensajes);
        QFETCH(QString, mostrar);
        const auto opcional = [](const QString& s) { return s.isEmpty() ? std::nullopt : std::optional<QString>(s); };
        const DespachoSala::Envio e = DespachoSala::envio(
            QStringLiteral("pinta el botón"), opcional(mostrar), conversacion(reunion, mensajes),
            hablante.isEmpty() ? std::nullopt : std::optional<Perfil>(perfil(hablante)));
        QTEST(e.instruccion, "instruccion");
        QTEST(e.mostrado.value_or(QString()), "mostrado");
        QTEST(e.firmante.value_or(QString()), "firmante");
    }

    void envioSinConversacion()
    {
        const auto e = DespachoSala::envio(QStringLiteral("hola"), std::nullopt, std::nullopt, perfil("Ana"));
        QCOMPARE(e.instruccion, QStringLiteral("hola"));
        QVERIFY(!e.mostrado && !e.firmante);
    }

    // Two of the acknowledgements name the person; none says ", ." alone.
    void acuses_data()
    {
        QTest::addColumn<QString>("nombre");
        QTest::addColumn<int>("nombran");
        QTest::newRow("con nombre") << "Ana" << 2;
        QTest::newRow("sin nombre") << "" << 0;
    }
    void acuses()
    {
        QFETCH(QString, nombre);
        const QStringList frases = DespachoSala::acuses(nombre.isEmpty() ? std::nullopt
                                                                         : std::optional<Perfil>(perfil(nombre)));
        QCOMPARE(frases.size(), 5);
        QCOMPARE(frases.first(), nombre.isEmpty() ? QStringLiteral("Entendido. Voy con eso.")
                                                  : QStringLiteral("Entendido, Ana. Voy con eso."));
        int nombran = 0;
        for (const QString& f : frases) {
            QVERIFY2(!f.contains(QStringLiteral(", .")), qPrintable(f));
            nombran += !nombre.isEmpty() && f.contains(nombre);
        }
        QTEST(nombran, "nombran");
    }

    // Without echo cancellation the room waits for whoever talks.
    void alguienHabla_data()
    {
        QTest::addColumn<QString>("transcripcion");
        QTest::addColumn<int>("vozHace");
        QTest::addColumn<bool>("habla");
        QTest::newRow("palabras en pantalla") << "quiero que" << -1 << true;
        QTest::newRow("voz hace 999 ms") << "" << 999 << true;
        QTest::newRow("voz hace 1 s") << "" << 1000 << false;
        QTest::newRow("nunca hubo voz") << "" << -1 << false;
    }
    void alguienHabla()
    {
        QFETCH(QString, transcripcion);
        QFETCH(int, vozHace);
        const QDateTime voz = vozHace < 0 ? QDateTime() : origen.addMSecs(-vozHace);
        QTEST(DespachoSala::alguienHabla(transcripcion, voz, origen), "habla");
    }

    void fraseDeActividad_data()
    {
        QTest::addColumn<QString>("actividad");
        QTest::addColumn<QString>("frase");
        QTest::newRow("con puntos suspensivos") << "Leyendo archivos…"
                                                << "Leyendo archivos.";
        QTest::newRow("pensando no se dice") << "Pensando…"
                                             << "";
        QTest::newRow("pensando sin puntos") << "Pensando"
                                             << "";
        QTest::newRow("pensando en algo sí") << "Pensando en la cocina"
                                             << "Pensando en la cocina.";
    }
    void fraseDeActividad()
    {
        QFETCH(QString, actividad);
        QTEST(DespachoSala::fraseDeActividad(actividad).value_or(QString()), "frase");
    }

    // A finished turn: said whole, drained from the stream, or not said.
    void fin_data()
    {
        QTest::addColumn<bool>("enVoz");
        QTest::addColumn<bool>("detenido");
        QTest::addColumn<QString>("respuesta");
        QTest::addColumn<bool>("fragmentos");
        QTest::addColumn<DespachoSala::Fin>("fin");
        QTest::newRow("nada llegó en partes")
            << true << false << "Listo." << false << DespachoSala::Fin::decirRespuesta;
        QTest::newRow("llegó en partes") << true << false << "Listo." << true << DespachoSala::Fin::vaciarCola;
        QTest::newRow("sin voz") << false << false << "Listo." << false << DespachoSala::Fin::soloPendiente;
        QTest::newRow("detenido") << true << true << "Listo." << true << DespachoSala::Fin::soloPendiente;
        QTest::newRow("ignorado") << true << false << "Hecho (ignorado)" << false << DespachoSala::Fin::soloPendiente;
    }
    void fin()
    {
        QFETCH(bool, enVoz);
        QFETCH(bool, detenido);
        QFETCH(QString, respuesta);
        QFETCH(bool, fragmentos);
        QTEST(DespachoSala::fin(enVoz, detenido, respuesta, fragmentos), "fin");
    }

    void respuesta_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("dicho");
        QTest::newRow("bien, sin marcas") << "**Listo**, revisa `main.cpp`." << true << "Listo, revisa main.cpp.";
        QTest::newRow("mal, el aviso") << "Error: 401" << false
                                       << "Tuve un problema con eso. Te dejé el detalle en pantalla.";
    }
    void respuesta()
    {
        QFETCH(QString, texto);
        QFETCH(bool, ok);
        QTEST(DespachoSala::respuesta(texto, ok), "dicho");
    }

    // Only the first sentence, the title cut to 50 characters.
    void fondoTerminado()
    {
        const QString titulo = QString(60, QLatin1Char('x'));
        QCOMPARE(DespachoSala::fondoTerminado(titulo, QStringLiteral("Subí el sitio. Además limpié todo.")),
                 QStringLiteral("Terminé lo de ") + QString(50, QLatin1Char('x')) + QStringLiteral(". Subí el sitio"));
    }

    // The chooser's answer is kept in range; without one the first phrase.
    void elegir_data()
    {
        QTest::addColumn<bool>("conAzar");
        QTest::addColumn<int>("azar");
        QTest::addColumn<int>("n");
        QTest::addColumn<int>("elegida");
        QTest::newRow("sin elector") << false << 0 << 5 << 0;
        QTest::newRow("en rango") << true << 3 << 5 << 3;
        QTest::newRow("pasado del final") << true << 9 << 5 << 4;
        QTest::newRow("negativo") << true << -2 << 5 << 0;
        QTest::newRow("ninguna frase") << true << 3 << 0 << 0;
    }
    void elegir()
    {
        QFETCH(bool, conAzar);
        QFETCH(int, azar);
        QFETCH(int, n);
        DespachoSala d(conAzar ? std::function<int(int)>([azar](int) { return azar; }) : nullptr);
        QTEST(d.elegir(n), "elegida");
    }

    // Instructions noted while the agent works leave in order, each with
    // who said it; dropping them answers how many went.
    void pendientes()
    {
        DespachoSala d;
        const Perfil ana = perfil(QStringLiteral("Ana"));
        QCOMPARE(d.anotar({QStringLiteral("uno"), std::nullopt, ana}), std::size_t(1));
        QCOMPARE(d.anotar({QStringLiteral("dos"), QStringLiteral("Dos"), std::nullopt}), std::size_t(2));
        QCOMPARE(d.textos(), (QStringList{"uno", "dos"}));
        const auto primero = d.siguiente();
        QCOMPARE(primero->texto, QStringLiteral("uno"));
        QCOMPARE(primero->hablante->id, ana.id);
        QCOMPARE(d.anotar({QStringLiteral("tres"), std::nullopt, std::nullopt}), std::size_t(2));
        QCOMPARE(d.siguiente()->mostrar, std::optional<QString>(QStringLiteral("Dos")));
        QCOMPARE(d.descartarPendientes(), std::size_t(1));
        QVERIFY(!d.hayPendientes());
        QVERIFY(!d.siguiente());
        QCOMPARE(d.descartarPendientes(), std::size_t(0));
    }

    // The acknowledgement queued is taken back once when the answer starts;
    // a new turn drops it. `a` acknowledges, `t` starts a turn.
    void acuse_data()
    {
        QTest::addColumn<QString>("pasos");
        QTest::addColumn<QString>("tomado");
        QTest::newRow("acuse en cola") << "a"
                                       << "Dale, me pongo a trabajar.";
        QTest::newRow("un turno nuevo lo quita") << "at"
                                                 << "";
        QTest::newRow("acuse del turno nuevo") << "ta"
                                               << "Dale, me pongo a trabajar.";
        QTest::newRow("sin acuse") << ""
                                   << "";
    }
    void acuse()
    {
        QFETCH(QString, pasos);
        DespachoSala d([](int) { return 1; });
        for (QChar c : pasos) {
            if (c == u'a')
                QCOMPARE(d.acusar(DespachoSala::acuses(std::nullopt)), QStringLiteral("Dale, me pongo a trabajar."));
            else
                d.empiezaTurno(origen);
        }
        QTEST(d.tomarAcuse().value_or(QString()), "tomado");
        QVERIFY(!d.tomarAcuse());
    }

    // The announcement that the last turn went aside is said once.
    void anuncioFondo()
    {
        DespachoSala d;
        QVERIFY(!d.tomarAnuncioFondo());
        d.anunciarFondo();
        QVERIFY(d.tomarAnuncioFondo());
        QVERIFY(!d.tomarAnuncioFondo());
    }

    void asentir_data()
    {
        QTest::addColumn<int>("palabras");
        QTest::addColumn<bool>("cancelaEco");
        QTest::addColumn<bool>("asintio");
        QTest::addColumn<int>("desdeUltimo");
        QTest::addColumn<bool>("asiente");
        QTest::newRow("larga con eco cancelado") << 14 << true << true << 8001 << true;
        QTest::newRow("corta") << 13 << true << true << 8001 << false;
        QTest::newRow("sin cancelar eco") << 20 << false << true << 8001 << false;
        QTest::newRow("asintió hace 8 s") << 20 << true << true << 8000 << false;
        QTest::newRow("nunca asintió") << 14 << true << false << 0 << true;
    }
    void asentir()
    {
        DespachoSala d;
        QFETCH(int, palabras);
        QFETCH(bool, cancelaEco);
        QFETCH(bool, asintio);
        QFETCH(int, desdeUltimo);
        if (asintio)
            QCOMPARE(d.asentir(origen), QStringLiteral("Ajá."));
        QTEST(d.puedeAsentir(palabras, cancelaEco, origen.addMSecs(desdeUltimo)), "asiente");
    }

    void actividadReciente()
    {
        DespachoSala d;
        QVERIFY(!d.actividadReciente(origen));
        d.actividadDicha(origen);
        QVERIFY(d.actividadReciente(origen.addMSecs(9000)));
        QVERIFY(!d.actividadReciente(origen.addMSecs(9001)));
        // A turn that starts counts as activity just said.
        d.empiezaTurno(origen.addSecs(60));
        QVERIFY(d.actividadReciente(origen.addSecs(65)));
    }
};

QTEST_GUILESS_MAIN(TestDespachoSala)
#include "TestDespachoSala.moc"
