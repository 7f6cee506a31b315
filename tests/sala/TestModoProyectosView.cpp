#include "comun/EntornoPrueba.h"
#include "sala/EtiquetaQuieta.h"
#include "sala/Fondo.h"
#include "sala/ModoProyectosView.h"
#include "sala/Orbe.h"
#include "comun/Animaciones.h"
#include "comun/AvanceReloj.h"
#include "comun/ModoProyectosPrueba.h"
#include "plataforma/MovimientoReducido.h"

#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadialGradient>
#include <QScreen>
#include <QTest>
#include <QTimeZone>
#include <QtMath>

#include <cmath>

using E = ModoProyectos::Estado;
using namespace std::chrono_literals;
Q_DECLARE_METATYPE(std::optional<QString>)

// The full-screen room: its texts and orb as pure functions, and the view
// over the real models following projects mode.
class TestModoProyectosView : public QObject {
    Q_OBJECT

    EntornoPrueba e;

    ModoProyectosPrueba estado() { return ModoProyectosPrueba{*e.modo}; }
    // The room started and past its greeting, listening.
    bool escuchando()
    {
        e.modo->iniciar();
        if (!QTest::qWaitFor([&] { return e.modo->activo(); }))
            return false;
        estado().estado(E::escuchando);
        return true;
    }
    // The view at the room's usual size, on screen.
    static bool mostrada(ModoProyectosView& v)
    {
        v.resize(1000, 700);
        v.show();
        return QTest::qWaitForWindowExposed(&v);
    }

private slots:
    void init() { e.abrir(); }
    void cleanup() { e.cerrar(); }

    void titulo_data()
    {
        QTest::addColumn<E>("estado");
        QTest::addColumn<QString>("transcripcion");
        QTest::addColumn<std::optional<QString>>("actividad");
        QTest::addColumn<std::optional<QString>>("persona");
        QTest::addColumn<QString>("titulo");
        const std::optional<QString> nadie;
        QTest::newRow("inactivo") << E::inactivo << "" << nadie << nadie << "Preparando la zuvi…";
        QTest::newRow("iniciando") << E::iniciando << "" << nadie << nadie << "Preparando la zuvi…";
        QTest::newRow("nombre") << E::preguntandoNombre << "" << nadie << nadie << "¿Con quién trabajo hoy?";
        QTest::newRow("escuchando") << E::escuchando << "" << nadie << nadie << "Te escucho";
        QTest::newRow("oyendo") << E::escuchando << "haz" << nadie << nadie << "…";
        QTest::newRow("trabajando") << E::trabajando << "" << nadie << nadie << "Trabajando…";
        QTest::newRow("con actividad") << E::trabajando << "" << std::optional<QString>("Leyendo archivos") << nadie
                                       << "Leyendo archivos";
        QTest::newRow("hablando solo") << E::hablando << "" << nadie << nadie << "Hablando con Zuvi IA";
        QTest::newRow("hablando con Ana")
            << E::hablando << "" << nadie << std::optional<QString>("Ana") << "Hablando con Ana";
    }

    void titulo()
    {
        QFETCH(E, estado);
        QFETCH(QString, transcripcion);
        QFETCH(std::optional<QString>, actividad);
        QFETCH(std::optional<QString>, persona);
        QTEST(ModoProyectosView::titulo(estado, transcripcion, actividad, persona), "titulo");
    }

    void subtitulo_data()
    {
        QTest::addColumn<std::optional<QString>>("aviso");
        QTest::addColumn<bool>("silencio");
        QTest::addColumn<QString>("transcripcion");
        QTest::addColumn<QString>("subtitulo");
        const std::optional<QString> aviso = QStringLiteral("Sin micrófono");
        const QString mudo = QStringLiteral(
            "⚠︎ El sonido del computador está en silencio: sube el volumen para escuchar a la zuvi.");
        QTest::newRow("el aviso primero") << aviso << true << "hola" << *aviso;
        QTest::newRow("salida en silencio") << std::optional<QString>() << true << "hola" << mudo;
        QTest::newRow("transcripción") << std::optional<QString>() << false << "hola"
                                       << "«hola»";
        QTest::newRow("última frase") << std::optional<QString>() << false << ""
                                      << "Listo, terminé.";
    }

    void subtitulo()
    {
        QFETCH(std::optional<QString>, aviso);
        QFETCH(bool, silencio);
        QFETCH(QString, transcripcion);
        QTEST(ModoProyectosView::subtitulo(aviso, silencio, transcripcion, QStringLiteral("Listo, terminé.")),
              "subtitulo");
    }

    void ultimaRespuesta_data()
    {
        QTest::addColumn<int>("rol");
        QTest::addColumn<QString>("texto");
        QTest::addColumn<bool>("tarjeta");
        QTest::newRow("del agente") << int(Mensaje::Rol::agente) << "Hecho" << true;
        QTest::newRow("error") << int(Mensaje::Rol::error) << "Falló" << true;
        QTest::newRow("del usuario") << int(Mensaje::Rol::usuario) << "Hola" << false;
        QTest::newRow("vacía") << int(Mensaje::Rol::agente) << "" << false;
    }

    void ultimaRespuesta()
    {
        QFETCH(int, rol);
        QFETCH(QString, texto);
        QFETCH(bool, tarjeta);
        QCOMPARE(ModoProyectosView::ultimaRespuesta(std::nullopt), std::nullopt);
        Conversacion c = EntornoPrueba::conversacion(QStringLiteral("x"), e.reloj.ahora(), false);
        QCOMPARE(ModoProyectosView::ultimaRespuesta(c), std::nullopt);
        c.mensajes << Mensaje::nuevo(Mensaje::Rol(rol), texto, QDateTime::currentDateTime());
        QCOMPARE(ModoProyectosView::ultimaRespuesta(c), tarjeta ? std::optional(texto) : std::nullopt);
    }

    void orbe_data()
    {
        QTest::addColumn<E>("estado");
        QTest::addColumn<QList<QColor>>("colores");
        QTest::addColumn<QColor>("fondo");
        QTest::addColumn<bool>("arco");
        const QColor cian(50, 173, 230), azul(0, 122, 255), menta(0, 199, 190), naranja(255, 149, 0), rosa(255, 45, 85),
            amarillo(255, 204, 0), indigo(88, 86, 214);
        QTest::newRow("hablando") << E::hablando << QList<QColor>{cian, azul, menta} << cian << false;
        QTest::newRow("trabajando") << E::trabajando << QList<QColor>{naranja, rosa, amarillo} << naranja << true;
        QTest::newRow("escuchando") << E::escuchando << QList<QColor>{azul, indigo, cian} << azul << false;
        QTest::newRow("inactivo") << E::inactivo << QList<QColor>{azul, indigo, cian} << azul << false;
    }

    void orbe()
    {
        QFETCH(E, estado);
        QTEST(Orbe::colores(estado), "colores");
        QTEST(Fondo::colorEstado(estado), "fondo");
        QTEST(Orbe::conArco(estado), "arco");
    }

    // What moves and what holds still, over a second of frames: a listening
    // orb does not pulse and a louder voice pushes it further out; a speaking
    // one pulses on its own and the level does not move it; neighbouring
    // halos turn in opposite senses.
    void movimiento()
    {
        double menor = 1;
        double mayor = 0;
        for (int cuadro = 0; cuadro <= 60; ++cuadro) {
            const double t = cuadro / 60.0;
            QCOMPARE(Orbe::pulso(E::escuchando, t), 0.0);
            menor = std::min(menor, Orbe::pulso(E::hablando, t));
            mayor = std::max(mayor, Orbe::pulso(E::hablando, t));
            QCOMPARE(Orbe::impulso(E::hablando, 1), Orbe::impulso(E::hablando, 0));
            for (int halo = 0; halo < 2; ++halo)
                QVERIFY(Orbe::giroHalo(halo, 1 + t) * Orbe::giroHalo(halo + 1, 1 + t) < 0);
        }
        QVERIFY2(mayor - menor > 0.02, qPrintable(QStringLiteral("%1 .. %2").arg(menor).arg(mayor)));
        for (E estado : {E::escuchando, E::preguntandoNombre}) {
            QVERIFY(Orbe::impulso(estado, 1) > Orbe::impulso(estado, 0.5f));
            QVERIFY(Orbe::impulso(estado, 0.5f) > Orbe::impulso(estado, 0));
            QVERIFY(Orbe::radioVisible(estado, 1, 0) > Orbe::radioVisible(estado, 0, 0));
        }
        QCOMPARE(ModoProyectosView::segundos(QDateTime(QDate(2001, 1, 1), QTime(0, 1), QTimeZone::utc())), 60.0);
    }

    // The view follows the room: titles, the person, the answer card, the
    // hints; Escape leaves with the farewell; it animates only when shown.
    void vista()
    {
        Conversacion c = EntornoPrueba::conversacion(QStringLiteral("Taza"), e.reloj.ahora());
        e.abrir({c});
        e.almacen->setSeleccion(c.id);
        QVERIFY(escuchando());
        estado().cancelaEco(true);
        ModoProyectosView v(e.entorno());
        QVERIFY(mostrada(v));
        QVERIFY(v.animando());
        QCOMPARE(v.tituloEtiqueta()->text(), QStringLiteral("Te escucho"));
        QVERIFY(v.tarjeta()->isVisible());
        QCOMPARE(v.respuesta()->text(), QStringLiteral("Respuesta de Taza"));
        QVERIFY(!v.persona()->isVisible());
        QVERIFY(!v.tocarOrbe()->isVisible());
        QCOMPARE(v.agente()->text(), QStringLiteral("Claude"));
        QCOMPARE(v.microfono()->text(), QStringLiteral("Micrófono"));

        estado().transcripcion(QStringLiteral("haz una taza"));
        QCOMPARE(v.tituloEtiqueta()->text(), QStringLiteral("…"));
        QCOMPARE(v.subtituloEtiqueta()->text(), QStringLiteral("«haz una taza»"));
        estado().cancelaEco(false);
        QVERIFY(v.tocarOrbe()->isVisible());

        // "modoGrupo" changed elsewhere shows at the footer's next redraw.
        e.ajustes->escribir(QStringLiteral("modoGrupo"), true);
        QVERIFY(!v.pistaEtiqueta()->text().startsWith(QStringLiteral("Modo grupo")));
        estado().transcripcion(QString());
        QVERIFY(v.pistaEtiqueta()->text().startsWith(QStringLiteral("Modo grupo")));

        // A tap on the orb while listening changes nothing.
        QTest::mouseClick(v.orbe(), Qt::LeftButton, {}, v.orbe()->rect().center());
        QCOMPARE(e.modo->estado(), E::escuchando);

        QTest::keyClick(&v, Qt::Key_Escape);
        // The greeting and the farewell end as heard.
        QTRY_VERIFY(!e.motor->completar() && !e.modo->inmersivo());
        QVERIFY(!e.modo->inmersivo());
        QTRY_VERIFY(e.modo->activo()); // always-on listening keeps the window listening
        v.hide();
        QVERIFY(!v.animando());
    }

    // Hidden, the room does nothing while the voice moves the level: no
    // frame is due and the orb is left where it was; shown again, it
    // animates from where the room is now.
    void ocultaQuieta()
    {
        QVERIFY(escuchando());
        estado().nivel(0.2f);
        ModoProyectosView v(e.entorno());
        QVERIFY(mostrada(v));
        e.reloj.avanzar(200ms);
        QCOMPARE(v.orbe()->nivel(), 0.2f);

        v.hide();
        const int pendientes = e.reloj.pendientes();
        for (float nivel : {0.4f, 0.9f, 0.6f}) {
            estado().nivel(nivel);
            QCoreApplication::processEvents();
        }
        QVERIFY(!v.animando());
        QCOMPARE(e.reloj.pendientes(), pendientes);
        QCOMPARE(v.orbe()->nivel(), 0.2f);

        v.show();
        QVERIFY(v.animando());
        QCOMPARE(v.orbe()->nivel(), 0.6f);
        // A new level eases out to its place in 0.12 s, never past it.
        estado().nivel(0.3f);
        float antes = v.orbe()->nivel();
        for (int i = 0; i < 10; ++i) {
            e.reloj.avanzar(16ms);
            QVERIFY(v.orbe()->nivel() <= antes && v.orbe()->nivel() >= 0.3f);
            antes = v.orbe()->nivel();
        }
        e.reloj.avanzar(100ms);
        QCOMPARE(v.orbe()->nivel(), 0.3f);
    }

    // The orb paints its whole square over the room's own background: no
    // darker square shows around the halos, in any colour of the room.
    void orbeSobreElFondo_data()
    {
        QTest::addColumn<E>("sala");
        QTest::newRow("escuchando") << E::escuchando;
        QTest::newRow("hablando") << E::hablando;
        QTest::newRow("trabajando") << E::trabajando;
    }

    void orbeSobreElFondo()
    {
        QFETCH(E, sala);
        QVERIFY(escuchando());
        ModoProyectosView v(e.entorno());
        QVERIFY(mostrada(v));
        // A change of state blends the background into its colour.
        estado().estado(sala);
        e.reloj.avanzar(2000ms);
        const QImage vista = v.grab().toImage();
        const QRect orbe = v.orbe()->geometry();
        for (int y : {orbe.center().y(), orbe.bottom() - 30}) {
            const QColor dentro = vista.pixelColor(orbe.left() + 2, y);
            const QColor fuera = vista.pixelColor(orbe.left() - 3, y);
            for (auto canal : {&QColor::red, &QColor::green, &QColor::blue})
                QVERIFY2(std::abs((dentro.*canal)() - (fuera.*canal)()) <= 3,
                         qPrintable(dentro.name() + " / " + fuera.name()));
        }
        // Around it glows the new state's colour: orange while working.
        const QColor fuera = vista.pixelColor(orbe.left() - 3, orbe.center().y());
        QVERIFY2((fuera.red() > fuera.blue()) == (sala == E::trabajando), qPrintable(fuera.name()));
    }

    // The working arc is one smooth stroke where it passes the top or the
    // bottom of its circle: no pixel of it is laid twice.
    void arcoSinMarcas_data()
    {
        QTest::addColumn<double>("t");
        QTest::addColumn<int>("lado");
        // Turned by t × 220 degrees from the top: 135 puts the bottom in its
        // middle, 315 the top.
        QTest::newRow("abajo") << 135.0 / 220 << 1;
        QTest::newRow("arriba") << 315.0 / 220 << -1;
    }

    void arcoSinMarcas()
    {
        QFETCH(double, t);
        QFETCH(int, lado);
        Orbe o;
        o.fijar(E::trabajando, 0, t);
        const QImage img = o.grab().toImage();
        QCOMPARE(img.devicePixelRatio(), 1.0);
        const QPoint c = o.rect().center();
        const auto brillo = [&](int x, int y) { return qGray(img.pixel(x, y)); };
        int filasConArco = 0;
        for (int d = 110; d <= 120; ++d) {
            const int y = c.y() + lado * d;
            filasConArco += brillo(c.x(), y) > 200;
            for (int x = c.x() - 6; x <= c.x() + 6; ++x)
                QVERIFY2(brillo(x, y) <= std::max(brillo(x - 1, y), brillo(x + 1, y)) + 4,
                         qPrintable(QStringLiteral("(%1,%2)").arg(x).arg(y)));
        }
        QVERIFY(filasConArco >= 2);
    }

    // The orb composed straight into the picture it is drawn on is the one
    // composed apart and copied over, wherever it lies in that picture and
    // whatever part of it is asked for; nothing outside that part changes.
    void orbeDirecto_data()
    {
        QTest::addColumn<E>("sala");
        QTest::addColumn<float>("nivel");
        QTest::addColumn<QPoint>("lugar");
        QTest::addColumn<QRect>("parte");
        const QRect entero(0, 0, 442, 442);
        // Odd edges cut the squares of two by two pixels the halos are made of.
        const QRect banda(37, 101, 311, 27);
        QTest::newRow("escuchando, entero") << E::escuchando << 0.3f << QPoint(0, 0) << entero;
        QTest::newRow("voz alta, movido") << E::escuchando << 0.9f << QPoint(13, 7) << entero;
        QTest::newRow("hablando, una banda") << E::hablando << 0.0f << QPoint(13, 7) << banda;
        QTest::newRow("trabajando, una banda") << E::trabajando << 0.0f << QPoint(4, 9) << banda;
        QTest::newRow("trabajando, el arco") << E::trabajando << 0.0f << QPoint(1, 1) << QRect(170, 60, 101, 41);
        QTest::newRow("nombre, un rincón") << E::preguntandoNombre << 0.5f << QPoint(13, 7) << QRect(0, 0, 1, 1);
        // A window shorter or narrower than the orb cuts its edges off.
        QTest::newRow("voz alta, cortado arriba") << E::escuchando << 0.9f << QPoint(13, -40) << entero;
        QTest::newRow("hablando, cortado a la izquierda") << E::hablando << 0.0f << QPoint(-51, 7) << entero;
    }

    void orbeDirecto()
    {
        QFETCH(E, sala);
        QFETCH(float, nivel);
        QFETCH(QPoint, lugar);
        QFETCH(QRect, parte);
        Orbe o;
        o.fijar(sala, nivel, 10.3);
        QCOMPARE(o.size(), QSize(442, 442));
        // A picture the orb can take as its own, with a border around it,
        // and one in a format it cannot, which gets the frame copied over.
        const QColor marca(1, 2, 3);
        // The part asked for lands with its corner where it is told: the
        // orb's own corner lies at `lugar` in the first.
        QImage directo(o.size() + QSize(20, 20), QImage::Format_RGB32);
        directo.fill(marca);
        o.render(&directo, lugar + parte.topLeft(), QRegion(parte), {});
        QImage copiado(o.size(), QImage::Format_RGB888);
        copiado.fill(marca);
        o.render(&copiado, parte.topLeft(), QRegion(parte), {});
        for (int y = 0; y < directo.height(); ++y)
            for (int x = 0; x < directo.width(); ++x) {
                const QPoint enOrbe = QPoint(x, y) - lugar;
                const QRgb esperado = parte.contains(enOrbe) ? copiado.pixel(enOrbe) : marca.rgb();
                if (directo.pixel(x, y) != esperado)
                    QFAIL(qPrintable(QStringLiteral("(%1,%2) %3 / %4")
                                         .arg(x)
                                         .arg(y)
                                         .arg(directo.pixel(x, y), 0, 16)
                                         .arg(esperado, 0, 16)));
            }
        // Something was drawn: the orb is no flat square.
        QVERIFY(copiado.pixel(parte.center()) != marca.rgb() || parte.width() == 1);
    }

    // Composed eight or four squares at a time, the orb is what plain sums
    // square by square make of it, in every state, at any turn and pixel
    // ratio.
    void orbeConVectores_data()
    {
        QTest::addColumn<E>("sala");
        QTest::addColumn<float>("nivel");
        QTest::addColumn<double>("t");
        QTest::addColumn<int>("dpr");
        QTest::newRow("escuchando") << E::escuchando << 0.3f << 10.3 << 1;
        QTest::newRow("voz alta") << E::escuchando << 0.9f << 3.7 << 1;
        QTest::newRow("voz alta, al doble") << E::escuchando << 0.9f << 3.7 << 2;
        QTest::newRow("voz media, al triple") << E::escuchando << 0.55f << 7.9 << 3;
        QTest::newRow("hablando") << E::hablando << 0.0f << 21.05 << 1;
        QTest::newRow("hablando, al doble") << E::hablando << 0.0f << 5.5 << 2;
        QTest::newRow("trabajando") << E::trabajando << 0.0f << 0.61 << 1;
        QTest::newRow("trabajando, al doble") << E::trabajando << 0.0f << 13.2 << 2;
        QTest::newRow("nombre") << E::preguntandoNombre << 0.5f << 100.0 << 1;
        // Turns where the halos' rings line up on the axes and diagonals.
        QTest::newRow("sin girar") << E::escuchando << 0.7f << 0.0 << 1;
        QTest::newRow("un cuarto de vuelta") << E::escuchando << 0.7f << 4.5 << 2;
    }

    void orbeConVectores()
    {
        QFETCH(E, sala);
        QFETCH(float, nivel);
        QFETCH(double, t);
        QFETCH(int, dpr);
        const auto dibujo = [&](Orbe::Vectores v) {
            Orbe::limitarVectores(v);
            Orbe o;
            o.fijar(sala, nivel, t);
            QImage imagen(o.size() * dpr, QImage::Format_RGB32);
            imagen.setDevicePixelRatio(dpr);
            imagen.fill(Qt::black);
            QPainter p(&imagen);
            o.render(&p);
            return imagen;
        };
        const QImage llano = dibujo(Orbe::Vectores::escalar);
        // Drawn at the picture's pixel ratio: its white heart at the picture's centre.
        QVERIFY(qGray(llano.pixel(llano.width() / 2, llano.height() / 2)) > 200);
        for (Orbe::Vectores v : {Orbe::Vectores::sse2, Orbe::Vectores::avx2}) {
            const QImage ancho = dibujo(v);
            QCOMPARE(ancho.size(), llano.size());
            for (int y = 0; y < llano.height(); ++y)
                for (int x = 0; x < llano.width(); ++x) {
                    const QRgb a = llano.pixel(x, y);
                    const QRgb b = ancho.pixel(x, y);
                    const int diferencia = std::max(
                        {std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
                    if (diferencia > 1)
                        QFAIL(qPrintable(QStringLiteral("%1 (%2,%3) %4 / %5")
                                             .arg(int(v))
                                             .arg(x)
                                             .arg(y)
                                             .arg(a, 0, 16)
                                             .arg(b, 0, 16)));
                }
        }
        Orbe::limitarVectores(Orbe::Vectores::avx2);
    }

    // A frame waits while what it would change is below a visible step:
    // the estimate holds what the orb, drawn whole at both moments, shows.
    void pasoDeUnCuadro_data()
    {
        QTest::addColumn<E>("desde");
        QTest::addColumn<E>("hacia");
        QTest::addColumn<float>("nivelDesde");
        QTest::addColumn<float>("nivelHacia");
        QTest::addColumn<double>("segundos");
        QTest::addColumn<bool>("dibuja");
        QTest::newRow("quieto, un cuadro") << E::escuchando << E::escuchando << 0.2f << 0.2f << 0.016 << false;
        QTest::newRow("quieto, tres cuadros") << E::escuchando << E::escuchando << 0.2f << 0.2f << 0.048 << true;
        QTest::newRow("ruido del cuarto") << E::escuchando << E::escuchando << 0.2f << 0.201f << 0.016 << false;
        QTest::newRow("la voz sube") << E::escuchando << E::escuchando << 0.2f << 0.3f << 0.016 << true;
        QTest::newRow("hablando") << E::hablando << E::hablando << 0.0f << 0.0f << 0.016 << true;
        QTest::newRow("el arco gira") << E::trabajando << E::trabajando << 0.0f << 0.0f << 0.004 << true;
        QTest::newRow("otro estado") << E::escuchando << E::trabajando << 0.2f << 0.2f << 0.0 << true;
    }

    void pasoDeUnCuadro()
    {
        QFETCH(E, desde);
        QFETCH(E, hacia);
        QFETCH(float, nivelDesde);
        QFETCH(float, nivelHacia);
        QFETCH(double, segundos);
        constexpr double t = 10.3;
        const double paso = Orbe::paso({desde, nivelDesde, t}, {hacia, nivelHacia, t + segundos});
        QTEST(paso >= Orbe::pasoVisible, "dibuja");
        Orbe o;
        o.fijar(desde, nivelDesde, t);
        const QImage antes = o.grab().toImage();
        o.fijar(hacia, nivelHacia, t + segundos);
        const QImage ahora = o.grab().toImage();
        int mayor = 0;
        for (int y = 0; y < antes.height(); ++y)
            for (int x = 0; x < antes.width(); ++x) {
                const QRgb a = antes.pixel(x, y);
                const QRgb b = ahora.pixel(x, y);
                mayor = std::max({mayor, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                  std::abs(qBlue(a) - qBlue(b))});
            }
        // Each halo and the core round to a whole shade: up to three
        // more at either moment, as two pictures a millisecond apart show.
        QVERIFY2(mayor <= paso + 3, qPrintable(QStringLiteral("%1 > %2").arg(mayor).arg(paso)));
    }

    // In the room the orb is drawn as often as its motion needs: every
    // frame while the sharp arc turns, no more than two in three at rest,
    // and every other frame while the voice moves its soft halos.
    void cuadrosSegunMovimiento_data()
    {
        QTest::addColumn<E>("sala");
        QTest::addColumn<bool>("voz");
        QTest::addColumn<int>("minimo");
        QTest::addColumn<int>("maximo");
        // Bounds with room for a stray repaint: at rest well under the 60
        // frames the motion would ask for; the halos moving, about 30; the
        // arc turning, close to all 60.
        QTest::newRow("escuchando en silencio") << E::escuchando << false << 15 << 35;
        QTest::newRow("escuchando una voz") << E::escuchando << true << 25 << 36;
        QTest::newRow("trabajando") << E::trabajando << false << 55 << 70;
    }

    void cuadrosSegunMovimiento()
    {
        QFETCH(E, sala);
        QFETCH(bool, voz);
        QVERIFY(escuchando());
        estado().estado(sala);
        estado().nivel(0.3f);
        ModoProyectosView v(e.entorno());
        QVERIFY(mostrada(v));
        e.reloj.avanzar(2000ms); // past the blend of colours
        QCoreApplication::processEvents();
        struct Contador : QObject {
            int cuadros = 0;
            bool eventFilter(QObject*, QEvent* ev) override
            {
                cuadros += ev->type() == QEvent::Paint;
                return false;
            }
        } contador;
        v.orbe()->installEventFilter(&contador);
        // One second, frame by frame, each drawn before the next.
        for (int i = 0; i < 60; ++i) {
            if (voz && i % 3 == 0)
                estado().nivel(i % 6 == 0 ? 0.6f : 0.3f);
            e.reloj.avanzar(16ms);
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
        QFETCH(int, minimo);
        QFETCH(int, maximo);
        QVERIFY2(contador.cuadros >= minimo && contador.cuadros <= maximo,
                 qPrintable(QString::number(contador.cuadros)));
    }

    // A frame draws again the disc the halos reach now and the one they
    // reached at the last frame, whichever is wider, and leaves the
    // orb's corners alone. A pose too soon for a frame of its own, shown
    // by a paint from elsewhere, is covered by the next frame too.
    void orbeRepintaSuDisco_data()
    {
        QTest::addColumn<float>("antes");
        QTest::addColumn<float>("entre");
        QTest::addColumn<float>("despues");
        QTest::newRow("se encoge") << 1.0f << -1.0f << 0.0f;
        QTest::newRow("crece") << 0.0f << -1.0f << 1.0f;
        QTest::newRow("pintado entre cuadros") << 0.0f << 1.0f << 0.0f;
    }

    void orbeRepintaSuDisco()
    {
        QFETCH(float, antes);
        QFETCH(float, entre);
        QFETCH(float, despues);
        Orbe o;
        o.show();
        QVERIFY(QTest::qWaitForWindowExposed(&o));
        struct Zonas : QObject {
            QRegion ultima;
            bool eventFilter(QObject*, QEvent* ev) override
            {
                if (ev->type() == QEvent::Paint)
                    ultima = static_cast<QPaintEvent*>(ev)->region();
                return false;
            }
        } zonas;
        o.installEventFilter(&zonas);
        o.fijar(E::escuchando, antes, 10);
        QTRY_VERIFY(!zonas.ultima.isEmpty());
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        double r = Orbe::radioVisible(E::escuchando, antes, 10);
        if (entre >= 0) {
            // Too soon for a frame: only a paint of the whole orb shows it.
            zonas.ultima = QRegion();
            o.fijar(E::escuchando, entre, 10.016);
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
            QVERIFY(zonas.ultima.isEmpty());
            o.repaint();
            r = std::max(r, Orbe::radioVisible(E::escuchando, entre, 10.016));
        }
        zonas.ultima = QRegion();
        o.fijar(E::escuchando, despues, 10.04);
        QTRY_VERIFY(!zonas.ultima.isEmpty());
        const QPointF c = QRectF(o.rect()).center();
        r = std::max(r, Orbe::radioVisible(E::escuchando, despues, 10.04));
        for (int grados = 0; grados < 360; grados += 15) {
            const double a = qDegreesToRadians(double(grados));
            const QPoint borde = (c + QPointF(std::cos(a), std::sin(a)) * (r - 1)).toPoint();
            QVERIFY2(zonas.ultima.contains(borde), qPrintable(QString::number(grados)));
        }
        for (const QPoint& esquina :
             {o.rect().topLeft(), o.rect().topRight(), o.rect().bottomLeft(), o.rect().bottomRight()})
            QVERIFY(!zonas.ultima.contains(esquina));
    }

    // Halfway through a change of state the background is neither colour
    // but on its way from one to the other, and it ends on the new one;
    // with less motion asked for it is there at once.
    void mezclaDeColores_data()
    {
        QTest::addColumn<bool>("reducido");
        QTest::newRow("con movimiento") << false;
        QTest::newRow("movimiento reducido") << true;
    }

    void mezclaDeColores()
    {
        QFETCH(bool, reducido);
        QVERIFY(escuchando());
        ModoProyectosView v(e.entorno());
        QVERIFY(mostrada(v));
        const QColor azul = Fondo::colorEstado(E::escuchando);
        const QColor naranja = Fondo::colorEstado(E::trabajando);
        QCOMPARE(v.colorFondo(), azul);
        MovimientoReducido::compartido().fijar(reducido);
        estado().estado(E::trabajando);
        QCoreApplication::processEvents();
        if (reducido) {
            MovimientoReducido::compartido().fijar(false);
            QCOMPARE(v.colorFondo(), naranja);
            return;
        }
        QList<QColor> pasos;
        for (int i = 0; i < 20; ++i) {
            e.reloj.avanzar(100ms);
            pasos << v.colorFondo();
        }
        // At 0.3 s (a quarter of the response) it is well on its way.
        const QColor medio = pasos[2];
        QVERIFY2(medio != azul && medio != naranja, qPrintable(medio.name()));
        QVERIFY(medio.red() > azul.red() && medio.red() < naranja.red());
        // Red rises and blue falls all the way, never past the new colour.
        for (int i = 1; i < pasos.size(); ++i) {
            QVERIFY(pasos[i].red() >= pasos[i - 1].red() && pasos[i].red() <= naranja.red());
            QVERIFY(pasos[i].blue() <= pasos[i - 1].blue() && pasos[i].blue() >= naranja.blue());
        }
        QCOMPARE(pasos.last(), naranja);
    }

    // A new title fades in as the old one fades out, one way, to whole.
    void tituloSeFunde()
    {
        QVERIFY(escuchando());
        ModoProyectosView v(e.entorno());
        QVERIFY(mostrada(v));
        auto* titulo = dynamic_cast<EtiquetaQuieta*>(v.tituloEtiqueta());
        QVERIFY(titulo);
        e.reloj.avanzar(2000ms);
        QCOMPARE(titulo->opacidad(), 1.0);
        estado().estado(E::trabajando);
        QCOMPARE(titulo->text(), QStringLiteral("Trabajando…"));
        double antes = titulo->opacidad();
        QCOMPARE(antes, 0.0);
        // Frame by frame on the room's clock, rising all the way, through
        // frames part of the way there.
        int aMedias = 0;
        for (int i = 0; i < 120 && antes < 1; ++i) {
            e.reloj.avanzar(16ms);
            QVERIFY(titulo->opacidad() >= antes);
            antes = titulo->opacidad();
            aMedias += antes > 0 && antes < 1;
        }
        QCOMPARE(titulo->opacidad(), 1.0);
        QVERIFY(aMedias >= 10);
    }

    // A change fades the old text out, then the new one in: two texts of
    // different widths never lie over each other.
    void fundidoSinSolape_data()
    {
        QTest::addColumn<double>("avance");
        QTest::addColumn<double>("vieja");
        QTest::addColumn<double>("nueva");
        QTest::newRow("inicio") << 0.0 << 1.0 << 0.0;
        QTest::newRow("un cuarto") << 0.25 << 0.5 << 0.0;
        QTest::newRow("mitad") << 0.5 << 0.0 << 0.0;
        QTest::newRow("tres cuartos") << 0.75 << 0.0 << 0.5;
        QTest::newRow("fin") << 1.0 << 0.0 << 1.0;
        QTest::newRow("rebote del resorte") << 1.04 << 0.0 << 1.0;
    }

    void fundidoSinSolape()
    {
        QFETCH(double, avance);
        const auto [vieja, nueva] = EtiquetaQuieta::opacidades(avance);
        QTEST(vieja, "vieja");
        QTEST(nueva, "nueva");
        QCOMPARE(std::min(vieja, nueva), 0.0);
    }

    // The background drawn pixel by pixel is the one Qt's painter draws
    // from the same two radial gradients, within a shade or two, at any
    // scale; scaled up to the room it matches Qt's own smooth scaling
    // everywhere, with no strip left out or shifted.
    void fondoComoElPintor_data()
    {
        QTest::addColumn<E>("estado");
        QTest::addColumn<double>("t");
        QTest::addColumn<double>("escala");
        QTest::newRow("escuchando, a un cuarto") << E::escuchando << 0.0 << 0.25;
        QTest::newRow("hablando, a un cuarto") << E::hablando << 40.0 << 0.25;
        QTest::newRow("trabajando, entero") << E::trabajando << 80.0 << 1.0;
    }

    void fondoComoElPintor()
    {
        QFETCH(E, estado);
        QFETCH(double, t);
        QFETCH(double, escala);
        const QSize tamano(1280, 800);
        const QImage fondo = Fondo::pintar(tamano, Fondo::colorEstado(estado), t, escala);
        QImage pintado(fondo.size(), QImage::Format_RGB32);
        pintado.fill(QColor::fromRgbF(0.03f, 0.04f, 0.09f));
        {
            QPainter p(&pintado);
            p.setPen(Qt::NoPen);
            p.scale(escala, escala);
            const auto brillo = [&](QPointF unidad, QColor tono, double opacidad, double radio) {
                const QPointF centro(unidad.x() * tamano.width(), unidad.y() * tamano.height());
                QRadialGradient g(centro, radio);
                tono.setAlphaF(float(opacidad));
                g.setColorAt(10 / radio, tono);
                tono.setAlphaF(0);
                g.setColorAt(1, tono);
                p.setBrush(g);
                p.drawEllipse(centro, radio, radio);
            };
            brillo(Fondo::centroEstado(t), Fondo::colorEstado(estado), 0.35, Fondo::radioEstado);
            brillo(Fondo::centroMorado(t), QColor(175, 82, 222), 0.18, 500);
        }
        const auto diferencia = [](const QImage& a, const QImage& b) {
            int mayor = 0;
            for (int y = 0; y < a.height(); ++y)
                for (int x = 0; x < a.width(); ++x) {
                    const QRgb u = a.pixel(x, y), v = b.pixel(x, y);
                    mayor = std::max({mayor, std::abs(qRed(u) - qRed(v)), std::abs(qGreen(u) - qGreen(v)),
                                      std::abs(qBlue(u) - qBlue(v))});
                }
            return mayor;
        };
        QCOMPARE(fondo.size(), pintado.size());
        QVERIFY2(diferencia(fondo, pintado) <= 2, qPrintable(QString::number(diferencia(fondo, pintado))));
        const QImage escalado = Fondo::escalar(fondo, tamano);
        QCOMPARE(escalado.size(), tamano);
        const QImage deQt =
            fondo.scaled(tamano, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_RGB32);
        QVERIFY2(diferencia(escalado, deQt) <= 2, qPrintable(QString::number(diferencia(escalado, deQt))));
    }

    // The footer's hints and symbols read at 4.5:1 or more where the room's
    // background is brightest under them, in every state, at both window sizes.
    void contrastePista_data()
    {
        QTest::addColumn<E>("estado");
        QTest::addColumn<QSize>("tamano");
        for (E estado : {E::escuchando, E::hablando, E::trabajando})
            for (QSize tamano : {QSize(760, 560), QSize(1280, 800)})
                QTest::addRow("%d %dx%d", int(estado), tamano.width(), tamano.height()) << estado << tamano;
    }

    void contrastePista()
    {
        QFETCH(E, estado);
        QFETCH(QSize, tamano);
        const auto luminancia = [](const QColor& c) {
            const auto canal = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
            return 0.2126 * canal(c.redF()) + 0.7152 * canal(c.greenF()) + 0.0722 * canal(c.blueF());
        };
        const double a = ModoProyectosView::opacidadPista;
        double peor = 100;
        // The glows wander: several moments of their slow paths.
        for (double t : {0.0, 20.0, 40.0, 60.0, 80.0, 100.0}) {
            const QImage fondo = Fondo::pintar(tamano, Fondo::colorEstado(estado), t);
            // The footer's band, where the hints are.
            for (int y = fondo.height() - 70; y < fondo.height(); y += 2)
                for (int x = 0; x < fondo.width(); x += 4) {
                    const QColor bajo = fondo.pixelColor(x, y);
                    const QColor texto = QColor::fromRgbF(float(bajo.redF() + (1 - bajo.redF()) * a),
                                                          float(bajo.greenF() + (1 - bajo.greenF()) * a),
                                                          float(bajo.blueF() + (1 - bajo.blueF()) * a));
                    peor = std::min(peor, (luminancia(texto) + 0.05) / (luminancia(bajo) + 0.05));
                }
        }
        QVERIFY2(peor >= 4.5, qPrintable(QString::number(peor)));
    }

    // Every picture the room keeps (the orb's square, the title and the
    // subtitle) meets the background around it without a seam, mid-blend
    // as at rest: the pixels just inside each edge match those just outside.
    void sinCosturas_data()
    {
        QTest::addColumn<int>("ms");
        QTest::newRow("al cambiar") << 0;
        QTest::newRow("a media mezcla") << 300;
        QTest::newRow("en reposo") << 2500;
    }

    void sinCosturas()
    {
        QFETCH(int, ms);
        QVERIFY(escuchando());
        ModoProyectosView v(e.entorno());
        QVERIFY(mostrada(v));
        estado().transcripcion(QStringLiteral("haz una taza"));
        estado().estado(E::trabajando);
        // Frame by frame, each drawn on screen before the next.
        AvanceReloj::entregar();
        for (int hecho = 0; hecho < ms; hecho += 50) {
            e.reloj.avanzar(std::chrono::milliseconds(std::min(50, ms - hecho)));
            AvanceReloj::entregar();
        }
        // The labels' fades run in real time: the picture is taken once
        // they have ended and the room's next frame has drawn them there.
        QTRY_VERIFY_WITH_TIMEOUT(!animando(v), 10000);
        e.reloj.avanzar(16ms);
        AvanceReloj::entregar();
        const QImage vista = v.grab().toImage();
        if (qEnvironmentVariableIsSet("ZUVI_CAPTURAS_SALA"))
            vista.save(qEnvironmentVariable("ZUVI_CAPTURAS_SALA") + QStringLiteral("/sala-%1.png").arg(ms));
        const auto diferencia = [](QColor a, QColor b) {
            return std::max(
                {std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
        };
        // What is on screen, made of the pieces each frame drew again, is
        // the room drawn whole: no piece was left behind from before.
        const QImage pantalla = v.screen()->grabWindow(v.winId()).toImage().convertToFormat(vista.format());
        QCOMPARE(pantalla.size(), vista.size());
        for (int y = 0; y < vista.height(); y += 3)
            for (int x = 0; x < vista.width(); x += 3)
                QVERIFY2(diferencia(pantalla.pixelColor(x, y), vista.pixelColor(x, y)) <= 2,
                         qPrintable(QStringLiteral("(%1,%2) ").arg(x).arg(y) + pantalla.pixelColor(x, y).name() + " / "
                                    + vista.pixelColor(x, y).name()));
        const QList<QWidget*> guardadas{v.orbe(), v.tituloEtiqueta(), v.subtituloEtiqueta()};
        for (QWidget* w : guardadas) {
            const QRect r = w->geometry();
            // Where another picture lies over this one's edge, that one is judged.
            const auto tapado = [&](QPoint punto) {
                for (QWidget* otra : guardadas)
                    if (otra != w && otra->geometry().adjusted(-3, -3, 3, 3).contains(punto))
                        return true;
                return false;
            };
            // Along each edge, away from the texts and the halos.
            for (int k = 1; k < 8; ++k) {
                const int x = r.left() + r.width() * k / 8;
                const int y = r.top() + r.height() * k / 8;
                const std::pair<QPoint, QPoint> pares[] = {{{x, r.top()}, {x, r.top() - 2}},
                                                           {{x, r.bottom()}, {x, r.bottom() + 2}},
                                                           {{r.left(), y}, {r.left() - 2, y}},
                                                           {{r.right(), y}, {r.right() + 2, y}}};
                for (const auto& [dentro, fuera] : pares) {
                    if (!vista.rect().contains(fuera) || !vista.rect().contains(dentro) || tapado(dentro))
                        continue;
                    const QColor a = vista.pixelColor(dentro);
                    const QColor b = vista.pixelColor(fuera);
                    QVERIFY2(diferencia(a, b) <= 3,
                             qPrintable(w->objectName() + QStringLiteral(" (%1,%2) ").arg(dentro.x()).arg(dentro.y())
                                        + a.name() + " / " + b.name()));
                }
            }
        }
    }

    // Hidden, the room leaves its labels alone while the answer grows and
    // the room moves on; shown again, it shows where things are now.
    void ocultaAlDia()
    {
        Conversacion c = EntornoPrueba::conversacion(QStringLiteral("Taza"), e.reloj.ahora());
        e.abrir({c});
        e.almacen->setSeleccion(c.id);
        QVERIFY(escuchando());
        ModoProyectosView v(e.entorno());
        QVERIFY(mostrada(v));
        QCOMPARE(v.respuesta()->text(), QStringLiteral("Respuesta de Taza"));

        v.hide();
        for (const QString& trozo : {QStringLiteral(", con asa"), QStringLiteral(" y un plato largo, muy largo")})
            e.almacen->anexarTexto(c.id, c.mensajes.last().id, trozo, false);
        estado().transcripcion(QStringLiteral("haz un plato"));
        QCoreApplication::processEvents();
        QCOMPARE(v.respuesta()->text(), QStringLiteral("Respuesta de Taza"));
        QCOMPARE(v.tituloEtiqueta()->text(), QStringLiteral("Te escucho"));

        v.show();
        QCOMPARE(v.respuesta()->text(), QStringLiteral("Respuesta de Taza, con asa y un plato largo, muy largo"));
        QCOMPARE(v.tituloEtiqueta()->text(), QStringLiteral("…"));
        QCOMPARE(v.subtituloEtiqueta()->text(), QStringLiteral("«haz un plato»"));
    }
};

QTEST_MAIN(TestModoProyectosView)
#include "TestModoProyectosView.moc"
