// Which piece listening lacks → what every notice says and offers.
#include "core/ConsejoEscucha.h"

#include <QTest>

using F = FaltaReconocimiento;
using A = ConsejoEscucha::Accion;
Q_DECLARE_METATYPE(FaltaReconocimiento)
Q_DECLARE_METATYPE(ConsejoEscucha::Accion)

class TestConsejoEscucha : public QObject {
    Q_OBJECT

    static const inline QString local = QStringLiteral("El audio se procesa en este computador.");

private slots:
    void consejo_data()
    {
        QTest::addColumn<bool>("microfono");
        QTest::addColumn<F>("pieza");
        QTest::addColumn<QString>("titulo");
        QTest::addColumn<QString>("enDetalle");
        QTest::addColumn<QString>("boton");
        QTest::addColumn<A>("accion");
        QTest::addColumn<bool>("tranquiliza");
        QTest::newRow("modelo") << true << F::modelo << "Falta el reconocimiento de voz en español"
                                << "Falta el modelo de reconocimiento de voz en español (39 MB)."
                                << "Instalar reconocimiento de voz (39 MB)" << A::instalar << true;
        QTest::newRow("biblioteca con modelo")
            << true << F::biblioteca << "Falta la biblioteca de reconocimiento de voz"
            << "El modelo en español ya está."
            << "Instalar biblioteca de voz" << A::instalar << true;
        QTest::newRow("biblioteca y modelo")
            << true << F::bibliotecaYModelo << "Falta el reconocimiento de voz en español"
            << "paquete npm «vosk»), y el modelo"
            << "Instalar reconocimiento de voz (39 MB)" << A::instalar << true;
        QTest::newRow("biblioteca rota") << true << F::bibliotecaRota
                                         << "La biblioteca de reconocimiento de voz no carga"
                                         << "registro de diagnóstico"
                                         << "Reinstalar biblioteca de voz" << A::instalar << false;
        QTest::newRow("modelo roto") << true << F::modeloRoto << "El modelo de voz en español no carga"
                                     << "dañado o incompleto"
                                     << "Reinstalar modelo de voz (39 MB)" << A::instalar << false;
        QTest::newRow("micrófono") << false << F::nada << "No hay un micrófono para escucharte"
                                   << "conecta uno y elígelo"
                                   << "Elegir micrófono" << A::elegirMicrofono << true;
        // The recognizer is mended first; the microphone is asked for too.
        QTest::newRow("micrófono y biblioteca")
            << false << F::biblioteca << "Faltan un micrófono y el reconocimiento de voz"
            << "Conecta también un micrófono."
            << "Instalar biblioteca de voz" << A::instalar << true;
    }

    void consejo()
    {
        QFETCH(bool, microfono);
        QFETCH(F, pieza);
        const auto c = ConsejoEscucha::consejo(microfono, pieza, QStringLiteral("39 MB"));
        QVERIFY(c);
        QTEST(c->titulo, "titulo");
        QFETCH(QString, enDetalle);
        QVERIFY2(c->detalle.contains(enDetalle), qPrintable(c->detalle));
        QTEST(c->boton, "boton");
        QTEST(c->accion, "accion");
        // An error is never followed by a reassurance.
        QTEST(c->detalle.endsWith(local), "tranquiliza");
        // The one sentence for the other places names the same piece, and
        // never a place to go.
        const QString frase = ConsejoEscucha::frase(microfono, pieza);
        QVERIFY(frase.startsWith(QStringLiteral("No puedo escucharte: ")));
        QVERIFY2(!frase.contains(QStringLiteral("paso de voz")) && !frase.contains(QStringLiteral("asistente")),
                 qPrintable(frase));
        QCOMPARE(frase.contains(QStringLiteral("libvosk")),
                 pieza != F::modelo && pieza != F::modeloRoto && pieza != F::nada);
        QCOMPARE(ConsejoEscucha::faltaBiblioteca(pieza), frase.contains(QStringLiteral("libvosk")));
    }

    void nadaQueDecir()
    {
        QVERIFY(!ConsejoEscucha::consejo(true, F::nada, QStringLiteral("39 MB")));
        QVERIFY(ConsejoEscucha::frase(true, F::nada).isEmpty());
    }
};

QTEST_APPLESS_MAIN(TestConsejoEscucha)
#include "TestConsejoEscucha.moc"
