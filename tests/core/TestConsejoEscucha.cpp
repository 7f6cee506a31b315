// Which piece listening lacks → what every notice says and offers.
#include "core/ConsejoEscucha.h"

#include <QTest>

using F = FaltaReconocimiento;
using A = ConsejoEscucha::Accion;
Q_DECLARE_METATYPE(FaltaReconocimiento)
Q_DECLARE_METATYPE(ConsejoEscucha::Accion)
Q_DECLARE_METATYPE(std::optional<QString>)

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

    // A notice set when something was missing follows the newest answer;
    // the room's other notices are not the table's to change.
    void renovar_data()
    {
        QTest::addColumn<std::optional<QString>>("aviso");
        QTest::addColumn<bool>("microfono");
        QTest::addColumn<F>("pieza");
        QTest::addColumn<std::optional<QString>>("queda");
        const auto frase = [](bool m, F p) { return std::optional(ConsejoEscucha::frase(m, p)); };
        const std::optional<QString> ninguno;
        const std::optional<QString> otro(QStringLiteral("El micrófono dejó de entregar audio."));
        QTest::newRow("instalada la biblioteca")
            << frase(true, F::bibliotecaYModelo) << true << F::modelo << frase(true, F::modelo);
        QTest::newRow("instalado todo") << frase(true, F::biblioteca) << true << F::nada << ninguno;
        QTest::newRow("falta además el micrófono")
            << frase(true, F::modelo) << false << F::modelo << frase(false, F::modelo);
        QTest::newRow("llegó el micrófono") << frase(false, F::nada) << true << F::nada << ninguno;
        QTest::newRow("otro aviso") << otro << true << F::nada << otro;
        QTest::newRow("sin aviso") << ninguno << false << F::modelo << ninguno;
    }

    void renovar()
    {
        QFETCH(std::optional<QString>, aviso);
        QFETCH(bool, microfono);
        QFETCH(F, pieza);
        QTEST(ConsejoEscucha::renovar(aviso, microfono, pieza), "queda");
    }
};

QTEST_APPLESS_MAIN(TestConsejoEscucha)
#include "TestConsejoEscucha.moc"
