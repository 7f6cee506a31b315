#include "comun/ConfiguracionPrueba.h"
#include "ventana/AvisoAlmacen.h"
#include "ventana/BarraConversaciones.h"
#include "vistas/Iconos.h"
#include "app/MenuZuvi.h"
#include "app/Nucleo.h"
#include "sala/ModoProyectosView.h"
#include "ventana/ModeloConversaciones.h"
#include "app/TraduccionQt.h"
#include "ventana/VentanaPrincipal.h"
#include "ventana/VistaPrincipal.h"
#include "ventana/TarjetaAviso.h"
#include "app/ZuviIAApp.h"
#include "audio/Locutor.h"
#include "assistant/SesionClaude.h"
#include "assistant/TurnoAgente.h"
#include "onboarding/OnboardingView.h"
#include "comun/AgenteFalso.h"
#include "comun/ModoProyectosPrueba.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QKeySequence>
#include <QLineEdit>
#include <QListView>
#include <QMenuBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <csignal>
#include <memory>

namespace {

QStringList titulos(const ModeloConversaciones& m)
{
    QStringList t;
    for (int i = 0; i < m.rowCount(); ++i)
        t << m.index(i).data().toString();
    return t;
}

// The rows a view knows, kept only from the model's row signals: a signal
// that names the wrong row leaves it apart from the model.
class EspejoFilas {
public:
    explicit EspejoFilas(const QAbstractItemModel& m) : modelo_(m), filas_(todas())
    {
        QObject::connect(&m, &QAbstractItemModel::rowsInserted, &m, [this](const QModelIndex&, int a, int b) {
            for (int f = a; f <= b; ++f)
                filas_.insert(f, texto(f));
        });
        QObject::connect(&m, &QAbstractItemModel::rowsRemoved, &m,
                         [this](const QModelIndex&, int a, int b) { filas_.remove(a, b - a + 1); });
        QObject::connect(&m, &QAbstractItemModel::rowsMoved, &m,
                         [this](const QModelIndex&, int a, int b, const QModelIndex&, int destino) {
                             const int n = b - a + 1;
                             const QStringList movidas = filas_.mid(a, n);
                             filas_.remove(a, n);
                             const int donde = destino > a ? destino - n : destino;
                             for (int i = 0; i < n; ++i)
                                 filas_.insert(donde + i, movidas[i]);
                         });
        QObject::connect(&m, &QAbstractItemModel::dataChanged, &m, [this](const QModelIndex& a, const QModelIndex& b) {
            for (int f = a.row(); f <= b.row(); ++f)
                filas_[f] = texto(f);
        });
        QObject::connect(&m, &QAbstractItemModel::modelReset, &m, [this] { filas_ = todas(); });
    }
    const QStringList& filas() const { return filas_; }

private:
    QString texto(int f) const { return modelo_.index(f, 0).data().toString(); }
    QStringList todas() const
    {
        QStringList t;
        for (int i = 0; i < modelo_.rowCount(); ++i)
            t << texto(i);
        return t;
    }
    const QAbstractItemModel& modelo_;
    QStringList filas_;
};

bool vivo(qint64 pid) { return pid > 0 && ::kill(pid_t(pid), 0) == 0; }

}

// The main window over real stores in a temporary home, offscreen.
class TestVentana : public QObject {
    Q_OBJECT

    ConfiguracionPrueba e;
    std::unique_ptr<VentanaPrincipal> ventana;

    VentanaPrincipal& abrirVentana(const QList<Conversacion>& conversaciones = {}, bool completa = true)
    {
        ventana.reset();
        e.abrirConfiguracion(conversaciones, completa);
        ventana = std::make_unique<VentanaPrincipal>(e.entorno());
        ventana->show();
        return *ventana;
    }

    BarraConversaciones& barra() { return *ventana->vista()->barra(); }

    QDateTime hace(int dias, int horas = 0) const { return e.reloj.ahora().addDays(-dias).addSecs(-3600 * horas); }

    // A turn that writes a first fragment, then works for a long time.
    void turnoLargo(AgenteFalso& agente, qint64& pid)
    {
        agente.turnos({AgenteFalso::pasos(R"([{"sistema":"init"},{"bloque":"text"},{"delta":"Empiezo"},
            {"esperar":60000,"delta":" y sigo"},{"resultado":""}])")});
        e.asistente->setCarpeta(e.hogar.ruta());
        // Claude refuses full control to a root process, as the tests may run.
        e.asistente->setNivel(NivelPermiso::editar);
        QVERIFY(e.asistente->enviar(QStringLiteral("Trabaja mucho")));
        QTRY_COMPARE_WITH_TIMEOUT(agente.procesos(), 1, 15000);
        pid = agente.inicio(0).value("pid").toInteger();
        QTRY_VERIFY_WITH_TIMEOUT(e.almacen->actual() && e.almacen->actual()->mensajes.size() == 2
                                     && !e.almacen->actual()->mensajes.last().texto.isEmpty(),
                                 15000);
    }

    // The assistant reads aloud through the speaker over the fake player.
    void leerConElLocutor()
    {
        e.voz.decir = [this](const QString& texto, const std::optional<QString>&, std::optional<uint32_t> salida) {
            e.locutor->decir(texto, std::nullopt, salida);
        };
        e.voz.callar = [this] { e.locutor->callar(); };
        e.voz.seguir = [this](QObject* contexto, std::function<void(bool)> alCambiar) {
            connect(e.locutor.get(), &Locutor::hablandoCambiado, contexto,
                    [this, alCambiar] { alCambiar(e.locutor->hablando()); });
        };
    }

private slots:
    void initTestCase() { Iconos::prepararTema(); }

    // Qt's own menus and buttons speak Spanish.
    void textosDeQt()
    {
        QVERIFY(TraduccionQt::cargar());
        QLineEdit campo(QStringLiteral("hola"));
        const std::unique_ptr<QMenu> menu(campo.createStandardContextMenu());
        QStringList textos;
        for (const QAction* a : menu->actions())
            if (!a->isSeparator())
                textos << a->text().section(u'\t', 0, 0);
        QVERIFY2(textos.contains(QStringLiteral("Seleccionar todo")), qPrintable(textos.join(", ")));
        for (const char* ingles : {"&Undo", "&Redo", "Cu&t", "&Copy", "&Paste", "Delete", "Select All"})
            QVERIFY2(!textos.contains(QLatin1String(ingles)), ingles);
        QDialogButtonBox botones(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        QCOMPARE(botones.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Cancelar"));
        // Keys as the desktop writes them, the same in the menus as in the
        // texts that name them.
        QCOMPARE(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P).toString(QKeySequence::NativeText),
                 QStringLiteral("Ctrl+Mayús+P"));
        QCOMPARE(QKeySequence(Qt::CTRL | Qt::Key_Comma).toString(QKeySequence::NativeText), QStringLiteral("Ctrl+,"));
        QCOMPARE(QKeySequence(Qt::ALT | Qt::Key_Return).toString(QKeySequence::NativeText),
                 QStringLiteral("Alt+Intro"));
    }

    void cleanup()
    {
        ventana.reset();
        e.cerrarConfiguracion();
        e.voz = {};
    }

    void tamanos()
    {
        VentanaPrincipal& v = abrirVentana();
        QCOMPARE(v.size(), QSize(1000, 700));
        QCOMPARE(v.minimumSize(), QSize(760, 560));
        // With nothing to show in the projects root, the title is the
        // application's alone, never its name twice.
        QCOMPARE(v.windowTitle(), QStringLiteral("Zuvi IA"));
    }

    // Until setup is complete the window shows the setup assistant; its
    // last button switches to the main view, and clearing the setting
    // brings the assistant back at its first step.
    void configuracion()
    {
        VentanaPrincipal& v = abrirVentana({}, false);
        QVERIFY(v.mostrandoConfiguracion());
        QVERIFY(!v.nuevoProyecto()->isEnabled());
        QVERIFY(!v.barraHerramientas()->isVisible());
        // The voice step's own install holds the bar until it ends.
        for (int i = 0; i < 7; ++i) {
            QTRY_VERIFY_WITH_TIMEOUT(v.configuracion()->primario()->isEnabled(), 30000);
            QTest::mouseClick(v.configuracion()->primario(), Qt::LeftButton);
        }
        QCOMPARE(v.configuracion()->paso(), PasoConfig::listo);
        QTest::mouseClick(v.configuracion()->empezar(), Qt::LeftButton);
        QCOMPARE(e.ajustes->booleano("configuracionCompleta", false), true);
        QVERIFY(!v.mostrandoConfiguracion());
        QVERIFY(v.vista()->isVisible());
        QVERIFY(v.nuevoProyecto()->isEnabled());
        QVERIFY(v.barraHerramientas()->isVisible());
        QTRY_VERIFY(!v.findChild<OnboardingView*>());
        e.ajustes->escribir("configuracionCompleta", false);
        QVERIFY(v.mostrandoConfiguracion());
        QCOMPARE(v.configuracion()->paso(), PasoConfig::bienvenida);
        QVERIFY(!v.nuevoProyecto()->isEnabled());
    }

    // Items whose operation is not built are there, disabled.
    void menus_data()
    {
        QTest::addColumn<QString>("nombre");
        QTest::addColumn<QString>("titulo");
        QTest::addColumn<QKeySequence>("atajo");
        QTest::addColumn<bool>("activo");
        QTest::newRow("buscar") << "buscarActualizaciones"
                                << "Buscar actualizaciones…" << QKeySequence() << true;
        QTest::newRow("ajustes") << "ajustes"
                                 << "Ajustes…" << QKeySequence("Ctrl+,") << true;
        QTest::newRow("salir") << "salir"
                               << "Salir de Zuvi IA" << QKeySequence("Ctrl+Q") << true;
        QTest::newRow("nuevo") << "nuevoProyecto"
                               << "Nuevo proyecto" << QKeySequence("Ctrl+N") << true;
        QTest::newRow("modo") << "modoProyectos"
                              << "Modo proyectos" << QKeySequence("Ctrl+Shift+P") << true;
        QTest::newRow("hablar") << "hablar"
                                << "Hablar / dejar de escuchar" << QKeySequence("Ctrl+Shift+D") << true;
        QTest::newRow("callar") << "callar"
                                << "Callar la respuesta" << QKeySequence("Ctrl+Shift+.") << true;
    }

    void menus()
    {
        QFETCH(QString, nombre);
        VentanaPrincipal& v = abrirVentana();
        const auto acciones = v.findChildren<QAction*>(nombre);
        QCOMPARE(acciones.size(), 1);
        QTEST(acciones.first()->text(), "titulo");
        QTEST(acciones.first()->shortcut(), "atajo");
        QTEST(acciones.first()->isEnabled(), "activo");
        QStringList menus;
        for (QAction* m : v.menuBar()->actions())
            menus << m->text();
        QCOMPARE(menus, (QStringList{"&Zuvi IA", "&Archivo", "&Voz"}));
    }

    // The toolbar's gear and the menu item open the same settings.
    void ajustesDesdeLaBarra()
    {
        VentanaPrincipal& v = abrirVentana();
        QSignalSpy pedidos(&v, &VentanaPrincipal::ajustesPedido);
        auto* engranaje = v.barraHerramientas()->findChild<QToolButton*>(QStringLiteral("configuracion"));
        QVERIFY(engranaje);
        engranaje->click();
        QCOMPARE(pedidos.size(), 1);
    }

    // "Modo proyectos" opens the room; "Callar la respuesta" silences every
    // voice and interrupts the room while it speaks.
    void voz()
    {
        VentanaPrincipal& v = abrirVentana();
        v.findChild<QAction*>(QStringLiteral("modoProyectos"))->trigger();
        QTRY_VERIFY(e.modo->activo());
        QVERIFY(e.modo->inmersivo());
        QVERIFY(v.sala()->isVisible());
        ModoProyectosPrueba{*e.modo}.estado(ModoProyectos::Estado::hablando);
        v.findChild<QAction*>(QStringLiteral("callar"))->trigger();
        QCOMPARE(e.callados, 1);
        QCOMPARE(e.modo->estado(), ModoProyectos::Estado::escuchando);
        v.findChild<QAction*>(QStringLiteral("callar"))->trigger();
        QCOMPARE(e.callados, 2);
    }

    // The tray's toggle pauses (leaving the room first) and listens again.
    void bandejaEscucha()
    {
        e.abrir();
        MenuZuvi menu(*e.modo);
        e.modo->iniciar();
        QTRY_VERIFY(e.modo->activo());
        QCOMPARE(menu.escucha()->text(), QStringLiteral("Pausar la escucha"));
        menu.escucha()->trigger();
        QVERIFY(!e.modo->inmersivo());
        QVERIFY(!e.modo->activo());
        QCOMPARE(menu.lineaEstado()->text(), QStringLiteral("En pausa"));
        menu.escucha()->trigger();
        QTRY_VERIFY(e.modo->activo());
        QVERIFY(!e.modo->inmersivo());
        QCOMPARE(menu.lineaEstado()->text(), QStringLiteral("Escuchando"));
        // The room itself opens in a window the application brings forward.
        QSignalSpy inmersiva(&menu, &MenuZuvi::inmersivaPedida);
        menu.inmersiva()->trigger();
        QCOMPARE(inmersiva.size(), 1);
    }

    // The menu and the toolbar share one action: one press, one project.
    void ctrlN()
    {
        VentanaPrincipal& v = abrirVentana({EntornoPrueba::conversacion("Vieja", hace(3))});
        QVERIFY(QTest::qWaitForWindowActive(&v));
        QSignalSpy disparos(v.nuevoProyecto(), &QAction::triggered);
        QTest::keyClick(&v, Qt::Key_N, Qt::ControlModifier);
        QCOMPARE(disparos.size(), 1);
        QCOMPARE(e.almacen->conversaciones().size(), 2);
        const Conversacion nueva = e.almacen->conversaciones().first();
        QCOMPARE(e.almacen->seleccion(), nueva.id);
        QCOMPARE(e.asistente->carpeta(), *nueva.carpeta);
        QCOMPARE(titulos(*barra().modelo()), (QStringList{"Hoy", "Proyecto nuevo", "Últimos 7 días", "Vieja"}));
        QCOMPARE(barra().lista()->currentIndex().row(), 1);
        // One "Nuevo proyecto" in the toolbar, beside the conversation screen's own bar.
        QCOMPARE(v.barraHerramientas()->actions().count(v.nuevoProyecto()), 1);
    }

    void seleccionEnAmbosSentidos()
    {
        abrirVentana({EntornoPrueba::conversacion("A", hace(0, 1)), EntornoPrueba::conversacion("B", hace(0, 2))});
        const QUuid a = e.almacen->conversaciones()[0].id, b = e.almacen->conversaciones()[1].id;
        QSignalSpy cambios(e.almacen.get(), &Almacen::seleccionCambiada);
        QListView* lista = barra().lista();
        const QRect filaB = lista->visualRect(barra().modelo()->index(barra().modelo()->fila(b)));
        QTest::mouseClick(lista->viewport(), Qt::LeftButton, {}, filaB.center());
        QCOMPARE(e.almacen->seleccion(), b);
        QCOMPARE(cambios.size(), 1);
        e.almacen->setSeleccion(a);
        QCOMPARE(cambios.size(), 2);
        QCOMPARE(lista->selectionModel()->selectedIndexes().value(0).row(), barra().modelo()->fila(a));
        e.almacen->setSeleccion(std::nullopt);
        QCOMPARE(cambios.size(), 3);
        QVERIFY(!lista->selectionModel()->hasSelection());
    }

    // The selected conversation that a turn moves under "Hoy" keeps the
    // selection: the row it leaves does not hand it to its neighbour.
    void seleccionSigueAlMover()
    {
        abrirVentana({EntornoPrueba::conversacion("A", hace(2)), EntornoPrueba::conversacion("B", hace(3))});
        const Conversacion a = e.almacen->conversaciones()[0];
        e.almacen->setSeleccion(a.id);
        QSignalSpy cambios(e.almacen.get(), &Almacen::seleccionCambiada);
        e.reloj.avanzar(std::chrono::seconds(1));
        e.almacen->cambiar(a.id, true, [&](Conversacion& c) {
            c.mensajes.append(
                Mensaje::nuevo(Mensaje::Rol::usuario, QStringLiteral("¿Y las pruebas?"), e.reloj.ahora()));
        });
        QCOMPARE(titulos(*barra().modelo()), (QStringList{"Hoy", "A", "Últimos 7 días", "B"}));
        QCOMPARE(e.almacen->seleccion(), a.id);
        QCOMPARE(cambios.size(), 0);
        QCOMPARE(barra().lista()->currentIndex().data().toString(), QStringLiteral("A"));
    }

    // Moves that add and take section headers shift the rows after them:
    // every conversation is still found at its own row.
    void filasTrasMover()
    {
        abrirVentana({EntornoPrueba::conversacion("A", hace(2)), EntornoPrueba::conversacion("B", hace(3)),
                      EntornoPrueba::conversacion("C", hace(40)), EntornoPrueba::conversacion("D", hace(41))});
        const auto lista = e.almacen->conversaciones();
        ModeloConversaciones& modelo = *barra().modelo();
        QAbstractItemModelTester probador(&modelo, QAbstractItemModelTester::FailureReportingMode::QtTest);
        const EspejoFilas espejo(modelo);
        const auto cadaUnaEnSuFila = [&] {
            for (const Conversacion& c : lista)
                if (modelo.index(modelo.fila(c.id)).data(ModeloConversaciones::RolId).toUuid() != c.id)
                    return false;
            return true;
        };
        QVERIFY(cadaUnaEnSuFila());
        for (const QString& titulo : {QStringLiteral("C"), QStringLiteral("A"), QStringLiteral("B")}) {
            const auto c = std::find_if(lista.begin(), lista.end(),
                                        [&](const Conversacion& x) { return x.titulo == titulo; });
            e.reloj.avanzar(std::chrono::seconds(1));
            e.almacen->cambiar(c->id, false, [&](Conversacion& x) {
                x.mensajes.append(Mensaje::nuevo(Mensaje::Rol::usuario, QStringLiteral("Otra"), e.reloj.ahora()));
            });
            QVERIFY2(cadaUnaEnSuFila(), qPrintable(titulo));
            QCOMPARE(espejo.filas(), titulos(modelo));
        }
        QCOMPARE(titulos(modelo), (QStringList{"Hoy", "B", "A", "C", "Anteriores", "D"}));
    }

    void eliminarSeleccion()
    {
        abrirVentana({EntornoPrueba::conversacion("A", hace(5)), EntornoPrueba::conversacion("B", hace(0)),
                      EntornoPrueba::conversacion("C", hace(0, 1))});
        const auto lista = e.almacen->conversaciones();
        e.almacen->setSeleccion(lista[1].id);
        barra().eliminar(lista[1].id);
        QCOMPARE(e.almacen->conversaciones().size(), 2);
        QCOMPARE(e.almacen->seleccion(), lista[0].id);
        QCOMPARE(barra().lista()->currentIndex().data().toString(), lista[0].titulo);
        QCOMPARE(titulos(*barra().modelo()), (QStringList{"Hoy", "B", "Últimos 7 días", "A"}));
    }

    void vacio()
    {
        abrirVentana();
        QVERIFY(barra().vacio()->isVisible());
        QCOMPARE(barra().vacio()->text(), QStringLiteral("Tus proyectos aparecerán aquí"));
        // Only empty, unselected conversations: an empty list, no text.
        abrirVentana({EntornoPrueba::conversacion("Vacía", hace(0), false)});
        QCOMPARE(barra().modelo()->rowCount(), 2); // listed while it is the selection
        e.almacen->setSeleccion(std::nullopt);
        QVERIFY(!barra().vacio()->isVisible());
        QCOMPARE(barra().modelo()->rowCount(), 0);
    }

    // The window opens before the store is read: the sidebar says so, then
    // lists what was read.
    void cargando()
    {
        e.carga = Almacen::Carga::enSegundoPlano;
        abrirVentana({EntornoPrueba::conversacion("Una", hace(0))});
        e.carga = Almacen::Carga::ahora;
        QVERIFY(!e.almacen->cargado());
        QVERIFY(barra().vacio()->isVisible());
        QCOMPARE(barra().vacio()->text(), QStringLiteral("Cargando conversaciones…"));
        QTRY_VERIFY(e.almacen->cargado());
        QVERIFY(!barra().vacio()->isVisible());
        QCOMPARE(titulos(*barra().modelo()).filter("Una").size(), 1);
        e.almacen->eliminar(e.almacen->conversaciones()[0].id);
        QCOMPARE(barra().vacio()->text(), QStringLiteral("Tus proyectos aparecerán aquí"));
    }

    // A store set aside at start is told, with where its copy is, until the
    // user dismisses it; the copy keeps its bytes.
    void almacenApartado()
    {
        const QByteArray truncado("[{\"id\":\"AAAA");
        e.crudo = truncado;
        abrirVentana();
        e.crudo.reset();
        const auto apartado = e.almacen->apartado();
        QVERIFY(apartado);
        QFile copia(*apartado);
        QVERIFY(copia.open(QIODevice::ReadOnly));
        QCOMPARE(copia.readAll(), truncado);
        auto* aviso = ventana->findChild<AvisoAlmacen*>();
        QVERIFY(aviso && aviso->isVisible());
        QCOMPARE(aviso->tarjeta()->titulo()->text(),
                 "No pude leer tus conversaciones; guardé una copia en ~/.local/share/ZuviIA/"
                     + QFileInfo(*apartado).fileName() + " y empecé de cero.");
        QCOMPARE(aviso->tarjeta()->boton()->text(), QStringLiteral("Mostrar en el gestor de archivos"));

        QStringList mostradas;
        QWidget marco;
        auto* otro = new AvisoAlmacen(
            *e.almacen, [&](const QString& r) { mostradas << r; }, &marco);
        otro->tarjeta()->boton()->click();
        QCOMPARE(mostradas, QStringList{*apartado});

        aviso->descartar()->click();
        QVERIFY(!aviso->isVisible());
        QVERIFY(otro->isHidden());
        QVERIFY(!e.almacen->apartado());
        QVERIFY(copia.exists());
    }

    // A streamed fragment touches its own row, never the whole list.
    void fragmento()
    {
        abrirVentana({EntornoPrueba::conversacion("A", hace(0, 1)), EntornoPrueba::conversacion("B", hace(2))});
        const Conversacion a = e.almacen->conversaciones()[0];
        const int antes = barra().modelo()->reagrupaciones();
        QSignalSpy repintadas(barra().modelo(), &ModeloConversaciones::filaCambiada);
        QSignalSpy cambiadas(barra().modelo(), &QAbstractItemModel::dataChanged);
        for (int i = 0; i < 5; ++i)
            e.almacen->anexarTexto(a.id, a.mensajes.last().id, QStringLiteral(" más"), false);
        QCOMPARE(barra().modelo()->reagrupaciones(), antes);
        QCOMPARE(repintadas.size(), 5);
        QCOMPARE(cambiadas.size(), 0);
        QCOMPARE(
            barra().modelo()->index(barra().modelo()->fila(a.id)).data(ModeloConversaciones::RolSubtitulo).toString(),
            QStringLiteral("Respuesta de A más más más más más"));
        // Past what the caption shows, a fragment repaints nothing.
        e.almacen->anexarTexto(a.id, a.mensajes.last().id, QString(400, u'x'), false);
        repintadas.clear();
        e.almacen->anexarTexto(a.id, a.mensajes.last().id, QStringLiteral(" más"), false);
        QCOMPARE(repintadas.size(), 0);
        // A fragment into the older one moves it under "Hoy".
        const Conversacion b = e.almacen->conversaciones()[1];
        e.reloj.avanzar(std::chrono::seconds(1));
        e.almacen->anexarTexto(b.id, b.mensajes.last().id, QStringLiteral("!"), false);
        QCOMPARE(titulos(*barra().modelo()), (QStringList{"Hoy", "B", "A"}));

        // The first words of an empty answer give the row its caption line:
        // a new height, laid out again.
        QUuid respuesta;
        e.almacen->cambiar(a.id, false, [&](Conversacion& c) {
            c.mensajes << Mensaje::nuevo(Mensaje::Rol::agente, QString(), QDateTime::currentDateTime(),
                                         AgenteCLI::claude);
            respuesta = c.mensajes.last().id;
        });
        cambiadas.clear();
        e.almacen->anexarTexto(a.id, respuesta, QStringLiteral("Hola"), false);
        QCOMPARE(cambiadas.size(), 1);
    }

    // Every stop with "Leer respuestas" on leaves silence: the answer read
    // before goes quiet, and the cut answer is never read.
    void detenerSilencia_data()
    {
        QTest::addColumn<QString>("como");
        QTest::newRow("botón Detener") << "boton";
        QTest::newRow("Ctrl+.") << "atajo";
        QTest::newRow("por voz") << "voz";
    }

    void detenerSilencia()
    {
        QFETCH(QString, como);
        leerConElLocutor();
        VentanaPrincipal& v = abrirVentana();
        e.asistente->setLeerRespuesta(true);
        e.asistente->hablar(QStringLiteral("La respuesta de antes."));
        QVERIFY(e.locutor->hablando());
        const size_t pedidos = e.sintetizador->pedidos().size();
        QTRY_VERIFY(e.reproductor->total() > 0);
        const size_t muestras = e.reproductor->total();
        // Each row counts its own agent runs, and leaves none to the next test.
        const QString registroAgente = e.hogar.en("agente-registro.jsonl");
        QFile::remove(registroAgente);
        const auto limpiar = qScopeGuard([registroAgente] { QFile::remove(registroAgente); });
        AgenteFalso agente(e.hogar);
        qint64 pid = 0;
        turnoLargo(agente, pid);
        if (como == u"boton")
            QTest::mouseClick(v.findChild<QToolButton*>(QStringLiteral("detener")), Qt::LeftButton);
        else if (como == u"atajo")
            QTest::keyClick(&v, Qt::Key_Period, Qt::ControlModifier);
        else
            e.asistente->interrumpir();
        QVERIFY(!e.locutor->hablando());
        QVERIFY(!e.asistente->leyendo());
        QTRY_VERIFY_WITH_TIMEOUT(!e.asistente->ejecutando(), 15000);
        QCoreApplication::processEvents();
        QVERIFY(e.asistente->turno().detenido());
        QVERIFY(!e.locutor->hablando());
        QCOMPARE(e.sintetizador->pedidos().size(), pedidos);
        QCOMPARE(e.reproductor->total(), muestras);
        QVERIFY(!e.asistente->leyendo());
        if (auto sesion = e.asistente->sesionClaude()) {
            sesion->cerrar();
            QTRY_VERIFY(!sesion->enMarcha());
        }
    }

    // The agent stops with the conversation it was writing into.
    void eliminarConTurno()
    {
        abrirVentana();
        AgenteFalso agente(e.hogar);
        qint64 pid = 0;
        turnoLargo(agente, pid);
        QVERIFY(vivo(pid));
        const QUuid id = *e.almacen->seleccion();
        barra().eliminar(id);
        QVERIFY(!e.almacen->conversacion(id));
        QTRY_VERIFY_WITH_TIMEOUT(!e.asistente->ejecutando(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!vivo(pid), 10000);
    }

    // Quitting stops the running turn and saves what it wrote.
    void salir()
    {
        e.abrirConfiguracion({}, true);
        AgenteFalso agente(e.hogar);
        ZuviIAApp app(e.entorno(), ZuviIAApp::Opciones{});
        qint64 pid = 0;
        turnoLargo(agente, pid);
        Nucleo::pararYGuardar(*e.asistente, *e.almacen);
        QTRY_VERIFY_WITH_TIMEOUT(!vivo(pid), 10000);
        QVERIFY(!e.asistente->ejecutando());
        Almacen leido(e.reloj, *e.perfiles, Carpetas::datosApp());
        const QList<Mensaje> mensajes = leido.conversaciones().value(0).mensajes;
        // What it wrote, then the stop's mark.
        QCOMPARE(mensajes.size(), 3);
        QVERIFY2(mensajes[1].texto.startsWith(QStringLiteral("Empiezo")), qPrintable(mensajes[1].texto));
        QCOMPARE(mensajes.last().texto, QStringLiteral("Detenido."));
        QVERIFY(e.registro().contains(QStringLiteral("Salir: se detienen los agentes")));
    }

    // Every new main window runs the launch tasks again; without a tray,
    // closing the last one quits.
    void tareasPorVentana()
    {
        e.abrirConfiguracion({}, true);
        int voz = 0, login = 0, skills = 0;
        ZuviIAApp::Opciones opciones;
        opciones.servicios.vozNeural = [&] { ++voz; };
        opciones.servicios.inicioSesion = [&] { ++login; };
        opciones.servicios.actualizarSkills = [&] { ++skills; };
        opciones.servicios.firma = QStringLiteral("/opt/prueba");
        ZuviIAApp app(e.entorno(), opciones);
        VentanaPrincipal* primera = app.mostrarVentana();
        QCOMPARE(app.mostrarVentana(), primera);
        QTRY_COMPARE(skills, 1);
        QTRY_COMPARE(e.busquedas->load(), 1);
        QCOMPARE(voz, 1);
        QCOMPARE(login, 1);
        QTRY_VERIFY(e.registro().contains("Permisos al abrir: accesibilidad="));
        QVERIFY(e.registro().contains(" firma=/opt/prueba"));

        QSignalSpy salida(qApp, &QCoreApplication::aboutToQuit);
        primera->close();
        QTRY_VERIFY(app.ventanas().isEmpty());
        QTRY_VERIFY(e.registro().contains("Sin bandeja del sistema"));

        VentanaPrincipal* segunda = app.mostrarVentana();
        QVERIFY(segunda);
        QTRY_COMPARE(skills, 2);
        QTRY_COMPARE(e.busquedas->load(), 2);
        QCOMPARE(voz, 2);
        QCOMPARE(login, 2);
        QTRY_COMPARE(e.registro().count("Permisos al abrir:"), 2);
    }
};

QTEST_MAIN(TestVentana)
#include "TestVentana.moc"
