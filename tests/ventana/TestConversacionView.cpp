#include "comun/MotorSalaGuionado.h"
#include "ventana/BarraHerramientas.h"
#include "ventana/BurbujaMensaje.h"
#include "ventana/Compositor.h"
#include "ventana/ConversacionView.h"
#include "vistas/IndicadorActividad.h"
#include "ventana/ListaMensajes.h"
#include "ventana/ModeloConversaciones.h"
#include "ventana/TextoMarkdown.h"
#include "ventana/TextoSeleccionable.h"
#include "ventana/VentanaPrincipal.h"
#include "ventana/VistaPrincipal.h"
#include "assistant/AsistenteVoz.h"
#include "assistant/SesionClaude.h"
#include "assistant/TextosTurno.h"
#include "assistant/TurnoAgente.h"
#include "ventana/AppRouter.h"
#include "ventana/PantallaVacia.h"
#include <QPushButton>
#include "comun/AgenteFalso.h"
#include "comun/PermisosVozFalsos.h"
#include "plataforma/ComprobacionPermisos.h"
#include "setup/InstaladorReconocimiento.h"
#include "comun/DispositivosSistemaFalso.h"
#include "comun/HogarTemporal.h"
#include "comun/ModelosPrueba.h"
#include "comun/RelojFalso.h"
#include "core/Almacen.h"
#include "core/EstadoIA.h"
#include "core/Perfiles.h"
#include "core/TextoHablado.h"
#include "plataforma/Ajustes.h"
#include "plataforma/Carpetas.h"
#include "projects/AjustesSala.h"
#include "projects/ModoProyectos.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QScopeGuard>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QTextCursor>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QToolButton>
#include <QWheelEvent>

#include <memory>

namespace {

// Records what the application asks the desktop to open.

class Escritorio : public QObject {
    Q_OBJECT
public:
    QList<QUrl> abiertas;
public slots:
    void abrir(const QUrl& url) { abiertas << url; }
};

}

// The conversation screen in a real main window, over the real stores and
// the fake agent installed as `claude` in a temporary home.
class TestConversacionView : public QObject {
    Q_OBJECT

    ModelosPrueba m;
    HogarTemporal& hogar = m.hogar;
    RelojFalso& reloj = m.reloj;
    DispositivosSistemaFalso& sistema = m.sistema;
    Escritorio escritorio;
    std::unique_ptr<AgenteFalso> agente;
    PermisosVozFalsos permisos;
    GrupoTareas tareas;
    ComprobacionPermisos comprobacion{permisos, tareas};
    AppRouter router;
    // The speech model's installer over the test's home, for the banner.
    InstaladorReconocimiento modelo{{.reloj = Reloj::sistema(),
                                     .destino = {},
                                     .modelo = InstaladorReconocimiento::espanol(),
                                     .espacioLibre = {},
                                     .alInstalar = {}}};
    std::unique_ptr<VentanaPrincipal> ventana;
    QStringList leidos;
    int callados = 0;
    // Tells the assistant the speech started or ended.
    std::function<void(bool)> hablando;

    ConversacionView* pantalla() const { return qobject_cast<ConversacionView*>(ventana->vista()->detalle()); }
    QPlainTextEdit* campo() const { return pantalla()->compositor()->campo(); }
    QToolButton* boton(const char* nombre) const
    {
        return ventana->findChild<QToolButton*>(QString::fromLatin1(nombre));
    }
    // The bubbles with every change drawn (the fake clock never lets a
    // frame pass on its own) and new ones shown.
    const std::vector<BurbujaMensaje*>& burbujas() const
    {
        pantalla()->lista()->sincronizar();
        QCoreApplication::processEvents();
        return pantalla()->lista()->burbujas();
    }
    QString ultimoTexto() const
    {
        const auto c = m.almacen->actual();
        return c && !c->mensajes.isEmpty() ? c->mensajes.last().texto : QString();
    }

    void escribir(const QString& texto)
    {
        campo()->setFocus();
        QTest::keyClicks(campo(), texto);
    }
    void esperarFinTurno() { QTRY_VERIFY_WITH_TIMEOUT(!m.asistente->ejecutando(), 15000); }

    // One turn that streams its answer in pieces, then waits before ending.
    void turnoLento(const QStringList& trozos, int espera)
    {
        QJsonArray pasos = AgenteFalso::pasos(R"([{"sistema":"init"},{"bloque":"text"}])");
        for (const QString& t : trozos)
            pasos.append(QJsonObject{{"delta", t}, {"esperar", 30}});
        pasos.append(QJsonObject{{"finBloque", true}, {"esperar", espera}});
        pasos.append(QJsonObject{{"resultado", ""}});
        agente->turnos({pasos});
    }

private slots:
    void initTestCase()
    {
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &escritorio, "abrir");
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &escritorio, "abrir");
        QDesktopServices::setUrlHandler(QStringLiteral("zuviia"), &escritorio, "abrir");
    }

    void cleanupTestCase()
    {
        for (const char* esquema : {"https", "file", "zuviia"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(esquema));
    }

    void init()
    {
        escritorio.abiertas.clear();
        agente = std::make_unique<AgenteFalso>(hogar);
        m.detectar = &AgenteFalso::detectar;
        leidos.clear();
        callados = 0;
        hablando = nullptr;
        m.voz.decir = [this](const QString& texto, const std::optional<QString>&, std::optional<uint32_t>) {
            leidos << texto;
        };
        m.voz.callar = [this] { ++callados; };
        m.voz.seguir = [this](QObject*, std::function<void(bool)> alCambiar) { hablando = std::move(alCambiar); };
        m.abrir();
        m.asistente->setCarpeta(hogar.en("Informe anual"));
        m.asistente->setLeerRespuesta(false);
        m.asistente->setNivel(NivelPermiso::editar);
        Entorno entorno{*m.ajustes,   reloj,   *m.almacen, *m.perfiles,  *m.estadoIA,
                        *m.asistente, *m.modo, &router,    &comprobacion};
        entorno.reconocimiento = &modelo;
        ventana = std::make_unique<VentanaPrincipal>(entorno);
        m.almacen->nueva();
        QDir().mkpath(hogar.en("Informe anual"));
        m.asistente->usarCarpeta(hogar.en("Informe anual"));
        ventana->show();
        QVERIFY(QTest::qWaitForWindowExposed(ventana.get()));
    }

    void cleanup()
    {
        if (m.asistente->ejecutando())
            m.asistente->cancelar();
        esperarFinTurno();
        if (auto s = m.asistente->sesionClaude()) {
            s->cerrar();
            QTRY_VERIFY(!s->enMarcha());
        }
        ventana.reset();
        m.cerrar();
        agente.reset();
    }

    // An example instruction sends itself; a second one while that turn
    // runs sends nothing.
    void ideaSinTurnoEnCurso()
    {
        PantallaVacia* vacia = pantalla()->vacia();
        QCOMPARE(pantalla()->contenido(), static_cast<QWidget*>(vacia));
        QCOMPARE(vacia->chips().size(), 4);
        // The hint under the title keeps every line it needs.
        QLabel* ayuda = vacia->subtituloEtiqueta();
        QVERIFY(ayuda->height() >= ayuda->heightForWidth(ayuda->width()));
        turnoLento({"Listo"}, 600);
        vacia->chips()[0]->click();
        QVERIFY(m.asistente->ejecutando());
        vacia->chips()[1]->click();
        esperarFinTurno();
        QStringList enviadas;
        const auto conversacion = m.almacen->actual();
        for (const Mensaje& msj : conversacion->mensajes)
            if (msj.rol == Mensaje::Rol::usuario)
                enviadas << msj.texto;
        QCOMPARE(enviadas, QStringList{PantallaVacia::ideasPorDefecto()[0].second});
    }

    // Type, Return: the answer streams into one bubble and into the store,
    // the indicator rides on that bubble only, the title names the
    // conversation and the folder.
    void escribirYLeer()
    {
        QCOMPARE(pantalla()->contenido()->objectName(), QStringLiteral("pantallaVacia"));
        QCOMPARE(ventana->windowTitle(), QStringLiteral("Zuvi IA"));
        turnoLento({"# Plan\n", "- leer", " el informe\n", "- responder"}, 400);
        escribir(QStringLiteral("Revisa el informe"));
        QTest::keyClick(campo(), Qt::Key_Return);
        QVERIFY(m.asistente->ejecutando());
        QCOMPARE(campo()->toPlainText(), QString());
        QTRY_COMPARE(pantalla()->contenido(), static_cast<QWidget*>(pantalla()->lista()));
        QCOMPARE(ventana->windowTitle(), QStringLiteral("Zuvi IA — Revisa el informe"));

        QTRY_VERIFY_WITH_TIMEOUT(ultimoTexto().contains(QStringLiteral("leer")) || !m.asistente->ejecutando(), 15000);
        QVERIFY2(ultimoTexto().contains(QStringLiteral("leer")), qPrintable(ultimoTexto()));
        QTRY_COMPARE(burbujas().size(), size_t(2));
        BurbujaMensaje* respuesta = burbujas().back();
        int conIndicador = 0;
        for (BurbujaMensaje* b : burbujas())
            conIndicador += b->escribiendo();
        QCOMPARE(conIndicador, 1);
        QVERIFY(respuesta->escribiendo());
        QVERIFY(respuesta->findChild<IndicadorActividad*>()->isVisible());

        esperarFinTurno();
        pantalla()->lista()->sincronizar();
        QCOMPARE(burbujas().size(), size_t(2));
        QCOMPARE(burbujas().back(), respuesta);
        const QString esperado = QStringLiteral("# Plan\n- leer el informe\n- responder");
        QCOMPARE(ultimoTexto(), esperado);
        QCOMPARE(respuesta->texto(), esperado);
        QVERIFY(!respuesta->escribiendo());
        QVERIFY(!respuesta->findChild<IndicadorActividad*>()->isVisible());
        QStringList dibujado;
        for (const TextoSeleccionable* t : respuesta->findChildren<TextoSeleccionable*>())
            dibujado << t->document()->toPlainText();
        QCOMPARE(dibujado, QStringList{QStringLiteral("# Plan\n• leer el informe\n• responder")});
    }

    // While the agent works: Return is refused and keeps the text, only the
    // agent picker is disabled, and Ctrl+. stops the turn.
    void detenerConCtrlPunto()
    {
        turnoLento({"Pensando en voz alta"}, 20000);
        escribir(QStringLiteral("Primero"));
        QTest::keyClick(campo(), Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(ultimoTexto().contains(QStringLiteral("Pensando")), 15000);

        escribir(QStringLiteral("Segundo"));
        QTest::keyClick(campo(), Qt::Key_Return);
        QCOMPARE(campo()->toPlainText(), QStringLiteral("Segundo"));
        QCOMPARE(m.asistente->texto(), QStringLiteral("Segundo"));
        QVERIFY(!boton("agenteClaude")->isEnabled());
        QVERIFY(!boton("agenteCodex")->isEnabled());
        QVERIFY(boton("proyecto")->isEnabled());
        QVERIFY(boton("leerRespuestas")->isEnabled());
        QVERIFY(boton("detener")->isVisible());
        QVERIFY(!boton("enviar")->isVisible());

        QTest::keyClick(ventana.get(), Qt::Key_Period, Qt::ControlModifier);
        esperarFinTurno();
        // What the agent had written stays, with the stop's mark after it.
        const auto mensajes = m.almacen->actual()->mensajes;
        QCOMPARE(mensajes.value(mensajes.size() - 2).texto, QStringLiteral("Pensando en voz alta"));
        QCOMPARE(ultimoTexto(), QStringLiteral("Detenido."));
        QVERIFY(boton("agenteClaude")->isEnabled());
        QVERIFY(boton("enviar")->isVisible());
        QCOMPARE(campo()->toPlainText(), QStringLiteral("Segundo"));
    }

    // Blank text is never sent and stays in the field; only spaces and tabs
    // disable the send button.
    void enBlanco_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<bool>("botonActivo");
        QTest::newRow("espacios y tabuladores") << " \t  " << false;
        QTest::newRow("saltos de linea") << "\n\n" << true;
    }

    void enBlanco()
    {
        QFETCH(QString, texto);
        campo()->setPlainText(texto);
        QTEST(boton("enviar")->isEnabled(), "botonActivo");
        QTest::keyClick(campo(), Qt::Key_Return);
        if (boton("enviar")->isEnabled())
            QTest::mouseClick(boton("enviar"), Qt::LeftButton);
        QVERIFY(!m.asistente->ejecutando());
        QCOMPARE(campo()->toPlainText(), texto);
        QCOMPARE(m.almacen->actual()->mensajes.size(), 0);
    }

    // A paste that would pass the instruction's limit is refused at once,
    // with Enter's sentence, and the field keeps what it had; up to the
    // limit it is taken, and a selection it replaces does not count.
    void pegadoLargo_data()
    {
        QTest::addColumn<QString>("antes");
        QTest::addColumn<bool>("todoSeleccionado");
        QTest::addColumn<QString>("pegado");
        QTest::addColumn<QString>("aviso"); // "" = taken
        const qsizetype limite = TextosTurno::largoMaximoInstruccion;
        QTest::newRow("un mega en una línea")
            << "Hola " << false << QString(1 << 20, u'x')
            << "La instrucción es demasiado larga: puede tener hasta 100.000 caracteres y esta tiene 1.048.581. "
               "Acórtala o divídela en partes.";
        QTest::newRow("justo al límite") << "Hola " << false << QString(limite - 5, u'x') << "";
        QTest::newRow("uno más") << "Hola " << false << QString(limite - 4, u'x')
                                 << "La instrucción es demasiado larga: puede tener hasta 100.000 caracteres y esta "
                                    "tiene 100.001. Acórtala o divídela en partes.";
        QTest::newRow("sobre una selección") << QString(limite, u'y') << true << QString(limite, u'x') << "";
    }

    void pegadoLargo()
    {
        QFETCH(QString, antes);
        QFETCH(bool, todoSeleccionado);
        QFETCH(QString, pegado);
        QFETCH(QString, aviso);
        campo()->setPlainText(antes);
        if (todoSeleccionado)
            campo()->selectAll();
        else
            campo()->moveCursor(QTextCursor::End);
        QApplication::clipboard()->setText(pegado);
        campo()->paste();
        QCOMPARE(m.asistente->aviso().value_or(QString()), aviso);
        const QString queda = aviso.isEmpty() ? (todoSeleccionado ? pegado : antes + pegado) : antes;
        QCOMPARE(campo()->toPlainText().size(), queda.size());
        QCOMPARE(campo()->toPlainText(), queda);
        m.asistente->setAviso(std::nullopt);
    }

    // "Copiar" leaves the raw text, marks included, and "Leer en voz alta"
    // reads it without marks, only after the turn; an error offers neither.
    void acciones()
    {
        turnoLento({QStringLiteral("**Hecho**: ver [guía](https://e.cl/g)")}, 0);
        QVERIFY(m.asistente->enviar(QStringLiteral("Hazlo")));
        esperarFinTurno();
        pantalla()->lista()->sincronizar();
        BurbujaMensaje* respuesta = burbujas().back();
        auto* acciones = respuesta->findChild<QWidget*>(QStringLiteral("acciones"));
        QVERIFY(!acciones->isVisible());
        QEnterEvent entrar(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QApplication::sendEvent(respuesta, &entrar);
        QVERIFY(acciones->isVisible());
        QApplication::clipboard()->setText(QStringLiteral("antes"));
        QTest::mouseClick(respuesta->findChild<QToolButton*>(QStringLiteral("copiar")), Qt::LeftButton);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("**Hecho**: ver [guía](https://e.cl/g)"));
        QTest::mouseClick(respuesta->findChild<QToolButton*>(QStringLiteral("leer")), Qt::LeftButton);
        QCOMPARE(leidos,
                 QStringList{TextoHablado::respuestaLeida(QStringLiteral("**Hecho**: ver [guía](https://e.cl/g)"))});
        QVERIFY(!leidos[0].contains(u'*'));

        Mensaje error = Mensaje::nuevo(Mensaje::Rol::error, QStringLiteral("No hubo respuesta (código 1)."),
                                       QDateTime::currentDateTime());
        m.almacen->cambiar(*m.almacen->seleccion(), false, [&](Conversacion& c) { c.mensajes << error; });
        pantalla()->lista()->sincronizar();
        QVERIFY(!burbujas().back()->findChild<QWidget*>(QStringLiteral("acciones")));
    }

    // While an answer is read aloud, its bubble's button (not that of an
    // answer with the same words) and the composer's
    // "Leyendo… ■" stop it, and so does turning "Leer respuestas" off; the
    // end of the speech hides them.
    void dejarDeLeer_data()
    {
        QTest::addColumn<QString>("como");
        QTest::addColumn<int>("callar");
        QTest::newRow("burbuja") << "burbuja" << 1;
        QTest::newRow("compositor") << "compositor" << 1;
        QTest::newRow("leer respuestas") << "ajuste" << 1;
        QTest::newRow("fin de la voz") << "fin" << 0;
    }

    void dejarDeLeer()
    {
        QFETCH(QString, como);
        // Two answers that say the same: only the one pressed is being read.
        const Mensaje otra = Mensaje::nuevo(Mensaje::Rol::agente, QStringLiteral("Lee **esto**"),
                                            QDateTime::currentDateTime(), AgenteCLI::claude);
        const Mensaje leida = Mensaje::nuevo(Mensaje::Rol::agente, QStringLiteral("Lee **esto**"),
                                             QDateTime::currentDateTime(), AgenteCLI::claude);
        m.almacen->cambiar(*m.almacen->seleccion(), false, [&](Conversacion& c) { c.mensajes << otra << leida; });
        m.asistente->setLeerRespuesta(true);
        BurbujaMensaje* burbuja = burbujas().back();
        QToolButton* leer = burbuja->findChild<QToolButton*>(QStringLiteral("leer"));
        QToolButton* control = pantalla()->compositor()->lectura();
        QVERIFY(!control->isVisible());
        QTest::mouseClick(leer, Qt::LeftButton);
        QCOMPARE(leidos, QStringList{TextoHablado::respuestaLeida(leida.texto)});
        QCOMPARE(m.asistente->leyendo(), std::optional<QString>(leida.texto));
        // Only the bubble being read offers the stop, shown without the pointer over it.
        QVERIFY(burbuja->leyendo());
        QVERIFY(!burbujas().front()->leyendo());
        QCOMPARE(leer->toolTip(), QStringLiteral("Dejar de leer"));
        QCOMPARE(leer->text(), QStringLiteral("Dejar de leer"));
        QVERIFY(burbuja->findChild<QWidget*>(QStringLiteral("acciones"))->isVisible());
        QVERIFY(control->isVisible());
        QCOMPARE(control->text(), QStringLiteral("Leyendo… ■"));

        if (como == u"burbuja")
            QTest::mouseClick(leer, Qt::LeftButton);
        else if (como == u"compositor")
            QTest::mouseClick(control, Qt::LeftButton);
        else if (como == u"ajuste")
            QTest::mouseClick(boton("leerRespuestas"), Qt::LeftButton);
        else
            hablando(false);
        QTEST(callados, "callar");
        QCOMPARE(m.asistente->leyendo(), std::nullopt);
        QVERIFY(!burbuja->leyendo());
        QCOMPARE(leer->toolTip(), QStringLiteral("Leer en voz alta"));
        QVERIFY(!burbuja->findChild<QWidget*>(QStringLiteral("acciones"))->isVisible());
        QVERIFY(!control->isVisible());
        QCOMPARE(leidos.size(), 1);
    }

    // A code block opens at its left edge, with a bar for its long line,
    // when first drawn and each time its conversation is shown again.
    void codigoAlPrincipio()
    {
        const QString linea = QStringLiteral("let datos = [") + QString(2000, u'7') + QStringLiteral("]");
        const QString texto = QStringLiteral("Mira:\n```js\n") + linea + QStringLiteral("\ncorto()\n```\nListo.");
        const QUuid primera = *m.almacen->seleccion();
        m.almacen->cambiar(primera, false, [&](Conversacion& c) {
            c.mensajes << Mensaje::nuevo(Mensaje::Rol::usuario, QStringLiteral("Dame el código"),
                                         QDateTime::currentDateTime())
                       << Mensaje::nuevo(Mensaje::Rol::agente, texto, QDateTime::currentDateTime(), AgenteCLI::claude);
        });
        const QUuid otra = m.almacen->nueva();
        m.almacen->cambiar(otra, false, [&](Conversacion& c) {
            c.mensajes << Mensaje::nuevo(Mensaje::Rol::usuario, QStringLiteral("Otra cosa"),
                                         QDateTime::currentDateTime());
        });
        const auto bloque = [this]() -> TextoSeleccionable* {
            for (TextoSeleccionable* t : burbujas().back()->findChildren<TextoSeleccionable*>())
                if (t->bloque().tipo == TextoSeleccionable::Tipo::codigo)
                    return t;
            return nullptr;
        };
        for (int vez = 0; vez < 2; ++vez) {
            m.almacen->setSeleccion(primera);
            QTRY_VERIFY(bloque() && bloque()->isVisible());
            TextoSeleccionable* codigo = bloque();
            QCOMPARE(codigo->toPlainText(), linea + QStringLiteral("\ncorto()"));
            QScrollBar* lateral = codigo->horizontalScrollBar();
            QTRY_VERIFY(lateral->maximum() > 0);
            QVERIFY(lateral->isVisible());
            QCOMPARE(lateral->value(), 0);
            // The bar lies under the lines, not over them.
            QVERIFY(codigo->viewport()->height() >= int(codigo->document()->size().height()));
            lateral->setValue(lateral->maximum());
            m.almacen->setSeleccion(otra);
            QTRY_VERIFY(!bloque());
        }
    }

    // A reader who scrolls up while an answer streams keeps the place;
    // "↓ Ir al final" brings the end back and follows it again, and so does
    // reaching the end by hand.
    void seguirSoloAlFinal()
    {
        QList<Mensaje> mensajes;
        for (int i = 0; i < 30; ++i)
            mensajes << Mensaje::nuevo(i % 2 ? Mensaje::Rol::agente : Mensaje::Rol::usuario,
                                       QStringLiteral("Mensaje %1\n\ncon dos párrafos").arg(i),
                                       QDateTime::currentDateTime(), AgenteCLI::claude);
        m.almacen->cambiar(*m.almacen->seleccion(), false, [&](Conversacion& c) { c.mensajes = mensajes; });
        ListaMensajes* lista = pantalla()->lista();
        QScrollBar* barra = lista->verticalScrollBar();
        QTRY_VERIFY(barra->maximum() > 0);
        QTRY_COMPARE(barra->value(), barra->maximum());
        QVERIFY(lista->siguiendo());
        // The opening batch built: the place read below is then the reader's alone.
        QTRY_COMPARE(lista->burbujas().size(), size_t(ListaMensajes::lote));
        const auto fragmento = [&] {
            m.almacen->anexarTexto(*m.almacen->seleccion(), mensajes.last().id, QStringLiteral(" y una línea más\n"),
                                   false);
            lista->sincronizar();
            QCoreApplication::processEvents();
        };
        const auto rueda = [&](int pasos) {
            const QPoint centro = lista->viewport()->rect().center();
            QWheelEvent e(centro, lista->viewport()->mapToGlobal(centro), QPoint(), QPoint(0, 120 * pasos),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(lista->viewport(), &e);
        };
        fragmento();
        QTRY_COMPARE(barra->value(), barra->maximum());

        rueda(5);
        const int leyendo = barra->value();
        QVERIFY(leyendo < barra->maximum());
        QVERIFY(!lista->siguiendo());
        for (int i = 0; i < 5; ++i)
            fragmento();
        QCOMPARE(barra->value(), leyendo);
        QVERIFY(lista->botonFinal()->isVisible());
        QCOMPARE(lista->botonFinal()->text(), QStringLiteral("↓ Ir al final"));

        // The way down moves with the views' spring.
        QTest::mouseClick(lista->botonFinal(), Qt::LeftButton);
        QTRY_COMPARE(barra->value(), barra->maximum());
        QVERIFY(lista->siguiendo());
        QVERIFY(!lista->botonFinal()->isVisible());
        fragmento();
        QTRY_COMPARE(barra->value(), barra->maximum());

        // Back up, then down to the end by hand: followed again.
        rueda(3);
        QVERIFY(!lista->siguiendo());
        fragmento();
        QVERIFY(lista->botonFinal()->isVisible());
        rueda(-100);
        QCOMPARE(barra->value(), barra->maximum());
        QVERIFY(lista->siguiendo());
        QVERIFY(!lista->botonFinal()->isVisible());
        fragmento();
        QTRY_COMPARE(barra->value(), barra->maximum());
    }

    // A long conversation opens with only its last messages built; nearing
    // the top builds the batch before them, and what the reader looks at
    // stays where it was. New messages still come at the end.
    void conversacionLarga()
    {
        constexpr int total = 1000;
        QList<Mensaje> mensajes;
        for (int i = 0; i < total; ++i)
            mensajes << Mensaje::nuevo(i % 2 ? Mensaje::Rol::agente : Mensaje::Rol::usuario,
                                       QStringLiteral("Mensaje %1").arg(i), QDateTime::currentDateTime(),
                                       AgenteCLI::claude);
        m.almacen->cambiar(*m.almacen->seleccion(), false, [&](Conversacion& c) { c.mensajes = mensajes; });
        ListaMensajes* lista = pantalla()->lista();
        QScrollBar* barra = lista->verticalScrollBar();
        // The first paint gets only what fills the view, already at the end.
        QVERIFY(!lista->burbujas().empty());
        QVERIFY(lista->burbujas().size() < size_t(ListaMensajes::lote));
        BurbujaMensaje* ultima = lista->burbujas().back();
        QCOMPARE(ultima->id(), mensajes.last().id);
        QVERIFY(barra->maximum() > 0);
        QCOMPARE(barra->value(), barra->maximum());
        const QPoint donde = ultima->mapTo(lista->viewport(), QPoint());
        QVERIFY(lista->viewport()->rect().contains(QRect(donde, ultima->size())));
        // The rest of the batch comes on later turns, above, moving nothing.
        QTRY_COMPARE(lista->burbujas().size(), size_t(ListaMensajes::lote));
        QCOMPARE(lista->primera(), total - ListaMensajes::lote);
        QCOMPARE(lista->burbujas().back(), ultima);
        QCOMPARE(barra->value(), barra->maximum());
        QCOMPARE(ultima->mapTo(lista->viewport(), QPoint()), donde);
        // At the end, nothing more is built.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        QCOMPARE(lista->primera(), total - ListaMensajes::lote);

        barra->setValue(0);
        BurbujaMensaje* arriba = lista->burbujas().front();
        const int y = arriba->mapTo(lista->viewport(), QPoint()).y();
        QTRY_COMPARE(lista->primera(), total - 2 * ListaMensajes::lote);
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        QCOMPARE(lista->burbujas().size(), size_t(2 * ListaMensajes::lote));
        QCOMPARE(lista->burbujas()[ListaMensajes::lote], arriba);
        QCOMPARE(arriba->mapTo(lista->viewport(), QPoint()).y(), y);
        for (size_t i = 0; i < lista->burbujas().size(); ++i)
            QCOMPARE(lista->burbujas()[i]->id(), mensajes[lista->primera() + qsizetype(i)].id);

        const Mensaje otro = Mensaje::nuevo(Mensaje::Rol::usuario, QStringLiteral("Otra pregunta"),
                                            QDateTime::currentDateTime());
        m.almacen->cambiar(*m.almacen->seleccion(), false, [&](Conversacion& c) { c.mensajes << otro; });
        QCOMPARE(burbujas().back()->id(), otro.id);
        QCOMPARE(lista->primera(), total - 2 * ListaMensajes::lote);
        QTRY_COMPARE(barra->value(), barra->maximum());
    }

    // Scrolling up with the wheel builds every earlier message in turn, in
    // order, down to the first one, which then shows at the top.
    void hastaElPrimero()
    {
        QList<Mensaje> mensajes;
        for (int i = 0; i < 3 * ListaMensajes::lote + 5; ++i)
            mensajes << Mensaje::nuevo(i % 2 ? Mensaje::Rol::agente : Mensaje::Rol::usuario,
                                       i % 3 ? QStringLiteral("Mensaje %1").arg(i)
                                             : QStringLiteral("## Mensaje %1\n\nCon **un** párrafo y `código`.").arg(i),
                                       QDateTime::currentDateTime(), AgenteCLI::claude);
        m.almacen->cambiar(*m.almacen->seleccion(), false, [&](Conversacion& c) { c.mensajes = mensajes; });
        ListaMensajes* lista = pantalla()->lista();
        QScrollBar* barra = lista->verticalScrollBar();
        const QPoint centro = lista->viewport()->rect().center();
        for (int vuelta = 0; lista->primera() > 0 && vuelta < 100; ++vuelta) {
            QWheelEvent e(centro, lista->viewport()->mapToGlobal(centro), QPoint(), QPoint(0, 120 * 100), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(lista->viewport(), &e);
            const qsizetype antes = lista->primera();
            QTRY_VERIFY(lista->primera() < antes || antes == 0);
        }
        QTRY_COMPARE(lista->primera(), qsizetype(0));
        QCOMPARE(lista->burbujas().size(), size_t(mensajes.size()));
        for (size_t i = 0; i < lista->burbujas().size(); ++i)
            QCOMPARE(lista->burbujas()[i]->id(), mensajes[qsizetype(i)].id);
        QVERIFY(!lista->siguiendo());
        barra->setValue(0);
        QVERIFY(lista->viewport()->rect().contains(lista->burbujas().front()->mapTo(lista->viewport(), QPoint())));
    }

    // A long conversation back in the file's bytes opens at its end: the
    // last message built, with its whole text, and all of it in view. The
    // pointer resting on its row has it decoded before the click.
    void conversacionGuardadaLarga_data()
    {
        QTest::addColumn<bool>("puntero");
        QTest::newRow("clic directo") << false;
        QTest::newRow("puntero antes") << true;
    }

    void conversacionGuardadaLarga()
    {
        QFETCH(bool, puntero);
        constexpr int total = 3000;
        const QUuid larga = *m.almacen->seleccion();
        QList<Mensaje> mensajes;
        for (int i = 0; i < total; ++i)
            mensajes << Mensaje::nuevo(i % 2 ? Mensaje::Rol::agente : Mensaje::Rol::usuario,
                                       QStringLiteral("Mensaje %1 de una conversación larga").arg(i),
                                       QDateTime::currentDateTime(), AgenteCLI::claude);
        mensajes.last().texto = QStringLiteral("La última respuesta, entera: ").repeated(20);
        m.almacen->cambiar(larga, false, [&](Conversacion& c) { c.mensajes = mensajes; });
        QVERIFY(m.almacen->nueva() != larga);
        QTRY_VERIFY(pantalla()->lista()->conversacion() != larga);
        // Unused for a while, its messages go back to bytes.
        reloj.avanzar(Almacen::esperaSinUso + std::chrono::seconds(1));
        QVERIFY(m.almacen->conversacion(larga)->mensajes.codificada());

        auto* lateral = ventana->findChild<QListView*>(QStringLiteral("listaConversaciones"));
        QModelIndex fila;
        for (int i = 0; i < lateral->model()->rowCount(); ++i)
            if (lateral->model()->index(i, 0).data(ModeloConversaciones::RolId).toUuid() == larga)
                fila = lateral->model()->index(i, 0);
        QVERIFY(fila.isValid());
        const QPoint punto = lateral->visualRect(fila).center();
        if (puntero) {
            QTest::mouseMove(lateral->viewport(), punto);
            QTRY_VERIFY_WITH_TIMEOUT(!m.almacen->conversacion(larga)->mensajes.codificada(), 20000);
            QVERIFY(m.almacen->seleccion() != larga);
        }
        QTest::mouseClick(lateral->viewport(), Qt::LeftButton, {}, punto);
        QCOMPARE(m.almacen->seleccion(), larga);
        ListaMensajes* lista = pantalla()->lista();
        QTRY_VERIFY_WITH_TIMEOUT(lista->conversacion() == larga && !lista->burbujas().empty()
                                     && lista->burbujas().back()->id() == mensajes.last().id,
                                 20000);
        QTRY_COMPARE(lista->primera(), total - ListaMensajes::lote);
        BurbujaMensaje* ultima = lista->burbujas().back();
        QCOMPARE(ultima->findChild<TextoSeleccionable*>()->toPlainText().trimmed(), mensajes.last().texto.trimmed());
        QScrollBar* barra = lista->verticalScrollBar();
        QTRY_VERIFY(barra->maximum() > 0);
        QTRY_COMPARE(barra->value(), barra->maximum());
        const QRect donde(ultima->mapTo(lista->viewport(), QPoint()), ultima->size());
        QVERIFY2(
            lista->viewport()->rect().contains(donde),
            qPrintable(
                QStringLiteral("%1,%2 %3x%4").arg(donde.x()).arg(donde.y()).arg(donde.width()).arg(donde.height())));
    }

    // A long answer streamed by the agent in small fragments, drawn frame by
    // frame while it grows, ends whole: its blocks show what the same text
    // drawn at once shows, with every shaped line, and the list rests at its
    // end with the answer's foot in view.
    void respuestaLargaHastaElFinal_data()
    {
        QTest::addColumn<QString>("respuesta");
        QString informe;
        for (int s = 1; s <= 12; ++s) {
            informe += QStringLiteral("## %1. Cambios en el módulo\n\nEl **plan** deja `main.cpp` y la "
                                      "[guía](https://docs.ejemplo.cl/%1) como estaban; faltan pruebas. ")
                           .arg(s)
                           .repeated(3);
            informe += QStringLiteral("\n\n- revisar el paso %1\n- probar el audio\n\n```cpp\n").arg(s);
            for (int l = 0; l < 6; ++l)
                informe += QStringLiteral("auto valor%1 = calcular(entrada[%2]);\n").arg(l).arg(s);
            informe += QStringLiteral("```\n\n");
        }
        QTest::newRow("informe") << informe + QStringLiteral("Listo.");
        QString codigo = QStringLiteral("Aquí está el archivo:\n\n```cpp\n");
        for (int l = 0; l < 400; ++l)
            codigo += QStringLiteral("    auto valor%1 = calcular(entrada[%1], \"texto\"); // paso %1\n").arg(l);
        QTest::newRow("código largo") << codigo + QStringLiteral("```");
    }

    void respuestaLargaHastaElFinal()
    {
        QFETCH(QString, respuesta);
        QJsonArray pasos = AgenteFalso::pasos(R"([{"sistema":"init"},{"bloque":"text"}])");
        for (qsizetype i = 0; i < respuesta.size(); i += 9)
            pasos.append(QJsonObject{{"delta", respuesta.mid(i, 9)}});
        pasos.append(QJsonObject{{"finBloque", true}});
        pasos.append(QJsonObject{{"resultado", ""}});
        agente->turnos({pasos});
        escribir(QStringLiteral("Escribe el informe completo"));
        QTest::keyClick(campo(), Qt::Key_Return);
        ListaMensajes* lista = pantalla()->lista();
        QScrollBar* barra = lista->verticalScrollBar();
        // A frame at a time while the fragments come in.
        int cuadros = 0;
        while (m.asistente->ejecutando() && cuadros < 20000) {
            reloj.avanzar(ListaMensajes::entreDibujos);
            QTest::qWait(5);
            ++cuadros;
        }
        esperarFinTurno();
        QCOMPARE(ultimoTexto(), respuesta);
        BurbujaMensaje* ultima = burbujas().back();
        QCOMPARE(ultima->texto(), respuesta);

        TextoMarkdown deUna;
        deUna.resize(ultima->findChild<TextoMarkdown*>()->width(), 100);
        deUna.setTexto(respuesta);
        const auto dibujado = [](const TextoMarkdown* t) {
            QStringList bloques;
            for (const TextoSeleccionable* b : t->findChildren<TextoSeleccionable*>(Qt::FindDirectChildrenOnly))
                bloques << b->toPlainText().replace(QChar::ParagraphSeparator, u'\n');
            return bloques;
        };
        const QStringList visto = dibujado(ultima->findChild<TextoMarkdown*>());
        QCOMPARE(visto.size(), dibujado(&deUna).size());
        QCOMPARE(visto, dibujado(&deUna));
        for (const TextoSeleccionable* b : ultima->findChildren<TextoSeleccionable*>())
            for (QTextBlock t = b->document()->begin(); t.isValid(); t = t.next())
                QVERIFY(t.layout()->cacheEnabled());

        QTRY_COMPARE(barra->value(), barra->maximum());
        QVERIFY(lista->siguiendo());
        const QRect pie(ultima->mapTo(lista->viewport(), QPoint(0, ultima->height() - 1)), QSize(ultima->width(), 1));
        QVERIFY2(lista->viewport()->rect().contains(pie),
                 qPrintable(QStringLiteral("pie en %1 de %2").arg(pie.y()).arg(lista->viewport()->height())));
    }

    // Fragments arriving faster than frames are drawn together, a frame
    // after the last drawing, and never in between.
    void dibujaPorCuadros()
    {
        const Mensaje respuesta = Mensaje::nuevo(Mensaje::Rol::agente, QStringLiteral("Uno"),
                                                 QDateTime::currentDateTime(), AgenteCLI::claude);
        m.almacen->cambiar(*m.almacen->seleccion(), false, [&](Conversacion& c) { c.mensajes << respuesta; });
        ListaMensajes* lista = pantalla()->lista();
        QTRY_COMPARE(lista->burbujas().size(), size_t(1));
        for (const char* mas : {" dos", " tres"}) {
            m.almacen->anexarTexto(*m.almacen->seleccion(), respuesta.id, QString::fromLatin1(mas), false);
            QCoreApplication::processEvents();
        }
        QCOMPARE(lista->burbujas().back()->findChild<TextoSeleccionable*>()->toPlainText(), QStringLiteral("Uno"));
        reloj.avanzar(ListaMensajes::entreDibujos);
        QCOMPARE(lista->burbujas().back()->findChild<TextoSeleccionable*>()->toPlainText(),
                 QStringLiteral("Uno dos tres"));
    }

    // Only web and mail links reach the desktop, whatever the text says.
    void enlaces_data()
    {
        QTest::addColumn<QString>("destino");
        QTest::addColumn<bool>("abre");
        QTest::newRow("https") << "https://e.cl/g" << true;
        QTest::newRow("zuviia") << "zuviia://modo-proyectos" << false;
        QTest::newRow("file") << "file:///etc/passwd" << false;
    }

    void enlaces()
    {
        QFETCH(QString, destino);
        QFETCH(bool, abre);
        const Mensaje enlace = Mensaje::nuevo(Mensaje::Rol::agente, QStringLiteral("[aquí](%1)").arg(destino),
                                              QDateTime::currentDateTime(), AgenteCLI::claude);
        m.almacen->cambiar(*m.almacen->seleccion(), false, [&](Conversacion& c) { c.mensajes << enlace; });
        pantalla()->lista()->sincronizar();
        auto* texto = burbujas().back()->findChild<TextoSeleccionable*>();
        emit texto->anchorClicked(QUrl(destino));
        QCOMPARE(escritorio.abiertas, abre ? QList<QUrl>{QUrl(destino)} : QList<QUrl>{});
    }

    // The folder opens with the opener there is; with none, or one the
    // desktop gives no file manager to, a note gives its path to copy.
    void mostrarCarpeta_data()
    {
        QTest::addColumn<bool>("conAbridor");
        QTest::addColumn<bool>("conGestor");
        QTest::newRow("xdg-open") << true << true;
        QTest::newRow("xdg-open sin gestor de archivos") << true << false;
        QTest::newRow("ninguno") << false << false;
    }

    void mostrarCarpeta()
    {
        QFETCH(bool, conAbridor);
        QFETCH(bool, conGestor);
        const QString programas = hogar.en(conAbridor ? "programas" : "sin-programas");
        QDir().mkpath(programas);
        if (conAbridor) {
            QFile guion(programas + QStringLiteral("/xdg-open"));
            QVERIFY(guion.open(QIODevice::WriteOnly));
            guion.write(QStringLiteral("#!/bin/sh\necho \"$@\" > '%1/abierto'\n").arg(programas).toUtf8());
            guion.close();
            guion.setPermissions(guion.permissions() | QFileDevice::ExeUser);
            // The desktop names a file manager for folders.
            QFile consulta(programas + QStringLiteral("/xdg-mime"));
            QVERIFY(consulta.open(QIODevice::WriteOnly));
            consulta.write(conGestor ? "#!/bin/sh\necho org.gnome.Nautilus.desktop\n" : "#!/bin/sh\n");
            consulta.close();
            consulta.setPermissions(consulta.permissions() | QFileDevice::ExeUser);
        }
        const auto restaurar = qScopeGuard([path = qgetenv("PATH")] { qputenv("PATH", path); });
        qputenv("PATH", programas.toUtf8());
        auto* menu = boton("proyecto")->menu();
        menu->findChild<QAction*>(QStringLiteral("mostrarCarpeta"))->trigger();
        const QString carpeta = hogar.en("Informe anual");
        if (conGestor) {
            QTRY_VERIFY(QFile::exists(programas + QStringLiteral("/abierto")));
            QFile abierto(programas + QStringLiteral("/abierto"));
            QVERIFY(abierto.open(QIODevice::ReadOnly));
            QCOMPARE(abierto.readAll().trimmed(), carpeta.toUtf8());
        } else {
            QMessageBox* nota = nullptr;
            QTRY_VERIFY((nota = ventana->findChild<QMessageBox*>(QStringLiteral("sinAbridor"))));
            QVERIFY(nota->text().endsWith(u'\n' + carpeta));
            nota->close();
        }
        QCOMPARE(escritorio.abiertas, QList<QUrl>());
        menu->findChild<QAction*>(QStringLiteral("nivel_responder"))->trigger();
        QCOMPARE(m.asistente->nivel(), NivelPermiso::responder);
        QCOMPARE(boton("proyecto")->property("simbolo").toString(), QStringLiteral("folder"));
        QCOMPARE(ventana->findChild<QLabel*>(QStringLiteral("nivelEstado"))->text(),
                 QStringLiteral("Solo conversar y leer"));
    }

    // Typed past the limit: a Spanish sentence under the field says how
    // long it may be; nothing is sent and the text stays to be shortened.
    void instruccionDemasiadoLarga()
    {
        auto* aviso = ventana->findChild<QLabel*>(QStringLiteral("avisoVoz"));
        QVERIFY(!aviso->isVisible());
        const QString larga(TextosTurno::largoMaximoInstruccion + 1, u'x');
        campo()->setPlainText(larga);
        QTest::keyClick(campo(), Qt::Key_Return);
        QVERIFY(!m.asistente->ejecutando());
        QCOMPARE(m.almacen->actual()->mensajes.size(), 0);
        QCOMPARE(campo()->toPlainText(), larga);
        QVERIFY(aviso->isVisible());
        QCOMPARE(aviso->text(), *TextosTurno::instruccionLarga(larga));

        turnoLento({"Listo"}, 0);
        campo()->setPlainText(QStringLiteral("Hazlo corto"));
        QTest::keyClick(campo(), Qt::Key_Return);
        QVERIFY(m.asistente->ejecutando());
        QVERIFY(!aviso->isVisible());
        esperarFinTurno();
    }

    // A project folder that is gone: the first turn says so and its
    // message offers another folder.
    void carpetaQueYaNoEsta()
    {
        const QString borrada = hogar.en("Informe anual");
        QVERIFY(QDir(borrada).removeRecursively());
        const auto entradas = agente->eventos("entrada").size();
        QVERIFY(m.asistente->enviar(QStringLiteral("Sigue con el informe")));
        esperarFinTurno();
        QCOMPARE(ultimoTexto(), TextosTurno::carpetaPerdida(borrada));
        pantalla()->lista()->sincronizar();
        auto* elegir = burbujas().back()->findChild<QPushButton*>(QStringLiteral("elegirCarpeta"));
        QVERIFY(elegir);
        QVERIFY(elegir->isVisible());
        // The agent never got the instruction.
        QCOMPARE(agente->eventos("entrada").size(), entradas);
        QVERIFY(!burbujas().front()->findChild<QPushButton*>(QStringLiteral("elegirCarpeta")));
    }

    // The warning follows the reading setting, the outputs there are and
    // the output's volume.
    void avisoSilencio()
    {
        auto* aviso = ventana->findChild<QLabel*>(QStringLiteral("avisoSilencio"));
        QTest::mouseClick(boton("leerRespuestas"), Qt::LeftButton);
        QVERIFY(m.asistente->leerRespuesta());
        QVERIFY(aviso->isVisible());
        QVERIFY2(aviso->text().startsWith(QStringLiteral("No hay salida de sonido")), qPrintable(aviso->text()));
        // A newer notice of the assistant takes the one line; the sound's comes back after it.
        auto* avisoVoz = ventana->findChild<QLabel*>(QStringLiteral("avisoVoz"));
        m.asistente->setAviso(QStringLiteral("No te escuché. Revisa el micrófono e inténtalo de nuevo."));
        QVERIFY(avisoVoz->isVisible());
        QVERIFY(!aviso->isVisible());
        m.asistente->setAviso(std::nullopt);
        QVERIFY(aviso->isVisible());
        QTest::mouseClick(boton("leerRespuestas"), Qt::LeftButton);
        QVERIFY(!aviso->isVisible());
        sistema.salidas = {{7, QStringLiteral("parlantes"), QStringLiteral("Parlantes"), std::nullopt, 0, 2}};
        sistema.cambiar();
        QTRY_COMPARE(m.asistente->salidas().size(), 1);
        sistema.estados[7] = {true, 1.0f};
        sistema.salidaPorDefecto = 7;
        sistema.cambiarSalidas();
        QVERIFY(!aviso->isVisible());
        QTest::mouseClick(boton("leerRespuestas"), Qt::LeftButton);
        QVERIFY(m.asistente->leerRespuesta());
        QVERIFY(aviso->isVisible());
        sistema.estados[7] = {false, 0.8f};
        sistema.cambiarSalidas();
        QVERIFY(!aviso->isVisible());
        sistema.estados[7] = {false, 0.01f};
        sistema.cambiarSalidas();
        QVERIFY(aviso->isVisible());
    }

    void lineaAviso_data()
    {
        QTest::addColumn<bool>("sonido");
        QTest::addColumn<bool>("voz");
        QTest::addColumn<bool>("deLectura");
        QTest::addColumn<Compositor::Linea>("linea");
        using L = Compositor::Linea;
        QTest::newRow("nada") << false << false << false << L::ninguna;
        QTest::newRow("sin salida") << true << false << false << L::sonido;
        QTest::newRow("dictado") << false << true << false << L::voz;
        QTest::newRow("lectura fallida") << false << true << true << L::voz;
        // One line: the newest notice, unless the sound already explains it.
        QTest::newRow("sin salida y dictado") << true << true << false << L::voz;
        QTest::newRow("sin salida y lectura fallida") << true << true << true << L::sonido;
    }

    void lineaAviso()
    {
        QFETCH(bool, sonido);
        QFETCH(bool, voz);
        QFETCH(bool, deLectura);
        QTEST(Compositor::lineaAviso(sonido, voz, deLectura), "linea");
    }

    // The send button: a filled circle with a white up arrow, in the accent
    // colour when there is something to send and grey when not.
    void botonEnviar()
    {
        const QColor acento(10, 132, 255);
        const QColor gris(160, 160, 160);
        const QIcon icono = Compositor::iconoEnviar(acento, gris);
        const int lado = Compositor::ladoEnviar;
        for (const auto& [modo, relleno] : {std::pair(QIcon::Normal, acento), std::pair(QIcon::Disabled, gris)}) {
            const QImage imagen = icono.pixmap(QSize(lado, lado), 2.0, modo).toImage();
            QCOMPARE(imagen.size(), QSize(lado, lado) * 2);
            const auto en = [&](qreal x, qreal y) { return imagen.pixelColor(int(x * lado * 2), int(y * lado * 2)); };
            QCOMPARE(en(0.5, 0.88).rgb(), relleno.rgb());          // the circle under the arrow
            QCOMPARE(en(0.5, 0.5).rgb(), QColor(Qt::white).rgb()); // the arrow's shaft
            QCOMPARE(en(0.03, 0.03).alpha(), 0);                   // outside the circle
        }
        auto* enviar = ventana->findChild<QToolButton*>(QStringLiteral("enviar"));
        campo()->clear();
        QVERIFY(!enviar->isEnabled());
        campo()->setPlainText(QStringLiteral("Hola"));
        QVERIFY(enviar->isEnabled());
        QCOMPARE(enviar->iconSize(), QSize(lado, lado));
        campo()->clear();
    }

    void tituloVentana_data()
    {
        QTest::addColumn<std::optional<QString>>("titulo");
        QTest::addColumn<QString>("esperado");
        QTest::newRow("con mensajes") << std::optional<QString>(QStringLiteral("Plan")) << "Zuvi IA — Plan";
        QTest::newRow("sin mensajes") << std::optional<QString>() << "Zuvi IA";
        QTest::newRow("título en blanco") << std::optional<QString>(QStringLiteral("  ")) << "Zuvi IA";
        QTest::newRow("fecha") << std::optional<QString>(QStringLiteral("2026-12-11 18.14.32"))
                               << "Zuvi IA — 2026-12-11 18.14.32";
        QTest::newRow("varias líneas") << std::optional<QString>(QStringLiteral("Plan\nde obra"))
                                       << "Zuvi IA — Plan de obra";
    }

    void tituloVentana()
    {
        QFETCH(std::optional<QString>, titulo);
        QTEST(ConversacionView::tituloVentana(titulo), "esperado");
    }

    void niveles_data()
    {
        QTest::addColumn<NivelPermiso>("nivel");
        QTest::addColumn<QString>("titulo");
        QTest::addColumn<QString>("simbolo");
        QTest::newRow("responder") << NivelPermiso::responder << "Solo conversar y leer"
                                   << "folder";
        QTest::newRow("editar") << NivelPermiso::editar << "Crear y editar archivos del proyecto"
                                << "folder";
        QTest::newRow("total") << NivelPermiso::total << "Control total del computador"
                               << "lock.open.fill";
    }

    void niveles()
    {
        QFETCH(NivelPermiso, nivel);
        QFETCH(QString, titulo);
        QCOMPARE(BarraHerramientas::tituloNivel(nivel), titulo);
        QTEST(BarraHerramientas::simboloProyecto(nivel), "simbolo");
        QCOMPARE(BarraHerramientas::ayudaProyecto(QStringLiteral("/p/Web"), nivel),
                 QStringLiteral("Carpeta: /p/Web · ") + titulo);
    }

    void estadoTexto_data()
    {
        QTest::addColumn<bool>("activo");
        QTest::addColumn<ModoProyectos::Estado>("estado");
        QTest::addColumn<QString>("esperado");
        using E = ModoProyectos::Estado;
        QTest::newRow("inactivo") << false << E::trabajando << "En pausa";
        QTest::newRow("iniciando") << true << E::iniciando << "Preparando el micrófono…";
        QTest::newRow("trabajando") << true << E::trabajando << "Trabajando… (te sigo escuchando)";
        QTest::newRow("hablando") << true << E::hablando << "Hablando";
        QTest::newRow("preguntando nombre") << true << E::preguntandoNombre << "Escuchando";
        QTest::newRow("escuchando") << true << E::escuchando << "Escuchando";
        QTest::newRow("activo sin estado") << true << E::inactivo << "Escuchando";
    }

    void estadoTexto()
    {
        QFETCH(bool, activo);
        QFETCH(ModoProyectos::Estado, estado);
        QTEST(Compositor::estadoTexto(activo, estado), "esperado");
    }

    // A meeting from any start, with the window applying each new selection
    // at once: the introductions it began go on, in group mode, in a
    // meeting conversation (a new one unless the selected one is empty).
    void reunionDesdeCualquierInicio_data()
    {
        QTest::addColumn<QString>("inicio");
        QTest::addColumn<bool>("nueva");
        QTest::newRow("sin conversación") << "ninguna" << true;
        QTest::newRow("con mensajes") << "mensajes" << true;
        QTest::newRow("vacía") << "vacia" << false;
    }

    void reunionDesdeCualquierInicio()
    {
        QFETCH(QString, inicio);
        QFETCH(bool, nueva);
        if (inicio == QLatin1String("ninguna")) {
            m.almacen->setSeleccion(std::nullopt);
        } else if (inicio == QLatin1String("mensajes")) {
            m.almacen->cambiar(*m.almacen->seleccion(), true, [&](Conversacion& c) {
                c.mensajes << Mensaje::nuevo(Mensaje::Rol::usuario, QStringLiteral("Hola"), reloj.ahora());
            });
        }
        const auto antes = m.almacen->seleccion();
        m.modo->iniciar();
        QTRY_VERIFY(m.modo->activo() && !m.modo->ultimaFrase().isEmpty());
        m.modo->iniciarReunion();
        QCOMPARE(m.modo->fase(), FaseDialogo::enPresentaciones);
        QVERIFY(AjustesSala::modoGrupo(*m.ajustes));
        QVERIFY(m.almacen->actual() && m.almacen->actual()->esReunion.value_or(false));
        QCOMPARE(m.almacen->seleccion() != antes, nueva);
        m.modo->procesar(QStringLiteral("Me llamo Ana y soy diseñadora"), {});
        QCOMPARE(m.modo->ultimaFrase(), QStringLiteral("Hola, Ana."));
        m.modo->procesar(QStringLiteral("Me llamo Pedro y programo"), {});
        m.modo->procesar(QStringLiteral("Listo"), {});
        QVERIFY(m.modo->ultimaFrase().startsWith(QLatin1String("Gracias. Hoy estamos Ana y Pedro.")));
        QCOMPARE(m.almacen->actual()->asistentes.value_or(QStringList()), (QStringList{"Ana", "Pedro"}));
        QVERIFY(AjustesSala::modoGrupo(*m.ajustes));
        m.modo->terminar();
    }
};

QTEST_MAIN(TestConversacionView)
#include "TestConversacionView.moc"

Q_DECLARE_METATYPE(Compositor::Linea)
