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
        QTest::addColumn<double>("velocidad");
        QTest::addColumn<double>("fraccion");
        // ω = 2π / response; at ωt = 1 it has gone 1 − 2/e of the way.
        const double w = 4 * M_PI;
        QTest::newRow("antes") << 0.5 << -0.1 << 0.0 << 0.0;
        QTest::newRow("inicio") << 0.5 << 0.0 << 0.0 << 0.0;
        QTest::newRow("ωt = 1") << 0.5 << 0.5 / (2 * M_PI) << 0.0 << 1 - 2 / M_E;
        QTest::newRow("un cuarto") << 0.5 << 0.125 << 0.0 << 1 - (1 + M_PI / 2) * std::exp(-M_PI / 2);
        QTest::newRow("media respuesta") << 0.5 << 0.25 << 0.0 << 1 - (1 + M_PI) * std::exp(-M_PI);
        QTest::newRow("una respuesta") << 0.5 << 0.5 << 0.0 << 1 - (1 + 2 * M_PI) * std::exp(-2 * M_PI);
        QTest::newRow("fondo, media") << 1.2 << 0.6 << 0.0 << 1 - (1 + M_PI) * std::exp(-M_PI);
        QTest::newRow("lejos") << 0.5 << 10.0 << 0.0 << 1.0;
        // Restarted while moving: at ωt = 1, having left at the speed ω away
        // from the target, it is still further away (1 − 3/e); at ω towards
        // it, 1 − 1/e of the way on.
        QTest::newRow("reanudado, hacia atrás") << 0.5 << 1 / w << -w << 1 - 3 / M_E;
        QTest::newRow("reanudado, hacia delante") << 0.5 << 1 / w << w << 1 - 1 / M_E;
        QTest::newRow("reanudado, lejos") << 0.5 << 10.0 << -w << 1.0;
    }

    // The value, and the speed as the change of the value.
    void fraccion()
    {
        QFETCH(double, respuesta);
        QFETCH(double, t);
        QFETCH(double, velocidad);
        QFETCH(double, fraccion);
        QVERIFY(std::abs(Resorte::fraccion(respuesta, t, velocidad) - fraccion) < 1e-9);
        const double h = 1e-6;
        const double cambio = (Resorte::fraccion(respuesta, std::max(t, 0.0) + h, velocidad)
                               - Resorte::fraccion(respuesta, std::max(t, 0.0) - h, velocidad))
                              / (2 * h);
        if (t > h)
            QVERIFY2(std::abs(Resorte::rapidez(respuesta, t, velocidad) - cambio) < 1e-5,
                     qPrintable(QString::number(cambio)));
        QCOMPARE(Resorte::rapidez(respuesta, 0, velocidad), velocidad);
    }

    // It ends as soon as what is left falls within the threshold, not before.
    void asentamiento_data()
    {
        QTest::addColumn<double>("respuesta");
        QTest::addColumn<double>("distancia");
        QTest::addColumn<double>("umbral");
        QTest::addColumn<double>("velocidad");
        QTest::newRow("opacidad") << 0.5 << 1.0 << Resorte::umbralUnidad << 0.0;
        QTest::newRow("color del fondo") << 1.2 << 0.4 << Resorte::umbralUnidad << 0.0;
        QTest::newRow("600 puntos") << 0.5 << 600.0 << Resorte::umbralPixel << 0.0;
        QTest::newRow("hacia atrás") << 0.5 << -80.0 << Resorte::umbralPixel << 0.0;
        QTest::newRow("ya está") << 0.5 << 0.3 << Resorte::umbralPixel << 0.0;
        // Restarted while moving: still going away, or so fast towards the
        // target that it passes it and comes back.
        QTest::newRow("reanudado alejándose") << 0.5 << 1.0 << Resorte::umbralUnidad << -8.0;
        QTest::newRow("reanudado pasándose") << 0.5 << 1.0 << Resorte::umbralUnidad << 40.0;
        QTest::newRow("reanudado sin pasarse") << 0.5 << 200.0 << Resorte::umbralPixel << 6.0;
    }

    // Within the threshold at its end and at every moment after, not before.
    void asentamiento()
    {
        QFETCH(double, respuesta);
        QFETCH(double, distancia);
        QFETCH(double, umbral);
        QFETCH(double, velocidad);
        const double t = Resorte::asentamiento(respuesta, distancia, umbral, velocidad);
        const double d = std::abs(distancia);
        if (d <= umbral) {
            QCOMPARE(t, 0.0);
            return;
        }
        const auto resto = [&](double s) { return d * std::abs(1 - Resorte::fraccion(respuesta, s, velocidad)); };
        QVERIFY(resto(t * 0.99) > umbral);
        for (double s = t; s < t + 3 * respuesta; s += respuesta / 100)
            QVERIFY2(resto(s) <= umbral * (1 + 1e-9), qPrintable(QString::number(s)));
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

    // A new target mid-way starts from the value shown and at the speed
    // it had, with no jump in either: back where it came from, further on,
    // and again and again on a list that grows while it moves.
    void reanuda_data()
    {
        QTest::addColumn<QList<double>>("destinos");
        QTest::addColumn<int>("ms");
        QTest::newRow("vuelve") << QList<double>{1.0, 0.0} << 120;
        QTest::newRow("más lejos") << QList<double>{1.0, 3.0} << 60;
        QTest::newRow("al principio") << QList<double>{1.0, 0.5} << 10;
        QTest::newRow("tres veces") << QList<double>{100.0, 250.0, 400.0} << 90;
    }

    void reanuda()
    {
        QFETCH(QList<double>, destinos);
        QFETCH(int, ms);
        AnimacionResorte a(Resorte::respuesta, Resorte::umbralUnidad);
        a.fijar(0.0);
        const auto en = [&](int t) {
            a.setCurrentTime(t);
            return a.actual().toDouble();
        };
        // The speed at `t` from the values shown around it, to the second order.
        const auto antes = [&](int t) { return (3 * en(t) - 4 * en(t - 1) + en(t - 2)) / 0.002; };
        const auto despues = [&](int t) { return (-3 * en(t) + 4 * en(t + 1) - en(t + 2)) / 0.002; };
        a.ir(destinos.first());
        a.pause();
        for (double destino : destinos.mid(1)) {
            const double rapidez = antes(ms);
            const double valor = en(ms);
            const double velocidad = a.velocidad();
            QVERIFY(std::abs(velocidad - rapidez) < 0.01 * std::abs(rapidez) + 1e-3);
            a.ir(destino);
            a.pause();
            QCOMPARE(a.startValue().toDouble(), valor);
            QCOMPARE(en(0), valor);
            QVERIFY(std::abs(a.velocidad() - velocidad) < 1e-9 * (1 + std::abs(velocidad)));
            QVERIFY2(std::abs(despues(0) - rapidez) < 0.01 * std::abs(rapidez) + 1e-3,
                     qPrintable(QStringLiteral("%1 → %2").arg(rapidez).arg(despues(0))));
        }
        // It rests on the last target, never past it, within its settling time.
        const double ultimo = destinos.last();
        const double sentido = ultimo > en(0) ? 1 : -1;
        for (int t = 0; t < a.duration(); t += 5)
            QVERIFY2((ultimo - en(t)) * sentido >= -Resorte::umbralUnidad, qPrintable(QString::number(t)));
        // The same target again leaves the move alone.
        const int duracion = a.duration();
        a.ir(ultimo);
        QCOMPARE(a.state(), QAbstractAnimation::Paused);
        QCOMPARE(a.duration(), duracion);
        QVERIFY(duracion < 3000 * Resorte::respuesta);
        QCOMPARE(en(a.duration()), ultimo);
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
