#include "plataforma/MovimientoReducido.h"
#include "vistas/Resorte.h"

#include <QColor>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include <cmath>

// The views' one spring: its curve, its end, and how the animation built
// on it moves, restarts, and gives way to a desktop that wants less motion.
class TestResorte : public QObject {
    Q_OBJECT

    // Every value the animation passes through until it rests.
    static QList<double> recorrido(AnimacionResorte& a, const QVariant& hasta)
    {
        QList<double> valores;
        auto c = connect(&a, &QVariantAnimation::valueChanged, &a, [&](const QVariant& v) { valores << v.toDouble(); });
        a.ir(hasta);
        const bool termino = QTest::qWaitFor([&] { return a.state() == QAbstractAnimation::Stopped; }, 5000);
        disconnect(c);
        return termino ? valores : QList<double>{};
    }

private slots:
    void cleanup() { MovimientoReducido::compartido().fijar(false); }

    void fraccion_data()
    {
        QTest::addColumn<double>("respuesta");
        QTest::addColumn<double>("t");
        QTest::addColumn<double>("fraccion");
        // ω = 2π / response; at ωt = 1 it has gone 1 − 2/e of the way.
        QTest::newRow("antes") << 0.5 << -0.1 << 0.0;
        QTest::newRow("inicio") << 0.5 << 0.0 << 0.0;
        QTest::newRow("ωt = 1") << 0.5 << 0.5 / (2 * M_PI) << 1 - 2 / M_E;
        QTest::newRow("un cuarto") << 0.5 << 0.125 << 1 - (1 + M_PI / 2) * std::exp(-M_PI / 2);
        QTest::newRow("media respuesta") << 0.5 << 0.25 << 1 - (1 + M_PI) * std::exp(-M_PI);
        QTest::newRow("una respuesta") << 0.5 << 0.5 << 1 - (1 + 2 * M_PI) * std::exp(-2 * M_PI);
        QTest::newRow("fondo, media") << 1.2 << 0.6 << 1 - (1 + M_PI) * std::exp(-M_PI);
        QTest::newRow("lejos") << 0.5 << 10.0 << 1.0;
    }

    void fraccion()
    {
        QFETCH(double, respuesta);
        QFETCH(double, t);
        QFETCH(double, fraccion);
        QVERIFY(std::abs(Resorte::fraccion(respuesta, t) - fraccion) < 1e-9);
    }

    // It ends as soon as what is left falls within the threshold, not before.
    void asentamiento_data()
    {
        QTest::addColumn<double>("respuesta");
        QTest::addColumn<double>("distancia");
        QTest::addColumn<double>("umbral");
        QTest::newRow("opacidad") << 0.5 << 1.0 << Resorte::umbralUnidad;
        QTest::newRow("color del fondo") << 1.2 << 0.4 << Resorte::umbralUnidad;
        QTest::newRow("600 puntos") << 0.5 << 600.0 << Resorte::umbralPixel;
        QTest::newRow("hacia atrás") << 0.5 << -80.0 << Resorte::umbralPixel;
        QTest::newRow("ya está") << 0.5 << 0.3 << Resorte::umbralPixel;
    }

    void asentamiento()
    {
        QFETCH(double, respuesta);
        QFETCH(double, distancia);
        QFETCH(double, umbral);
        const double t = Resorte::asentamiento(respuesta, distancia, umbral);
        const double d = std::abs(distancia);
        if (d <= umbral) {
            QCOMPARE(t, 0.0);
            return;
        }
        QVERIFY(d * (1 - Resorte::fraccion(respuesta, t)) <= umbral * (1 + 1e-9));
        QVERIFY(d * (1 - Resorte::fraccion(respuesta, t * 0.99)) > umbral);
        // A wide move takes a few responses, never many.
        QVERIFY(t < 3 * respuesta);
    }

    void distancia_data()
    {
        QTest::addColumn<QVariant>("desde");
        QTest::addColumn<QVariant>("hasta");
        QTest::addColumn<double>("distancia");
        QTest::newRow("número") << QVariant(0.25) << QVariant(1.0) << 0.75;
        QTest::newRow("color") << QVariant(QColor(0, 122, 255)) << QVariant(QColor(255, 149, 0)) << 1.0;
        QTest::newRow("punto") << QVariant(QPointF(0, 0)) << QVariant(QPointF(3, 4)) << 5.0;
        QTest::newRow("rectángulo") << QVariant(QRect(0, 0, 10, 10)) << QVariant(QRect(0, 0, 30, 10)) << 20.0;
    }

    void distancia()
    {
        QFETCH(QVariant, desde);
        QFETCH(QVariant, hasta);
        QTEST(Resorte::distancia(desde, hasta), "distancia");
    }

    // Up, then down: each move leaves at once, never goes back nor past
    // its target, and rests exactly on it within its settling time.
    void mueveSinPasarse_data()
    {
        QTest::addColumn<double>("desde");
        QTest::addColumn<double>("hasta");
        QTest::newRow("aparece") << 0.0 << 1.0;
        QTest::newRow("desaparece") << 1.0 << 0.0;
    }

    void mueveSinPasarse()
    {
        QFETCH(double, desde);
        QFETCH(double, hasta);
        AnimacionResorte a(Resorte::respuesta, Resorte::umbralUnidad);
        a.fijar(desde);
        const QList<double> valores = recorrido(a, hasta);
        QVERIFY(valores.size() > 2);
        const double sentido = hasta > desde ? 1 : -1;
        double antes = desde;
        for (double v : valores) {
            QVERIFY2((v - antes) * sentido >= 0, qPrintable(QString::number(v)));
            QVERIFY((hasta - v) * sentido >= 0);
            antes = v;
        }
        QCOMPARE(valores.last(), hasta);
        QCOMPARE(a.actual().toDouble(), hasta);
        QVERIFY(a.duration() <= std::ceil(1000 * Resorte::asentamiento(Resorte::respuesta, 1, Resorte::umbralUnidad)));
    }

    // A new target mid-way starts from the value shown, with no jump.
    void reanudaDondeVa()
    {
        AnimacionResorte a(Resorte::respuesta, Resorte::umbralUnidad);
        a.fijar(0.0);
        a.ir(1.0);
        a.pause();
        a.setCurrentTime(a.duration() / 4);
        const double mitad = a.actual().toDouble();
        QVERIFY(mitad > 0.3 && mitad < 1);
        QList<double> valores;
        connect(&a, &QVariantAnimation::valueChanged, &a, [&](const QVariant& v) { valores << v.toDouble(); });
        a.ir(0.0);
        QCOMPARE(a.startValue().toDouble(), mitad);
        a.pause();
        a.setCurrentTime(0);
        a.setCurrentTime(10);
        QVERIFY(!valores.isEmpty());
        QVERIFY(std::abs(valores.first() - mitad) < 0.05);
        QVERIFY(valores.last() <= mitad);
        // The same target again leaves the move alone.
        const int duracion = a.duration();
        a.ir(0.0);
        QCOMPARE(a.state(), QAbstractAnimation::Paused);
        QCOMPARE(a.duration(), duracion);
    }

    // With less motion asked for, or nobody to see it, it is there at once.
    void llegaAlInstante_data()
    {
        QTest::addColumn<bool>("reducido");
        QTest::addColumn<bool>("visible");
        QTest::newRow("movimiento reducido") << true << true;
        QTest::newRow("vista oculta") << false << false;
    }

    void llegaAlInstante()
    {
        QFETCH(bool, reducido);
        QFETCH(bool, visible);
        QWidget vista;
        if (visible)
            vista.show();
        MovimientoReducido::compartido().fijar(reducido);
        AnimacionResorte a(Resorte::respuesta, Resorte::umbralUnidad);
        a.fijarVista(&vista);
        a.fijar(0.0);
        QSignalSpy valores(&a, &QVariantAnimation::valueChanged);
        a.ir(1.0);
        QCOMPARE(a.state(), QAbstractAnimation::Stopped);
        QCOMPARE(a.actual().toDouble(), 1.0);
        QCOMPARE(valores.size(), 1);
    }

    // Asked for less motion mid-way, it ends there and then.
    void reducidoAMitad()
    {
        AnimacionResorte a(Resorte::respuesta, Resorte::umbralUnidad);
        a.fijar(0.0);
        a.ir(1.0);
        QCOMPARE(a.state(), QAbstractAnimation::Running);
        MovimientoReducido::compartido().fijar(true);
        QCOMPARE(a.state(), QAbstractAnimation::Stopped);
        QCOMPARE(a.actual().toDouble(), 1.0);
    }
};

QTEST_MAIN(TestResorte)
#include "TestResorte.moc"
