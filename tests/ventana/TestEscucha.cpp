#include "comun/EntornoPrueba.h"
#include "vistas/ActivarEscucha.h"
#include "ventana/AvisoPermisos.h"
#include "app/BandejaZuvi.h"
#include "app/MenuZuvi.h"
#include "sala/ModoProyectosView.h"
#include "ventana/BotonEscucha.h"
#include "vistas/BotonMicrofono.h"
#include "ventana/ConversacionView.h"
#include "ventana/PantallaVacia.h"
#include "ventana/VentanaPrincipal.h"
#include "ventana/VistaPrincipal.h"
#include "comun/ModoProyectosPrueba.h"
#include "ventana/BarraHerramientas.h"
#include "ventana/Compositor.h"
#include "core/ConsejoEscucha.h"

#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolBar>

using E = ModoProyectos::Estado;
using A = BotonMicrofono::Accion;
using Respuesta = ComprobacionPermisos::Respuesta;
Q_DECLARE_METATYPE(std::optional<Respuesta>)
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(std::optional<bool>)

// Switching listening on from the window: the toolbar button, the round
// microphone, the permissions banner and the empty screen, over the real
// models in a real window, with the microphone and model answers faked.
class TestEscucha : public QObject {
    Q_OBJECT

    EntornoPrueba e;
    std::unique_ptr<VentanaPrincipal> ventana;

    ConversacionView* pantalla() const { return qobject_cast<ConversacionView*>(ventana->vista()->detalle()); }
    AvisoPermisos* avisoPermisos() const { return pantalla()->avisoPermisos(); }
    ModoProyectosPrueba estado() { return ModoProyectosPrueba{*e.modo}; }

    void abrirVentana(bool mic = true, bool voz = true)
    {
        e.permisosFalsos.mic = mic;
        e.permisosFalsos.voz = voz;
        ventana = std::make_unique<VentanaPrincipal>(e.entorno());
        ventana->show();
        QVERIFY(QTest::qWaitForWindowExposed(ventana.get()));
        // The last answer shows at once; the fresh one follows.
        QTRY_COMPARE(avisoPermisos()->listos(), std::optional(mic && voz));
    }

    static void alVolver() { emit qApp->applicationStateChanged(Qt::ApplicationActive); }

private slots:
    void init()
    {
        e.abrir();
        e.paneles.clear();
        e.permisosFalsos.mic = true;
        e.permisosFalsos.voz = true;
    }
    void cleanup()
    {
        ventana.reset();
        e.cerrar();
    }

    void microfono_data()
    {
        QTest::addColumn<bool>("continuo");
        QTest::addColumn<bool>("activo");
        QTest::addColumn<E>("estado");
        QTest::addColumn<bool>("dictando");
        QTest::addColumn<A>("accion");
        QTest::newRow("continuo apagado") << true << false << E::inactivo << false << A::activar;
        QTest::newRow("continuo escuchando") << true << true << E::escuchando << false << A::pausar;
        QTest::newRow("continuo trabajando") << true << true << E::trabajando << false << A::pausar;
        QTest::newRow("continuo hablando") << true << true << E::hablando << false << A::interrumpir;
        QTest::newRow("continuo, dictado aparte") << true << false << E::inactivo << true << A::activar;
        QTest::newRow("dictado apagado") << false << true << E::hablando << false << A::iniciarDictado;
        QTest::newRow("dictado en curso") << false << false << E::inactivo << true << A::detenerDictado;
    }

    void microfono()
    {
        QFETCH(bool, continuo);
        QFETCH(bool, activo);
        QFETCH(E, estado);
        QFETCH(bool, dictando);
        QTEST(BotonMicrofono::decision(continuo, activo, estado, dictando), "accion");
    }

    void aspectoMicrofono_data()
    {
        QTest::addColumn<bool>("continuo");
        QTest::addColumn<bool>("escuchando");
        QTest::addColumn<QString>("simbolo");
        QTest::addColumn<QString>("ayuda");
        QTest::addColumn<QString>("etiqueta");
        QTest::addColumn<QColor>("color");
        QTest::newRow("continuo apagado") << true << false << "mic.fill"
                                          << "Escuchar"
                                          << "Escuchar" << QColor(10, 132, 255);
        QTest::newRow("continuo escuchando") << true << true << "ear.fill"
                                             << "Te estoy escuchando. Pulsa para pausar."
                                             << "Pausar la escucha" << QColor(52, 199, 89);
        QTest::newRow("dictado apagado") << false << false << "mic.fill"
                                         << "Escuchar"
                                         << "Escuchar" << QColor(10, 132, 255);
        QTest::newRow("dictando") << false << true << "stop.fill"
                                  << "Dejar de escuchar"
                                  << "Pausar la escucha" << QColor(255, 59, 48);
    }

    void aspectoMicrofono()
    {
        QFETCH(bool, continuo);
        QFETCH(bool, escuchando);
        QTEST(BotonMicrofono::simbolo(continuo, escuchando), "simbolo");
        QTEST(BotonMicrofono::ayuda(continuo, escuchando), "ayuda");
        QTEST(BotonMicrofono::etiqueta(escuchando), "etiqueta");
        QTEST(BotonMicrofono::color(continuo, escuchando), "color");
    }

    void anillo()
    {
        QCOMPARE(BotonMicrofono::escalaAnillo(false, 1), std::nullopt);
        QCOMPARE(BotonMicrofono::escalaAnillo(true, 0), std::optional<double>(1.0));
        QCOMPARE(BotonMicrofono::escalaAnillo(true, 1), std::optional<double>(1.55));
        QCOMPARE(BotonMicrofono::escalaAnillo(true, 7), std::optional<double>(1.55));
    }

    // Where the ring's edge moves is drawn again: every pixel the edge
    // touches between the two radii, and not the disc well inside them.
    void franjaAnillo_data()
    {
        QTest::addColumn<QPointF>("centro");
        QTest::addColumn<double>("desde");
        QTest::addColumn<double>("hasta");
        QTest::addRow("crece poco") << QPointF(40.5, 40.5) << 17.0 << 17.4;
        QTest::addRow("encoge") << QPointF(40.5, 40.5) << 26.35 << 17.0;
        QTest::addRow("grande") << QPointF(83.2, 83.2) << 52.0 << 80.6;
        QTest::addRow("fuera del centro de un píxel") << QPointF(28, 28.5) << 20.2 << 21.1;
    }

    void franjaAnillo()
    {
        QFETCH(QPointF, centro);
        QFETCH(double, desde);
        QFETCH(double, hasta);
        const QRegion franja = BotonMicrofono::franjaAnillo(centro, desde, hasta);
        const double menor = std::min(desde, hasta);
        const double mayor = std::max(desde, hasta);
        const int lado = int(std::ceil(centro.x() + mayor)) + 3;
        for (int y = 0; y < lado; ++y)
            for (int x = 0; x < lado; ++x) {
                const double d = std::hypot(x + 0.5 - centro.x(), y + 0.5 - centro.y());
                if (d >= menor - 0.5 && d <= mayor + 0.5)
                    QVERIFY2(franja.contains(QPoint(x, y)), qPrintable(QStringLiteral("(%1,%2)").arg(x).arg(y)));
            }
        QVERIFY(!franja.contains(centro.toPoint()));
    }

    void botonEscucha()
    {
        using B = BotonEscucha;
        QCOMPARE(B::decision(true), B::Accion::pausar);
        QCOMPARE(B::decision(false), B::Accion::activar);
        QCOMPARE(B::aspecto(true).titulo, QStringLiteral("Escuchando"));
        QCOMPARE(B::aspecto(true).simbolo, QStringLiteral("ear.fill"));
        QCOMPARE(B::aspecto(true).ayuda, QStringLiteral("La zuvi te está escuchando. Pulsa para pausar."));
        QCOMPARE(B::aspecto(false).titulo, QStringLiteral("En pausa"));
        QCOMPARE(B::aspecto(false).simbolo, QStringLiteral("ear.slash"));
        QCOMPARE(B::aspecto(false).ayuda, QStringLiteral("Pulsa para que la zuvi te escuche siempre."));
    }

    // The session goes on while the microphone delivers nothing: whatever
    // the room is doing, no line says it listens.
    void sinMicrofonoNadieDiceEscuchar_data()
    {
        QTest::addColumn<E>("estado");
        QTest::addColumn<QString>("transcripcion");
        QTest::newRow("escuchando") << E::escuchando << "";
        QTest::newRow("con lo último oído") << E::escuchando << "haz un cubo";
        QTest::newRow("preguntando el nombre") << E::preguntandoNombre << "";
        QTest::newRow("trabajando") << E::trabajando << "";
        QTest::newRow("hablando") << E::hablando << "";
    }

    void sinMicrofonoNadieDiceEscuchar()
    {
        QFETCH(E, estado);
        QFETCH(QString, transcripcion);
        const BotonEscucha::Aspecto barra = BotonEscucha::aspecto(true, true);
        QCOMPARE(barra.titulo, QStringLiteral("Sin micrófono"));
        QCOMPARE(barra.simbolo, QStringLiteral("mic.slash"));
        QCOMPARE(BotonEscucha::decision(true), BotonEscucha::Accion::pausar);
        const QStringList lineas{barra.titulo,
                                 barra.ayuda,
                                 Compositor::estadoTexto(true, estado, true),
                                 Compositor::indicacion(true, true),
                                 PantallaVacia::titulo(true, transcripcion, true),
                                 PantallaVacia::subtitulo(true, transcripcion, {}, true),
                                 MenuZuvi::estado(true, false, false, true),
                                 ModoProyectosView::titulo(estado, transcripcion, std::nullopt, std::nullopt, true)};
        for (const QString& l : lineas) {
            QVERIFY2(!l.contains(QStringLiteral("scuch")), qPrintable(l));
            QVERIFY2(!l.contains(QStringLiteral("«")), qPrintable(l));
        }
        QVERIFY(Compositor::estadoTexto(true, estado, true).contains(QStringLiteral("micrófono")));
        QVERIFY(PantallaVacia::subtitulo(true, transcripcion, {}, true).contains(QStringLiteral("micrófono")));
    }

    void banner_data()
    {
        QTest::addColumn<std::optional<Respuesta>>("permisos");
        QTest::addColumn<std::optional<QString>>("aviso");
        QTest::addColumn<std::optional<EstadoPaso>>("modelo");
        QTest::addColumn<QString>("titulo");
        QTest::addColumn<QString>("inicioDetalle");
        QTest::addColumn<QString>("boton");
        const std::optional<QString> aviso = QStringLiteral("No se pudo iniciar el micrófono.");
        const std::optional<EstadoPaso> nada;
        const std::optional<Respuesta> sinModelo = Respuesta{true, false};
        const QString instalar = QStringLiteral("Instalar reconocimiento de voz (39 MB)");
        QTest::newRow("sin respuesta aún") << std::optional<Respuesta>() << aviso << nada << ""
                                           << ""
                                           << "";
        QTest::newRow("listos sin aviso")
            << std::optional(Respuesta{true, true}) << std::optional<QString>() << nada << ""
            << ""
            << "";
        QTest::newRow("listos con aviso") << std::optional(Respuesta{true, true}) << aviso << nada << *aviso
                                          << "Al reintentar, Zuvi IA busca de nuevo el micrófono"
                                          << "Reintentar";
        QTest::newRow("sin micrófono") << std::optional(Respuesta{false, true}) << aviso << nada
                                       << "No hay un micrófono para escucharte"
                                       << "Falta un micrófono"
                                       << "Elegir micrófono";
        QTest::newRow("sin modelo") << sinModelo << std::optional<QString>() << std::optional(EstadoPaso::falta())
                                    << "Falta el reconocimiento de voz en español"
                                    << "Falta el modelo de reconocimiento de voz en español (39 MB)" << instalar;
        QTest::newRow("sin modelo, con el aviso de la sala")
            << sinModelo << aviso << nada << "Falta el reconocimiento de voz en español"
            << "Falta el modelo" << instalar;
        QTest::newRow("sin modelo, instalándolo")
            << sinModelo << std::optional<QString>() << std::optional(EstadoPaso::trabajando())
            << "Instalando el reconocimiento de voz en español"
            << "Instalando el modelo"
            << "Instalando…";
        QTest::newRow("sin modelo, falló la descarga")
            << sinModelo << std::optional<QString>() << std::optional(EstadoPaso::error("No hay espacio suficiente."))
            << "No se pudo instalar el reconocimiento de voz"
            << "No hay espacio suficiente."
            << "Reintentar";
        QTest::newRow("sin nada") << std::optional(Respuesta{false, false}) << std::optional<QString>() << nada
                                  << "Faltan un micrófono y el reconocimiento de voz"
                                  << "Falta el modelo" << instalar;
        // The recognizer names its piece: a missing library is never blamed
        // on the model, and its button installs the library.
        QTest::newRow("sin biblioteca") << std::optional(Respuesta{true, false, FaltaReconocimiento::biblioteca})
                                        << aviso << std::optional(EstadoPaso::falta())
                                        << "Falta la biblioteca de reconocimiento de voz"
                                        << "Falta libvosk"
                                        << "Instalar biblioteca de voz";
        QTest::newRow("sin biblioteca, instalándola")
            << std::optional(Respuesta{true, false, FaltaReconocimiento::biblioteca}) << std::optional<QString>()
            << std::optional(EstadoPaso::trabajando()) << "Instalando el reconocimiento de voz en español"
            << "Instalando la biblioteca de reconocimiento de voz (libvosk)"
            << "Instalando…";
    }

    void banner()
    {
        QFETCH(std::optional<Respuesta>, permisos);
        QFETCH(std::optional<QString>, aviso);
        QFETCH(std::optional<EstadoPaso>, modelo);
        QFETCH(QString, titulo);
        const auto c = AvisoPermisos::contenido(permisos, aviso, modelo);
        QCOMPARE(c.has_value(), !titulo.isEmpty());
        if (!c)
            return;
        QCOMPARE(c->titulo, titulo);
        QFETCH(QString, inicioDetalle);
        QVERIFY2(c->detalle.startsWith(inicioDetalle), qPrintable(c->detalle));
        QTEST(c->boton, "boton");
        // Nothing reassuring after an error or a notice.
        const bool error = c->boton == QStringLiteral("Reintentar");
        QCOMPARE(c->detalle.endsWith(QStringLiteral("El audio se procesa en este computador.")),
                 !error && c->boton != QStringLiteral("Instalando…"));
    }

    void reanudar_data()
    {
        QTest::addColumn<std::optional<bool>>("antes");
        QTest::addColumn<bool>("ahora");
        QTest::addColumn<bool>("siempre");
        QTest::addColumn<bool>("activo");
        QTest::addColumn<bool>("reanuda");
        QTest::newRow("recién concedidos") << std::optional(false) << true << true << false << true;
        QTest::newRow("ya concedidos: la pausa se respeta") << std::optional(true) << true << true << false << false;
        QTest::newRow("aún sin saber") << std::optional<bool>() << true << true << false << false;
        QTest::newRow("escucha siempre apagada") << std::optional(false) << true << false << false << false;
        QTest::newRow("ya activo") << std::optional(false) << true << true << true << false;
        QTest::newRow("siguen faltando") << std::optional(false) << false << true << false << false;
    }

    void reanudar()
    {
        QFETCH(std::optional<bool>, antes);
        QFETCH(bool, ahora);
        QFETCH(bool, siempre);
        QFETCH(bool, activo);
        QTEST(AvisoPermisos::reanudar(antes, ahora, siempre, activo), "reanuda");
    }

    void vacia_data()
    {
        QTest::addColumn<bool>("activo");
        QTest::addColumn<QString>("transcripcion");
        QTest::addColumn<QString>("titulo");
        QTest::addColumn<QString>("subtitulo");
        QTest::newRow("en pausa")
            << false << "hola"
            << "¿Qué construimos hoy?"
            << "La escucha está en pausa. Pulsa el micrófono para que la zuvi te escuche siempre.";
        QTest::newRow("escuchando")
            << true << ""
            << "Te escucho"
            << "Habla cuando quieras: al hacer una pausa, lo envío. Di «Oye Zuvi» para la zuvi inmersiva.";
        QTest::newRow("oyendo") << true << "haz un cubo"
                                << "…"
                                << "«haz un cubo»";
    }

    void vacia()
    {
        QFETCH(bool, activo);
        QFETCH(QString, transcripcion);
        QTEST(PantallaVacia::titulo(activo, transcripcion), "titulo");
        QTEST(PantallaVacia::subtitulo(activo, transcripcion), "subtitulo");
    }

    void panel()
    {
        QCOMPARE(ActivacionEscucha::panelQueFalta({false, false}), std::optional<QString>("panel-microfono"));
        QCOMPARE(ActivacionEscucha::panelQueFalta({false, true}), std::optional<QString>("panel-microfono"));
        QCOMPARE(ActivacionEscucha::panelQueFalta({true, false}), std::nullopt);
        QCOMPARE(ActivacionEscucha::panelQueFalta({true, true}), std::nullopt);
    }

    // The toolbar button turns listening on, reads "Escuchando" whoever
    // started it, and a press in the room closes the room and pauses.
    void escucharYPausar()
    {
        e.ajustes->escribir(QStringLiteral("escuchaSiempre"), false);
        abrirVentana();
        BotonEscucha* boton = pantalla()->barra()->escucha();
        QCOMPARE(boton->text(), QStringLiteral("En pausa"));
        boton->click();
        QTRY_VERIFY(e.modo->activo());
        QCOMPARE(e.ajustes->valor(QStringLiteral("escuchaSiempre")), QVariant(true));
        QCOMPARE(boton->text(), QStringLiteral("Escuchando"));
        QCOMPARE(pantalla()->vacia()->tituloEtiqueta()->text(), QStringLiteral("Te escucho"));

        e.modo->iniciar();

        QTRY_VERIFY(e.modo->activo());
        QVERIFY(e.modo->inmersivo());
        QTRY_VERIFY(!ventana->barraHerramientas()->isVisible());
        boton->click();
        QVERIFY(!e.modo->inmersivo());
        QVERIFY(!e.modo->activo());
        QCOMPARE(boton->text(), QStringLiteral("En pausa"));
        QCOMPARE(e.ajustes->valor(QStringLiteral("escuchaSiempre")), QVariant(true));
    }

    // No microphone: the banner's button opens the sound settings and
    // the room's notice says why nothing listens; nothing starts and
    // nothing is stored.
    void faltaMicrofono()
    {
        abrirVentana(false, true);
        QVERIFY(avisoPermisos()->isVisible());
        // The last answer (an earlier test's) shows first.
        QTRY_COMPARE(avisoPermisos()->boton()->text(), QStringLiteral("Elegir micrófono"));
        avisoPermisos()->boton()->click();
        QTRY_COMPARE(e.paneles, QStringList{"panel-microfono"});
        QCOMPARE(e.modo->aviso(), std::optional(ModoProyectos::textoSinEscucha(false, FaltaReconocimiento::nada)));
        QVERIFY(!e.modo->activo());
        QVERIFY(!e.ajustes->contiene(QStringLiteral("escuchaSiempre")));
    }

    // Without the speech model every voice control answers: the room's
    // notice says what is missing (the tray's tooltip shows it too) and
    // the banner names the cause with the one button that installs it.
    void controlSinModelo_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<bool>("junto");
        for (const char* c : {"botón Escuchar", "micrófono de la pantalla vacía", "micrófono del compositor",
                              "botón Zuvi inmersiva", "menú Modo proyectos", "bandeja Zuvi inmersiva"})
            QTest::newRow(c) << QString::fromUtf8(c) << true;
        QTest::newRow("bandeja Escuchar") << QStringLiteral("bandeja Escuchar") << false;
    }

    void controlSinModelo()
    {
        QFETCH(QString, control);
        e.permisos = [](ModoProyectos::AlPermisos listo) { listo(true, false, FaltaReconocimiento::modelo); };
        abrirVentana(true, false);
        BandejaZuvi bandeja(*e.modo);
        QWidget* pulsado = nullptr;
        if (control == "botón Escuchar")
            pulsado = pantalla()->barra()->escucha();
        else if (control == "micrófono de la pantalla vacía")
            pulsado = pantalla()->vacia()->microfono();
        else if (control == "micrófono del compositor")
            pulsado = pantalla()->compositor()->microfono();
        else if (control == "botón Zuvi inmersiva")
            pulsado = pantalla()->barra()->inmersiva();
        // The room's menu and the tray's item answer under the toolbar's
        // button, as the application wires the tray to its window.
        QObject::connect(bandeja.menu(), &MenuZuvi::inmersivaPedida, ventana.get(), &VentanaPrincipal::abrirInmersiva);
        if (pulsado)
            qobject_cast<QAbstractButton*>(pulsado)->click();
        else if (control == "menú Modo proyectos")
            ventana->findChild<QAction*>(QStringLiteral("modoProyectos"))->trigger();
        else if (control == "bandeja Escuchar")
            bandeja.menu()->findChild<QAction*>(QStringLiteral("escucha"))->trigger();
        else
            bandeja.menu()->findChild<QAction*>(QStringLiteral("inmersiva"))->trigger();
        if (!pulsado)
            pulsado = pantalla()->barra()->inmersiva();
        const QString aviso = ModoProyectos::textoSinEscucha(true, FaltaReconocimiento::modelo);
        QTRY_COMPARE(e.modo->aviso(), std::optional(aviso));
        QVERIFY(!e.modo->activo());
        QVERIFY(bandeja.ayudaActual().contains(aviso));
        QVERIFY(avisoPermisos()->isVisible());
        QTRY_COMPARE(avisoPermisos()->titulo()->text(), QStringLiteral("Falta el reconocimiento de voz en español"));
        QCOMPARE(avisoPermisos()->boton()->text(), QStringLiteral("Instalar reconocimiento de voz (39 MB)"));
        QVERIFY(e.paneles.isEmpty());
        QVERIFY(!e.modo->inmersivo());
        // A pressed control says why beside itself, with the banner's words and button.
        QFETCH(bool, junto);
        if (!junto) {
            QVERIFY(!ventana->findChild<QFrame*>(QStringLiteral("globoEscucha")));
            return;
        }
        QFrame* globo = nullptr;
        QTRY_VERIFY((globo = ventana->findChild<QFrame*>(QStringLiteral("globoEscucha"))) && globo->isVisible());
        QCOMPARE(globo->findChild<QLabel*>(QStringLiteral("tituloGlobo"))->text(), avisoPermisos()->titulo()->text());
        QCOMPARE(globo->findChild<QLabel*>(QStringLiteral("detalleGlobo"))->text(), avisoPermisos()->detalle()->text());
        QCOMPARE(globo->findChild<QPushButton*>(QStringLiteral("botonGlobo"))->text(),
                 avisoPermisos()->boton()->text());
        const QRect donde(globo->mapToGlobal(QPoint(0, 0)), globo->size());
        const QRect boton(pulsado->mapToGlobal(QPoint(0, 0)), pulsado->size());
        QVERIFY2(std::abs(donde.center().x() - boton.center().x()) < donde.width()
                     && (donde.top() >= boton.bottom() || donde.bottom() <= boton.top()),
                 "beside the control");
    }

    // No microphone: the popup's one button opens the sound settings.
    void globoSinMicrofono()
    {
        abrirVentana(false, true);
        pantalla()->barra()->escucha()->click();
        QFrame* globo = nullptr;
        QTRY_VERIFY((globo = ventana->findChild<QFrame*>(QStringLiteral("globoEscucha"))) && globo->isVisible());
        auto* boton = globo->findChild<QPushButton*>(QStringLiteral("botonGlobo"));
        QCOMPARE(boton->text(), QStringLiteral("Elegir micrófono"));
        QVERIFY(e.paneles.isEmpty());
        boton->click();
        QCOMPARE(e.paneles, QStringList{"panel-microfono"});
    }

    // The model alone missing: the banner's button installs it, and says
    // how that went.
    void bannerInstalaElModelo()
    {
        abrirVentana(true, false);
        QVERIFY(avisoPermisos()->isVisible());
        QCOMPARE(avisoPermisos()->boton()->text(), QStringLiteral("Instalar reconocimiento de voz (39 MB)"));
        avisoPermisos()->boton()->click();
        QVERIFY(e.paneles.isEmpty());
        // The test's model lives on a server that is not there.
        QTRY_COMPARE(avisoPermisos()->boton()->text(), QStringLiteral("Reintentar"));
        QVERIFY(avisoPermisos()->detalle()->text().contains(QStringLiteral("revisa tu conexión a internet")));
    }

    // The popup's button mends what is missing: the model's install starts,
    // and the banner follows it; the empty screen never invites a press
    // that cannot work.
    void globoInstala()
    {
        abrirVentana(true, false);
        QCOMPARE(pantalla()->vacia()->subtituloEtiqueta()->text(),
                 ConsejoEscucha::frase(true, FaltaReconocimiento::modelo)
                     + QStringLiteral(" Mientras tanto, escríbeme abajo."));
        pantalla()->vacia()->microfono()->click();
        QFrame* globo = nullptr;
        QTRY_VERIFY((globo = ventana->findChild<QFrame*>(QStringLiteral("globoEscucha"))) && globo->isVisible());
        QSignalSpy instalacion(&e.modelo, &InstaladorReconocimiento::estadoCambiado);
        globo->findChild<QPushButton*>(QStringLiteral("botonGlobo"))->click();
        QTRY_VERIFY(!ventana->findChild<QFrame*>(QStringLiteral("globoEscucha")));
        // The test's model lives on a server that is not there.
        QTRY_VERIFY(e.modelo.estado().es(EstadoPaso::Tipo::error));
        QVERIFY(instalacion.size() >= 2);
        QCOMPARE(avisoPermisos()->boton()->text(), QStringLiteral("Reintentar"));

        e.permisosFalsos.voz = true;
        alVolver();
        QTRY_VERIFY(
            !pantalla()->vacia()->subtituloEtiqueta()->text().startsWith(QStringLiteral("No puedo escucharte")));
    }

    // Ready with no notice: no banner and no room for one; a notice shows
    // with "Reintentar".
    void bannerListo()
    {
        abrirVentana();
        QVERIFY(!avisoPermisos()->isVisible());
        QCOMPARE(pantalla()->contenido()->geometry().top(), 0);
        estado().aviso(QStringLiteral("No se pudo iniciar el micrófono."));
        QVERIFY(avisoPermisos()->isVisible());
        QCOMPARE(avisoPermisos()->titulo()->text(), QStringLiteral("No se pudo iniciar el micrófono."));
        QCOMPARE(avisoPermisos()->boton()->text(), QStringLiteral("Reintentar"));
        estado().aviso(std::nullopt);
        QVERIFY(!avisoPermisos()->isVisible());
    }

    // Coming back to the window after a pause keeps the pause; coming back
    // after the missing microphone appeared starts listening.
    void alVolverAlFrente()
    {
        abrirVentana();
        e.modo->escucharSiempre();
        QTRY_VERIFY(e.modo->activo());
        pantalla()->barra()->escucha()->click();
        QVERIFY(!e.modo->activo());
        const int antes = e.permisosFalsos.consultas;
        alVolver();
        QTRY_VERIFY(e.permisosFalsos.consultas > antes);
        QTest::qWait(50);
        QVERIFY(!e.modo->activo());

        e.permisosFalsos.mic = false;
        alVolver();
        QTRY_COMPARE(avisoPermisos()->listos(), std::optional(false));
        QVERIFY(avisoPermisos()->isVisible());
        e.permisosFalsos.mic = true;
        alVolver();
        QTRY_VERIFY(e.modo->activo());
        QVERIFY(!avisoPermisos()->isVisible());
    }

    // The round microphone in continuous mode: a press while the room
    // speaks only interrupts; a press while it listens closes the room and
    // stops.
    void microfonoContinuo()
    {
        abrirVentana();
        BotonMicrofono* boton = pantalla()->vacia()->microfono();
        QCOMPARE(boton->tamano(), 104);
        QVERIFY(boton->continuo());
        e.modo->iniciar();
        QTRY_VERIFY(e.modo->activo());
        estado().estado(E::hablando);
        boton->click();
        QTRY_VERIFY(e.modo->activo());
        QVERIFY(e.modo->inmersivo());
        QCOMPARE(e.modo->estado(), E::escuchando);
        boton->click();
        QVERIFY(!e.modo->activo());
        QVERIFY(!e.modo->inmersivo());
        QCOMPARE(boton->property("simbolo").toString(), QStringLiteral("mic.fill"));
    }
};

QTEST_MAIN(TestEscucha)
#include "TestEscucha.moc"
