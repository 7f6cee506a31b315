#include "comun/EntornoPrueba.h"
#include "ventana/Compositor.h"
#include "ventana/ListaMensajes.h"
#include "ventana/PantallaVacia.h"
#include "sala/TransicionSala.h"
#include "comun/Animaciones.h"
#include "comun/ContadorEventos.h"
#include "comun/ModoProyectosPrueba.h"
#include "plataforma/MovimientoReducido.h"
#include "onboarding/Stepper.h"
#include "vistas/BotonMicrofono.h"
#include "vistas/Fundido.h"
#include "vistas/Iconos.h"
#include "vistas/IndicadorActividad.h"
#include "vistas/SimboloAnimado.h"

#include <QAbstractAnimation>
#include <QLabel>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

using namespace std::chrono_literals;

// How the views move: each motion leaves at once, goes one way to its
// target and rests there; less motion asked for puts it there at once;
// nothing keeps running once every motion has ended.
class TestMovimientoVistas : public QObject {
    Q_OBJECT

    EntornoPrueba e;

    // The values `leer` passes through until `quieto` holds.
    static QList<double> seguir(const std::function<double()>& leer, const std::function<bool()>& quieto)
    {
        QList<double> valores{leer()};
        const bool termino = QTest::qWaitFor(
            [&] {
                if (valores.last() != leer())
                    valores << leer();
                return quieto();
            },
            5000);
        valores << leer();
        return termino ? valores : QList<double>{};
    }

    // Rises (or falls) to `hasta`, never back, never past.
    static bool monotono(const QList<double>& valores, double hasta)
    {
        if (valores.size() < 2 || valores.last() != hasta)
            return false;
        const double sentido = hasta >= valores.first() ? 1 : -1;
        for (int i = 1; i < valores.size(); ++i)
            if ((valores[i] - valores[i - 1]) * sentido < 0 || (hasta - valores[i]) * sentido < -1e-9)
                return false;
        return true;
    }

    static int temporizadores(const QObject& raiz)
    {
        int n = 0;
        for (const auto* t : raiz.findChildren<QTimer*>())
            n += t->isActive() ? 1 : 0;
        return n;
    }

private slots:
    void initTestCase() { Iconos::prepararTema(); }
    void init() { e.abrir(); }
    void cleanup()
    {
        MovimientoReducido::compartido().fijar(false);
        e.cerrar();
    }

    // The room comes in growing down from 1.02 and fading in, and goes away
    // the same way back; then it carries no effect at all.
    void salaEntraYSale_data()
    {
        QTest::addColumn<bool>("reducido");
        QTest::newRow("con movimiento") << false;
        QTest::newRow("movimiento reducido") << true;
    }

    void salaEntraYSale()
    {
        QFETCH(bool, reducido);
        MovimientoReducido::compartido().fijar(reducido);
        QWidget ventana;
        ventana.resize(400, 300);
        auto* sala = new QWidget(&ventana);
        sala->setGeometry(ventana.rect());
        // Paints itself whole at rest: faded, what is beneath must show.
        sala->setAttribute(Qt::WA_OpaquePaintEvent);
        sala->hide();
        ventana.show();
        QVERIFY(QTest::qWaitForWindowExposed(&ventana));
        TransicionSala t(sala);

        t.entrar();
        QVERIFY(sala->isVisible());
        if (reducido) {
            QCOMPARE(t.presencia(), 1.0);
            QVERIFY(!sala->graphicsEffect());
            t.salir();
            QVERIFY(!sala->isVisible());
            return;
        }
        QVERIFY(sala->graphicsEffect());
        QVERIFY(!sala->testAttribute(Qt::WA_OpaquePaintEvent));
        QVERIFY(monotono(seguir([&] { return t.presencia(); }, [&] { return !t.enCurso(); }), 1.0));
        QVERIFY(!sala->graphicsEffect());
        QVERIFY(sala->testAttribute(Qt::WA_OpaquePaintEvent));

        t.salir();
        QVERIFY(sala->isVisible());
        QVERIFY(monotono(seguir([&] { return t.presencia(); }, [&] { return !t.enCurso(); }), 0.0));
        QVERIFY(!sala->isVisible());
        QVERIFY(!sala->graphicsEffect());

        // Turned back mid-way, it goes on from where it is, at the speed it
        // had: a little further in, then all the way out, never past either end.
        t.entrar();
        QVERIFY(QTest::qWaitFor([&] { return t.presencia() > 0.4; }));
        const double antes = t.presencia();
        t.salir();
        QVERIFY(std::abs(t.presencia() - antes) < 0.1);
        QList<double> vuelta = seguir([&] { return t.presencia(); }, [&] { return !t.enCurso(); });
        QVERIFY(!vuelta.isEmpty());
        const auto cima = std::max_element(vuelta.begin(), vuelta.end());
        QVERIFY(*cima < 1.0);
        if (cima != vuelta.begin())
            QVERIFY(monotono(QList<double>(vuelta.begin(), cima + 1), *cima));
        QVERIFY(monotono(QList<double>(cima, vuelta.end()), 0.0));
        QVERIFY(!sala->isVisible());
    }

    // The step indicator fades from the last step's look to the new one's.
    void indicadorDePasos()
    {
        Stepper s(PasoConfig::bienvenida);
        s.show();
        QVERIFY(QTest::qWaitForWindowExposed(&s));
        QCOMPARE(s.avance(), 1.0);
        s.setPaso(PasoConfig::agentes);
        QCOMPARE(s.avance(), 0.0);
        QVERIFY(monotono(seguir([&] { return s.avance(); }, [&] { return animando(s) == 0; }), 1.0));

        MovimientoReducido::compartido().fijar(true);
        s.setPaso(PasoConfig::skills);
        QCOMPARE(s.avance(), 1.0);
    }

    // What a view showed fades away over what it shows now; nothing is
    // laid over a hidden view, nor with less motion asked for.
    void fundido()
    {
        QLabel l(QStringLiteral("Leyendo archivos"));
        l.show();
        QVERIFY(QTest::qWaitForWindowExposed(&l));
        Fundido::cruzar(&l);
        l.setText(QStringLiteral("Escribiendo"));
        QVERIFY(Fundido::encima(&l));
        QTRY_VERIFY(!Fundido::encima(&l));

        // A new theme mid-fade drops the picture of the old colours.
        Fundido::cruzar(&l);
        QCoreApplication::processEvents();
        QVERIFY(Fundido::encima(&l));
        const QPalette antes = QApplication::palette();
        QPalette oscura = antes;
        oscura.setColor(QPalette::Window, Qt::black);
        QApplication::setPalette(oscura);
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!Fundido::encima(&l));
        QApplication::setPalette(antes);

        MovimientoReducido::compartido().fijar(true);
        Fundido::cruzar(&l);
        QVERIFY(!Fundido::encima(&l));
        MovimientoReducido::compartido().fijar(false);
        l.hide();
        Fundido::cruzar(&l);
        QVERIFY(!Fundido::encima(&l));
    }

    // One status phrase fades into the next.
    void frasesDeActividad()
    {
        IndicadorActividad i;
        i.setTexto(QStringLiteral("Leyendo archivos"));
        i.show();
        QVERIFY(QTest::qWaitForWindowExposed(&i));
        i.setTexto(QStringLiteral("Escribiendo el plan"));
        QCOMPARE(i.opacidadTexto(), 0.0);
        QVERIFY(monotono(seguir([&] { return i.opacidadTexto(); },
                                [&] {
                                    return !Fundido::encima(i.findChild<QLabel*>(QStringLiteral("textoActividad")))
                                           && i.opacidadTexto() == 1;
                                }),
                         1.0));
    }

    void luzDelSimbolo_data()
    {
        QTest::addColumn<double>("posicion");
        QTest::addColumn<double>("fase");
        QTest::addColumn<bool>("encendida");
        QTest::newRow("al empezar, el borde") << 0.0 << 0.0 << true;
        QTest::newRow("al empezar, lo demás") << 0.5 << 0.0 << false;
        QTest::newRow("a media ronda, detrás") << 0.3 << 0.4 << true;
        QTest::newRow("a media ronda, delante") << 0.7 << 0.4 << false;
        QTest::newRow("todo encendido") << 1.0 << 0.8 << true;
        QTest::newRow("pausa final") << 0.2 << 0.9 << false;
    }

    void luzDelSimbolo()
    {
        QFETCH(double, posicion);
        QFETCH(double, fase);
        QFETCH(bool, encendida);
        QCOMPARE(SimboloAnimado::luz(posicion, fase) == 1.0, encendida);
    }

    // The welcome symbol's light goes round and round while on screen; the
    // final symbol pulses once, dimming and coming back whole.
    void simbolos()
    {
        QCOMPARE(SimboloAnimado::pulso(0), 1.0);
        QVERIFY(SimboloAnimado::pulso(0.5) < 0.6);
        QCOMPARE(SimboloAnimado::pulso(1), 1.0);

        SimboloAnimado bienvenida(QStringLiteral("waveform.circle.fill"), 84, SimboloAnimado::Efecto::colorVariable);
        QVERIFY(!bienvenida.animando());
        bienvenida.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bienvenida));
        QVERIFY(bienvenida.animando());
        // Past the end of a round it starts the next.
        QVERIFY(QTest::qWaitFor([&] { return bienvenida.fase() > 0.9; }));
        QVERIFY(QTest::qWaitFor([&] { return bienvenida.fase() < 0.1; }));
        QVERIFY(bienvenida.animando());
        bienvenida.hide();
        QVERIFY(!bienvenida.animando());

        SimboloAnimado sello(QStringLiteral("checkmark.seal.fill"), 72, SimboloAnimado::Efecto::pulso);
        sello.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sello));
        QVERIFY(sello.animando());
        QTRY_VERIFY(!sello.animando());
        sello.hide();
        sello.show();
        QVERIFY(!sello.animando());

        MovimientoReducido::compartido().fijar(true);
        SimboloAnimado quieto(QStringLiteral("waveform.circle.fill"), 84, SimboloAnimado::Efecto::colorVariable);
        quieto.show();
        QVERIFY(!quieto.animando());
    }

    // The microphone's ring eases to each new level; its symbol is replaced
    // by the next one, growing in.
    void botonMicrofono()
    {
        e.modo->iniciar();
        QVERIFY(QTest::qWaitFor([&] { return e.modo->activo(); }));
        ModoProyectosPrueba m{*e.modo};
        m.estado(ModoProyectos::Estado::escuchando);
        BotonMicrofono b(e.entorno(), 104, true);
        b.show();
        QVERIFY(QTest::qWaitForWindowExposed(&b));
        QTRY_COMPARE(b.reemplazo(), 1.0);
        m.nivel(0.8f);
        QVERIFY(monotono(seguir([&] { return b.nivelMostrado(); }, [&] { return animando(b) == 0; }), double(0.8f)));
        m.nivel(0.2f);
        QVERIFY(monotono(seguir([&] { return b.nivelMostrado(); }, [&] { return animando(b) == 0; }), double(0.2f)));

        // With the clock held still, an easing ring waits for the clock's
        // next span to be drawn again: only where it comes to rest is.
        ContadorEventos pinturas({QEvent::Paint});
        b.installEventFilter(&pinturas);
        m.nivel(0.9f);
        QVERIFY(QTest::qWaitFor([&] { return animando(b) == 0; }));
        QTest::qWait(50);
        QCOMPARE(pinturas.cuantos, 1);
        b.removeEventFilter(&pinturas);
        const QImage dibujo = b.grab().toImage();
        const double radio = 104 / 2.0 * *BotonMicrofono::escalaAnillo(true, 0.9f);
        const QPointF centro = QRectF(b.rect()).center();
        QVERIFY(dibujo.pixel((centro + QPointF(radio - 2, 0)).toPoint()) != dibujo.pixel(0, 0));
        QCOMPARE(dibujo.pixel((centro + QPointF(radio + 2, 0)).toPoint()), dibujo.pixel(0, 0));

        // A level moves the ring only: what the button says of itself
        // (tooltip, accessible name) is not told again at every level.
        ContadorEventos avisos({QEvent::ToolTipChange, QEvent::DynamicPropertyChange});
        b.installEventFilter(&avisos);
        const QString ayuda = b.toolTip();
        for (float nivel : {0.3f, 0.4f, 0.5f})
            m.nivel(nivel);
        QCOMPARE(avisos.cuantos, 0);
        QCOMPARE(b.toolTip(), ayuda);
        b.removeEventFilter(&avisos);

        b.hide();
        m.nivel(0.6f);
        QCOMPARE(animando(b), 0);
        QCOMPARE(b.nivelMostrado(), double(0.6f));
    }

    // The list reaches its end on its own without a move: a conversation
    // opened, and its last answer growing while the reader is there, land
    // at the end on the layout that shows them.
    void listaSinMoverseAlFinal()
    {
        Conversacion c = EntornoPrueba::conversacion(QStringLiteral("Informe"), e.reloj.ahora());
        for (int i = 0; i < 12; ++i)
            c.mensajes.insert(0,
                              Mensaje::nuevo(i % 2 ? Mensaje::Rol::agente : Mensaje::Rol::usuario,
                                             QStringLiteral("Un párrafo de la conversación, con su texto."),
                                             e.reloj.ahora(), i % 2 ? std::optional(AgenteCLI::claude) : std::nullopt));
        e.abrir({c});
        QWidget ventana;
        auto* capa = new QVBoxLayout(&ventana);
        auto* lista = new ListaMensajes(*e.almacen, *e.asistente, e.reloj, &ventana);
        capa->addWidget(lista);
        ventana.resize(700, 320);
        ventana.show();
        QVERIFY(QTest::qWaitForWindowExposed(&ventana));
        QScrollBar* barra = lista->verticalScrollBar();
        const auto quieta = [&] {
            return animando(*lista, Qt::FindDirectChildrenOnly) == 0 && barra->value() == barra->maximum();
        };

        lista->mostrar(c.id);
        QVERIFY(quieta());
        QTRY_VERIFY(barra->maximum() > 0);
        QVERIFY(quieta());

        for (int i = 0; i < 4; ++i) {
            const int antes = barra->maximum();
            e.almacen->anexarTexto(c.id, c.mensajes.last().id, QStringLiteral("\n\nOtro párrafo del informe."), false);
            lista->sincronizar();
            QVERIFY(quieta());
            QTRY_VERIFY(barra->maximum() > antes);
            QVERIFY(quieta());
        }
    }

    // A window's views after a conversation and a spoken turn: once every
    // motion has ended nothing runs, and hidden they move nothing at all.
    void reposo()
    {
        Conversacion c = EntornoPrueba::conversacion(QStringLiteral("Taza"), e.reloj.ahora());
        e.abrir({c});
        QWidget ventana;
        auto* capa = new QVBoxLayout(&ventana);
        auto* vacia = new PantallaVacia(e.entorno(), PantallaVacia::ideasPorDefecto(), &ventana);
        auto* lista = new ListaMensajes(*e.almacen, *e.asistente, e.reloj, &ventana);
        auto* compositor = new Compositor(e.entorno(), &ventana);
        capa->addWidget(vacia);
        capa->addWidget(lista);
        capa->addWidget(compositor);
        ventana.resize(900, 1000);
        ventana.show();
        QVERIFY(QTest::qWaitForWindowExposed(&ventana));
        lista->mostrar(c.id);

        e.modo->iniciar();
        QVERIFY(QTest::qWaitFor([&] { return e.modo->activo(); }));
        ModoProyectosPrueba m{*e.modo};
        m.estado(ModoProyectos::Estado::escuchando);
        m.transcripcion(QStringLiteral("haz una taza"));
        // The transcript growing word by word restyles nothing.
        ContadorEventos estilos({QEvent::StyleChange});
        qApp->installEventFilter(&estilos);
        for (const QString& t : {QStringLiteral("haz una taza grande"), QStringLiteral("haz una taza grande y roja")})
            m.transcripcion(t);
        qApp->removeEventFilter(&estilos);
        QCOMPARE(estilos.cuantos, 0);
        for (const QString& trozo : {QStringLiteral(", con asa"), QStringLiteral(" y un plato")})
            e.almacen->anexarTexto(c.id, c.mensajes.last().id, trozo, false);
        m.nivel(0.5f);
        QVERIFY(QTest::qWaitFor([&] { return animando(ventana) == 0 && !Fundido::encima(compositor); }, 5000));
        QCOMPARE(temporizadores(ventana), 0);
        QCOMPARE(lista->verticalScrollBar()->value(), lista->verticalScrollBar()->maximum());

        ventana.hide();
        m.transcripcion(QString());
        m.nivel(0.1f);
        e.almacen->anexarTexto(c.id, c.mensajes.last().id, QStringLiteral(" y una cuchara"), false);
        lista->sincronizar();
        QCOMPARE(animando(ventana), 0);
        QCOMPARE(temporizadores(ventana), 0);
    }
};

QTEST_MAIN(TestMovimientoVistas)
#include "TestMovimientoVistas.moc"
