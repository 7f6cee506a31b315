#include "comun/OracionesHabladas.h"
#include "projects/ColaHabla.h"

#include <QTest>

#include <deque>
#include <memory>

// The room's speech queue over a voice that finishes each text when the
// test says so: streamed answer -> spoken sentences, and what a cut-off
// or a silencing does to the queue.
class TestColaHabla : public QObject {
    Q_OBJECT

    QStringList dichos;
    std::deque<std::function<void(bool)>> enCurso;
    bool activa = true;
    std::unique_ptr<ColaHabla> cola;

    // The oldest text still being said ends, heard whole or cut off.
    bool terminar(bool oido)
    {
        if (enCurso.empty())
            return false;
        auto fin = std::move(enCurso.front());
        enCurso.pop_front();
        fin(oido);
        return true;
    }

    void oirTodo()
    {
        while (terminar(true)) {
        }
    }

private slots:
    void init()
    {
        dichos.clear();
        enCurso.clear();
        activa = true;
        cola = std::make_unique<ColaHabla>(
            [this](const QString& texto, std::function<void(bool)> fin) {
                dichos << texto;
                enCurso.push_back(std::move(fin));
            },
            [this] { return activa; });
    }

    void respuesta_data()
    {
        filasDeOracionesHabladas();
        QTest::newRow("oración entre fragmentos")
            << QStringList{"Voy a revisar el ", "archivo principal. Luego", " te cuento."}
            << QStringList{"Voy a revisar el archivo principal.", "Luego te cuento."};
        QTest::newRow("coma de una oración posterior")
            << QStringList{"Primera oración ya dicha. Y luego una coma lejana en esta frase larga, que no corta."}
            << QStringList{"Primera oración ya dicha.", "Y luego una coma lejana en esta frase larga, que no corta."};
        QTest::newRow("cercas en una línea") << QStringList{"Antes de nada: ```x``` fin.\n", "Y esto se dice.\n"}
                                             << QStringList{"Antes de nada:", "Y esto se dice."};
    }

    // Each fragment as it streams, the rest at the end of the block, and
    // every sentence heard whole.
    void respuesta()
    {
        QFETCH(QStringList, fragmentos);
        cola->nuevaRespuesta();
        for (const QString& f : fragmentos)
            cola->agregar(f);
        QVERIFY(cola->recibioFragmento());
        cola->extraer(true);
        oirTodo();
        QTEST(dichos, "dichos");
        QVERIFY(!cola->hablando());
    }

    // A new answer starts its limits and its code state again.
    void nuevaRespuesta()
    {
        cola->agregar(QStringLiteral("Uno dos tres cuatro. Cinco seis siete ocho. Nueve diez once doce. "
                                     "Trece catorce quince. Dieciséis diecisiete.\n```\n"));
        cola->extraer(true);
        cola->nuevaRespuesta();
        QVERIFY(!cola->recibioFragmento());
        cola->agregar(QStringLiteral("Otra respuesta aquí.\n"));
        oirTodo();
        QCOMPARE(dichos.last(), QStringLiteral("Otra respuesta aquí."));
    }

    // A sentence cut off stops the queue and runs its end step once; the
    // rest waits for the next text. A text taken back is never said.
    void cortada()
    {
        int vaciados = 0;
        cola->encolar(QStringLiteral("Uno."));
        cola->encolar(QStringLiteral("Dos."));
        cola->encolar(QStringLiteral("Tres."));
        cola->quitar(QStringLiteral("Dos."));
        cola->alVaciar([&] { ++vaciados; });
        QVERIFY(terminar(false));
        QCOMPARE(dichos, QStringList{"Uno."});
        QVERIFY(!cola->hablando());
        QCOMPARE(vaciados, 1);
        cola->encolar(QStringLiteral("Cuatro."));
        oirTodo();
        QCOMPARE(dichos, (QStringList{"Uno.", "Tres.", "Cuatro."}));
        QCOMPARE(vaciados, 1);
    }

    // Silencing empties the queue and hands back the end step unrun; the
    // late end of the silenced sentence moves nothing.
    void callada()
    {
        int vaciados = 0;
        cola->encolar(QStringLiteral("Uno."));
        cola->encolar(QStringLiteral("Dos."));
        cola->alVaciar([&] { ++vaciados; });
        const auto pendiente = cola->callar();
        QVERIFY(pendiente);
        QVERIFY(cola->vacia());
        QVERIFY(!cola->hablando());
        oirTodo();
        QCOMPARE(dichos, QStringList{"Uno."});
        QCOMPARE(vaciados, 0);
        QVERIFY(!cola->callar());
        cola->encolar(QStringLiteral("Tres."));
        oirTodo();
        QCOMPARE(dichos, (QStringList{"Uno.", "Tres."}));
    }

    // Silenced half-way, the answer that keeps streaming is not spoken,
    // code state kept; once the person was heard out, or a new answer
    // begins, sentences speak again.
    void calladaMientrasLlega_data()
    {
        QTest::addColumn<bool>("nueva");
        QTest::newRow("la persona fue oída") << false;
        QTest::newRow("otra respuesta") << true;
    }

    void calladaMientrasLlega()
    {
        QFETCH(bool, nueva);
        cola->agregar(QStringLiteral("Primera oración aquí. Segunda oración aquí. "));
        QVERIFY(terminar(true));
        cola->callar();
        oirTodo();
        cola->agregar(QStringLiteral("Tercera oración aquí.\n```\n"));
        cola->agregar(QStringLiteral("Cuarta oración aquí.\n"));
        cola->extraer(true);
        oirTodo();
        QCOMPARE(dichos, (QStringList{"Primera oración aquí.", "Segunda oración aquí."}));
        if (nueva) {
            cola->nuevaRespuesta();
            cola->agregar(QStringLiteral("Quinta oración aquí.\n"));
        } else {
            // The code block opened while silenced closes here.
            cola->reanudar();
            cola->agregar(QStringLiteral("```\nQuinta oración aquí.\n"));
        }
        oirTodo();
        QCOMPARE(dichos.last(), QStringLiteral("Quinta oración aquí."));
        QCOMPARE(dichos.size(), 3);
    }

    // Outside a session nothing is said and the answer waits in the buffer.
    void inactiva()
    {
        activa = false;
        cola->agregar(QStringLiteral("Una oración completa. "));
        cola->extraer(true);
        QVERIFY(dichos.isEmpty());
        activa = true;
        cola->extraer(true);
        oirTodo();
        QCOMPARE(dichos, QStringList{"Una oración completa."});
    }
};

QTEST_GUILESS_MAIN(TestColaHabla)
#include "TestColaHabla.moc"
