#include "comun/ConfiguracionPrueba.h"
#include "app/BandejaZuvi.h"
#include "ventana/AvisoAlmacen.h"
#include "ventana/TarjetaAviso.h"
#include "ventana/BarraConversaciones.h"
#include "vistas/Iconos.h"
#include "app/MenuZuvi.h"
#include "ventana/ConversacionView.h"
#include "sala/ModoProyectosView.h"
#include "sala/Orbe.h"
#include "ventana/PantallaVacia.h"
#include "vistas/BotonMicrofono.h"
#include "comun/Capturas.h"
#include "comun/Legible.h"
#include "comun/ModoProyectosPrueba.h"
#include "ventana/ModeloConversaciones.h"
#include "sala/TransicionSala.h"
#include "ventana/VentanaPrincipal.h"
#include "ventana/VistaPrincipal.h"
#include "app/ZuviIAApp.h"
#include "onboarding/OnboardingView.h"
#include "onboarding/RegistroView.h"
#include "onboarding/InsigniaEstado.h"
#include "ventana/BurbujaMensaje.h"
#include "ventana/Compositor.h"
#include "ventana/ListaMensajes.h"
#include "ventana/TextoMarkdown.h"
#include "vistas/Estilo.h"
#include "vistas/Tema.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QImage>

#include <algorithm>
#include <cmath>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QFrame>
#include <QLabel>
#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QStyleOptionButton>
#include <QVBoxLayout>
#include <QListView>
#include <QPlainTextEdit>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QUuid>

// The real window on a real X server (Xvfb), with a tray host on the test
// session bus. Screenshots go to $ZUVI_CAPTURAS when set, to be looked at.
// Paint events that reach `vista` or anything within it.
struct PinturasDentro : QObject {
    explicit PinturasDentro(QWidget* v) : vista(v) {}
    QWidget* vista;
    int cuantas = 0;
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Paint && o->isWidgetType()) {
            auto* w = static_cast<QWidget*>(o);
            cuantas += w == vista || vista->isAncestorOf(w);
        }
        return false;
    }
};

class TestVentanaX : public QObject {
    Q_OBJECT

    ConfiguracionPrueba e;
    QTemporaryDir runtime;

    ZuviIAApp::Opciones opciones() const
    {
        ZuviIAApp::Opciones o;
        o.socket = runtime.path() + QStringLiteral("/zuviia.sock");
        return o;
    }

    // `quieta`: once two grabs in a row are the same, so a step's
    // cross-fade is over (up to 5 s); otherwise after the first frames.
    static void capturar(QWidget* ventana, const QString& nombre, bool quieta = false)
    {
        QTest::qWait(300); // the first frames are painted
        QPixmap imagen = ventana->screen()->grabWindow(ventana->winId());
        for (int i = 0; quieta && i < 50; ++i) {
            QTest::qWait(100);
            const QPixmap otra = ventana->screen()->grabWindow(ventana->winId());
            if (otra.toImage() == imagen.toImage())
                break;
            imagen = otra;
        }
        QVERIFY(!imagen.isNull());
        QCOMPARE(imagen.size(), ventana->size() * ventana->devicePixelRatio());
        QVERIFY(imagen.save(Capturas::ruta(nombre)));
    }

    // The labels and buttons under `raiz` whose text does not fit the
    // place the layout gave them: a wrapped label shorter than its text
    // needs at its width, any other narrower or shorter than its size hint.
    // A button that elides its text on purpose carries the whole of it as
    // its tooltip.
    static QStringList recortados(QWidget* raiz)
    {
        QStringList lista;
        const auto anotar = [&](QWidget* w, const QString& texto, QSize falta) {
            lista << QStringLiteral("%1 «%2»: %3x%4, necesita %5x%6")
                         .arg(w->objectName(), texto.left(40))
                         .arg(w->width())
                         .arg(w->height())
                         .arg(falta.width())
                         .arg(falta.height());
        };
        for (QLabel* l : raiz->findChildren<QLabel*>()) {
            if (!l->isVisibleTo(raiz) || l->text().isEmpty())
                continue;
            const QSize hint = l->wordWrap() ? QSize(l->width(), l->heightForWidth(l->width())) : l->sizeHint();
            if (hint.width() > l->width() + 1 || hint.height() > l->height() + 1)
                anotar(l, l->text(), hint);
        }
        // Content wider than its scroll area hides text sideways.
        for (QScrollArea* a : raiz->findChildren<QScrollArea*>())
            if (a->isVisibleTo(raiz) && a->horizontalScrollBar()->maximum() > 0)
                anotar(a, QStringLiteral("(desplazamiento lateral)"), a->widget()->size());
        for (QPushButton* b : raiz->findChildren<QPushButton*>()) {
            if (!b->isVisibleTo(raiz) || b->text().isEmpty() || !b->toolTip().isEmpty())
                continue;
            const QSize hint = b->sizeHint();
            if (hint.width() > b->width() + 1 || hint.height() > b->height() + 1)
                anotar(b, b->text(), hint);
        }
        return lista;
    }

    static void sinRecortes(QWidget* raiz)
    {
        const QStringList lista = recortados(raiz);
        QVERIFY2(lista.isEmpty(), qPrintable(lista.join(QStringLiteral("\n"))));
    }

    static QImage cuadro(QWidget* ventana)
    {
        return ventana->screen()->grabWindow(ventana->winId()).toImage().convertToFormat(QImage::Format_RGB32);
    }

    // Each row's mean lightness minus the next row's: the horizontal edges
    // of a picture, which move when what is drawn moves up or down.
    static QList<double> pasos(const QImage& imagen)
    {
        QList<double> medias;
        for (int y = 0; y < imagen.height(); ++y) {
            const auto* fila = reinterpret_cast<const QRgb*>(imagen.constScanLine(y));
            double suma = 0;
            for (int x = 0; x < imagen.width(); ++x)
                suma += qGray(fila[x]);
            medias << suma / imagen.width();
        }
        QList<double> resultado;
        for (int y = 0; y + 1 < medias.size(); ++y)
            resultado << medias[y] - medias[y + 1];
        return resultado;
    }

    // How much the edges of `ahora` in rows [desde, hasta) match those of
    // `antes` `subida` rows lower: 1 the same, 0 unrelated.
    static double parecido(const QList<double>& ahora, const QList<double>& antes, int desde, int hasta, int subida)
    {
        double cruce = 0, a2 = 0, b2 = 0;
        for (int y = desde; y < hasta && y + subida < antes.size() && y < ahora.size(); ++y) {
            cruce += ahora[y] * antes[y + subida];
            a2 += ahora[y] * ahora[y];
            b2 += antes[y + subida] * antes[y + subida];
        }
        return a2 > 0 && b2 > 0 ? cruce / std::sqrt(a2 * b2) : 0;
    }

    // The mean grey of each 8x8 block of `imagen`.
    static QList<double> bloques(const QImage& imagen)
    {
        QList<double> medias;
        for (int by = 0; by + 8 <= imagen.height(); by += 8)
            for (int bx = 0; bx + 8 <= imagen.width(); bx += 8) {
                double suma = 0;
                for (int y = by; y < by + 8; ++y)
                    for (int x = bx; x < bx + 8; ++x)
                        suma += qGray(imagen.pixel(x, y));
                medias << suma / 64;
            }
        return medias;
    }

    // How far `cuadro` is from the best blend of `sala` over `debajo`: the
    // largest gap of a block, in grey levels.
    static double fuera(const QImage& cuadro, const QImage& sala, const QImage& debajo)
    {
        const QList<double> f = bloques(cuadro), s = bloques(sala), d = bloques(debajo);
        double cruce = 0, norma = 0;
        for (qsizetype k = 0; k < f.size(); ++k) {
            cruce += (f[k] - d[k]) * (s[k] - d[k]);
            norma += (s[k] - d[k]) * (s[k] - d[k]);
        }
        const double p = norma > 0 ? std::clamp(cruce / norma, 0.0, 1.0) : 0;
        double peor = 0;
        for (qsizetype k = 0; k < f.size(); ++k)
            peor = std::max(peor, std::abs(f[k] - (p * s[k] + (1 - p) * d[k])));
        return peor;
    }

    static QSize minimo(QWidget* ventana) { return ventana->minimumSize().expandedTo(ventana->minimumSizeHint()); }

    // Each element's contrast, for the contrast rows of one palette.
    QHash<bool, QHash<QString, double>> medidas_;

    // The window in one palette, with an answer, a stopped one and the
    // controls of the setup and settings beside it; every element's
    // contrast as drawn.
    QHash<QString, double> medir(bool oscuro)
    {
        QHash<QString, double> m;
        Estilo::instalar();
        Tema::aplicar(Tema::paleta(oscuro));
        auto claro = qScopeGuard([] { Tema::aplicar(Tema::paleta(false)); });
        Conversacion c = EntornoPrueba::conversacion(QStringLiteral("Taza"), e.reloj.ahora());
        c.mensajes << Mensaje::nuevo(Mensaje::Rol::usuario, QStringLiteral("Hazla azul"), e.reloj.ahora());
        c.mensajes << Mensaje::nuevo(Mensaje::Rol::error, QStringLiteral("Detenido."), e.reloj.ahora());
        e.abrir({c});
        e.almacen->setSeleccion(c.id);
        ZuviIAApp app(e.entorno(), opciones());
        VentanaPrincipal* v = app.mostrarVentana();
        if (!QTest::qWaitForWindowExposed(v))
            return m;
        QTest::qWait(300);
        const auto medida = [&](const QImage& imagen, QWidget* w, QWidget* raiz) {
            return Legible::destaca(imagen, QRect(w->mapTo(raiz, QPoint()), w->size()));
        };
        auto* pantalla = qobject_cast<ConversacionView*>(v->vista()->detalle());
        pantalla->lista()->sincronizar();
        QCoreApplication::processEvents();
        QImage imagen = v->grab().toImage();
        const auto& burbujas = pantalla->lista()->burbujas();
        for (BurbujaMensaje* b : burbujas) {
            if (auto* usuario = b->findChild<QLabel*>(QStringLiteral("textoUsuario")))
                m[QStringLiteral("instrucción propia")] = medida(imagen, usuario, v);
            auto* avatar = b->findChild<QLabel*>(QStringLiteral("avatar"));
            auto* texto = b->findChild<TextoMarkdown*>();
            if (!avatar || !texto)
                continue;
            const bool error = b->texto() == QStringLiteral("Detenido.");
            m[error ? QStringLiteral("avatar de un error") : QStringLiteral("avatar del agente")] = medida(imagen,
                                                                                                           avatar, v);
            m[error ? QStringLiteral("aviso «Detenido.»") : QStringLiteral("respuesta")] = medida(imagen, texto, v);
        }
        // The composer's notice (no sound output here) and the sidebar's
        // caption under the chosen conversation.
        for (QLabel* aviso : pantalla->compositor()->findChildren<QLabel*>())
            if (aviso->isVisible() && aviso->objectName().startsWith(QLatin1String("aviso"))
                && !aviso->text().isEmpty())
                m[QStringLiteral("aviso bajo el campo")] = medida(imagen, aviso, v);
        QListView* conversaciones = v->vista()->barra()->lista();
        for (int fila = 0; fila < conversaciones->model()->rowCount(); ++fila) {
            const QModelIndex i = conversaciones->model()->index(fila, 0);
            if (i.data(ModeloConversaciones::RolSubtitulo).toString().isEmpty())
                continue;
            // The caption's line: the row's lower half.
            QRect r = conversaciones->visualRect(i);
            r.setTop(r.center().y() + 2);
            m[QStringLiteral("leyenda de la conversación")] = Legible::destaca(
                imagen, r.translated(conversaciones->viewport()->mapTo(v, QPoint())));
        }
        QToolBar* barra = v->barraHerramientas();
        auto* claude = barra->findChild<QToolButton*>(QStringLiteral("agenteClaude"));
        auto* codex = barra->findChild<QToolButton*>(QStringLiteral("agenteCodex"));
        QAbstractButton* elegido = claude->isChecked() ? static_cast<QAbstractButton*>(claude) : codex;
        QAbstractButton* otro = elegido == claude ? static_cast<QAbstractButton*>(codex) : claude;
        m[QStringLiteral("agente elegido")] = medida(imagen, elegido, v);
        m[QStringLiteral("agente no elegido")] = medida(imagen, otro, v);
        const auto caja = [&](QWidget* w) { return QRect(w->mapTo(v, QPoint()), w->size()).adjusted(2, 2, -2, -2); };
        m[QStringLiteral("agente elegido frente al otro")] = Legible::contraste(Legible::fondo(imagen, caja(elegido)),
                                                                                Legible::fondo(imagen, caja(otro)));
        capturar(v, QStringLiteral("contraste-%1.png").arg(oscuro ? "oscura" : "clara"));
        // A turn running: the agents cannot change, the chosen one still reads.
        for (QAbstractButton* b : {elegido, otro})
            b->setEnabled(false);
        imagen = v->grab().toImage();
        m[QStringLiteral("agente elegido durante un turno")] = medida(imagen, elegido, v);

        // The controls of the setup steps and the settings sections.
        QWidget controles;
        auto* capa = new QVBoxLayout(&controles);
        const auto anadir = [&](QWidget* w) {
            capa->addWidget(w);
            return w;
        };
        auto* opcion = static_cast<QRadioButton*>(anadir(new QRadioButton(QStringLiteral("Opción"))));
        opcion->setChecked(true);
        auto* otraOpcion = static_cast<QRadioButton*>(anadir(new QRadioButton(QStringLiteral("Otra"))));
        auto* casilla = static_cast<QCheckBox*>(anadir(new QCheckBox(QStringLiteral("Casilla"))));
        casilla->setChecked(true);
        auto* otraCasilla = static_cast<QCheckBox*>(anadir(new QCheckBox(QStringLiteral("Otra"))));
        auto* desactivado = anadir(new QPushButton(QStringLiteral("Continuar")));
        desactivado->setEnabled(false);
        auto* lista = anadir(new InsigniaEstado(EstadoPaso::listo()));
        auto* pendiente = anadir(new InsigniaEstado(EstadoPaso::falta()));
        auto* fallo = anadir(new InsigniaEstado(EstadoPaso::error(QStringLiteral("No se pudo instalar"))));
        controles.show();
        if (!QTest::qWaitForWindowExposed(&controles))
            return m;
        const QImage suyas = controles.grab().toImage();
        suyas.save(Capturas::ruta(QStringLiteral("contraste-controles-%1.png").arg(oscuro ? "oscura" : "clara")));
        const auto indicador = [&](QAbstractButton* b, QStyle::SubElement que) {
            QStyleOptionButton o;
            o.initFrom(b);
            const QRect r = b->style()->subElementRect(que, &o, b).adjusted(-2, -2, 2, 2);
            return Legible::destaca(suyas, r.translated(b->mapTo(&controles, QPoint())));
        };
        m[QStringLiteral("opción marcada")] = indicador(opcion, QStyle::SE_RadioButtonIndicator);
        m[QStringLiteral("opción sin marcar")] = indicador(otraOpcion, QStyle::SE_RadioButtonIndicator);
        m[QStringLiteral("casilla marcada")] = indicador(casilla, QStyle::SE_CheckBoxIndicator);
        m[QStringLiteral("casilla sin marcar")] = indicador(otraCasilla, QStyle::SE_CheckBoxIndicator);
        m[QStringLiteral("botón desactivado")] = medida(suyas, desactivado, &controles);
        m[QStringLiteral("insignia lista")] = medida(suyas, lista, &controles);
        m[QStringLiteral("insignia pendiente")] = medida(suyas, pendiente, &controles);
        m[QStringLiteral("insignia con error")] = medida(suyas, fallo, &controles);
        return m;
    }

private slots:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        Iconos::prepararTema();
    }

    void cleanup()
    {
        e.permisosFalsos.voz = true;
        e.cerrarConfiguracion();
    }

    void ventanaPrincipal()
    {
        const QDateTime ahora = e.reloj.ahora();
        Conversacion reunion = EntornoPrueba::conversacion(QStringLiteral("Reunión de planificación"),
                                                           ahora.addSecs(-900));
        reunion.esReunion = true;
        reunion.asistentes = QStringList{"Ana", "Luis", "Marta"};
        Conversacion largo = EntornoPrueba::conversacion(
            QStringLiteral("Un proyecto con un título bastante más largo que la columna"), ahora.addDays(-1));
        largo.mensajes.last().texto = QStringLiteral("Dejé el informe en la carpeta.\nFaltan las pruebas.");
        e.abrir({reunion, EntornoPrueba::conversacion(QStringLiteral("Página web de la tienda"), ahora.addSecs(-3600)),
                 largo, EntornoPrueba::conversacion(QStringLiteral("Presupuesto 2027"), ahora.addDays(-4)),
                 EntornoPrueba::conversacion(QStringLiteral("Notas antiguas"), ahora.addDays(-40))});

        ZuviIAApp app(e.entorno(), opciones());
        QVERIFY(app.arrancar());
        VentanaPrincipal* v = app.mostrarVentana();
        QVERIFY(QTest::qWaitForWindowExposed(v));
        QCOMPARE(v->size(), QSize(1000, 700));
        QVERIFY(v->vista()->isVisible());
        QVERIFY(v->vista()->barra()->lista()->isVisible());
        QVERIFY(v->vista()->detalle()->isVisible());
        QVERIFY(v->barraHerramientas()->isVisible());
        QVERIFY(!v->vista()->barra()->vacio()->isVisible());
        QCOMPARE(v->vista()->barra()->modelo()->rowCount(), 9);
        QVERIFY(v->vista()->barra()->lista()->width() >= 200);
        capturar(v, QStringLiteral("ventana-principal.png"));
    }

    // Every text and every state that tells something stands out from its
    // ground, in either palette, as the real window draws it: 4.5:1 for
    // text, 3:1 for symbols and for the chosen agent against the other.
    void contraste_data()
    {
        QTest::addColumn<bool>("oscuro");
        QTest::addColumn<QString>("elemento");
        QTest::addColumn<double>("minimo");
        const std::pair<const char*, double> elementos[] = {
            {"aviso «Detenido.»", 4.5},
            {"respuesta", 4.5},
            {"aviso bajo el campo", 4.5},
            {"leyenda de la conversación", 4.5},
            {"instrucción propia", 4.5},
            {"avatar del agente", 3},
            {"avatar de un error", 3},
            {"agente elegido", 4.5},
            {"agente no elegido", 4.5},
            {"agente elegido frente al otro", 3},
            {"agente elegido durante un turno", 4.5},
            {"opción marcada", 3},
            {"opción sin marcar", 3},
            {"casilla marcada", 3},
            {"casilla sin marcar", 3},
            {"botón desactivado", 4.5},
            {"insignia lista", 4.5},
            {"insignia pendiente", 4.5},
            {"insignia con error", 4.5},
        };
        for (bool oscuro : {false, true})
            for (const auto& [elemento, minimo] : elementos)
                QTest::addRow("%s: %s", oscuro ? "oscura" : "clara", elemento)
                    << oscuro << QString::fromUtf8(elemento) << minimo;
    }

    void contraste()
    {
        QFETCH(bool, oscuro);
        QFETCH(QString, elemento);
        QFETCH(double, minimo);
        if (!medidas_.contains(oscuro))
            medidas_[oscuro] = medir(oscuro);
        QVERIFY2(medidas_[oscuro].contains(elemento), qPrintable(elemento));
        const double c = medidas_[oscuro].value(elemento);
        QVERIFY2(c >= minimo, qPrintable(QStringLiteral("%1: %2:1").arg(elemento).arg(c, 0, 'f', 2)));
    }

    // The banner of a store set aside at start, above the empty screen.
    void almacenApartado()
    {
        e.crudo = QByteArray("[{\"id\":");
        e.abrir();
        e.crudo.reset();
        ZuviIAApp app(e.entorno(), opciones());
        QVERIFY(app.arrancar());
        VentanaPrincipal* v = app.mostrarVentana();
        QVERIFY(QTest::qWaitForWindowExposed(v));
        auto* aviso = v->findChild<AvisoAlmacen*>();
        QVERIFY(aviso && aviso->isVisible());
        QVERIFY(aviso->tarjeta()->boton()->isVisible());
        capturar(v, QStringLiteral("almacen-apartado.png"));
    }

    // The empty screen with its suggestions, at the window's usual and
    // smallest sizes.
    void pantallaVacia()
    {
        e.abrir();
        ZuviIAApp app(e.entorno(), opciones());
        QVERIFY(app.arrancar());
        VentanaPrincipal* v = app.mostrarVentana();
        QVERIFY(QTest::qWaitForWindowExposed(v));
        QCOMPARE(v->windowTitle(), QStringLiteral("Zuvi IA"));
        capturar(v, QStringLiteral("pantalla-vacia.png"));
        sinRecortes(v);
        // On a wide window every idea shows whole.
        v->resize(1280, 800);
        QTRY_COMPARE(v->size(), QSize(1280, 800));
        capturar(v, QStringLiteral("pantalla-vacia-ancha.png"));
        const auto ideas = v->findChild<QWidget*>(QStringLiteral("ideas"))->findChildren<QPushButton*>();
        QVERIFY(!ideas.isEmpty());
        for (QPushButton* idea : ideas)
            QCOMPARE(idea->text(), idea->property("idea").toString());
        v->resize(minimo(v));
        QTRY_COMPARE(v->size(), minimo(v));
        capturar(v, QStringLiteral("pantalla-vacia-minima.png"));
        sinRecortes(v);
        // At the smallest size the toolbar folds nothing away: listening,
        // the agent, the level and reading aloud stay in reach.
        QToolBar* barra = v->barraHerramientas();
        auto* pliegue = barra->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"));
        QVERIFY(!pliegue || !pliegue->isVisible());
        for (const char* nombre : {"escucha", "agenteClaude", "agenteCodex", "proyecto", "leerRespuestas"}) {
            QWidget* w = barra->findChild<QWidget*>(QString::fromLatin1(nombre));
            QVERIFY2(w && w->isVisible(), nombre);
            const QRect enBarra(w->mapTo(barra, QPoint()), w->size());
            QVERIFY2(barra->rect().contains(enBarra), nombre);
        }
    }

    // Every step of the setup assistant, drawn in the window.
    void asistente()
    {
        e.abrirConfiguracion({}, false);
        e.instalados->insert(QStringLiteral("claude-code"), QStringLiteral("2.1.3"));
        for (const char* s : {"blender-mcp", "office-word", "impresion-3d", "zuvi-ia-control"}) {
            const QString ruta = e.recursos() + QStringLiteral("/SkillsPack/%1/SKILL.md").arg(QLatin1String(s));
            QDir().mkpath(QFileInfo(ruta).path());
            QFile f(ruta);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        e.sistema.entradas = {{3, QStringLiteral("usb_mic"), QStringLiteral("Yeti Stereo Microphone"),
                               QStringLiteral("Blue"), 0x75736220, 1}};
        e.sistema.salidas = {
            {5, QStringLiteral("parlantes"), QStringLiteral("Parlantes internos"), std::nullopt, 0x626c746e, 2}};
        e.asistente->refrescarDispositivos();
        ZuviIAApp app(e.entorno(), opciones());
        VentanaPrincipal* v = app.mostrarVentana();
        QVERIFY(QTest::qWaitForWindowExposed(v));
        OnboardingView* asistente = v->configuracion();
        QVERIFY(asistente && asistente->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(e.instalador->conexiones().size() == 4 && !e.instalador->agentes().isEmpty()
                                     && !e.instalador->agentes().value(Agente::codex).es(EstadoPaso::Tipo::comprobando),
                                 30000);
        QCOMPARE(v->windowTitle(), QStringLiteral("Zuvi IA"));
        for (int i = 0; i < 8; ++i) {
            QTRY_VERIFY_WITH_TIMEOUT(asistente->paso() == PasoConfig::listo || asistente->primario()->isEnabled(),
                                     30000);
            const QString paso = QStringLiteral("%1-%2").arg(i + 1).arg(Pasos::titulo(asistente->paso()));
            v->resize(1000, 700);
            capturar(v, QStringLiteral("configuracion-%1.png").arg(paso), true);
            sinRecortes(v);
            // The smallest window the desktop may give still shows every
            // text whole and the bar below the step: the step scrolls.
            v->resize(v->minimumSize());
            QTRY_COMPARE(v->size(), QSize(760, 560));
            capturar(v, QStringLiteral("configuracion-%1-minima.png").arg(paso), true);
            sinRecortes(v);
            const QStringList cortados = Legible::cortados(v);
            QVERIFY2(cortados.isEmpty(), qPrintable(paso + QLatin1Char('\n') + cortados.join(QLatin1Char('\n'))));
            QVERIFY2(asistente->primario()->isVisible() || asistente->paso() == PasoConfig::listo, qPrintable(paso));
            if (i < 7)
                asistente->pulsarPrincipal();
        }
        QTest::mouseClick(asistente->registro(), Qt::LeftButton);
        QVERIFY(asistente->registroAbierto());
        QVERIFY(QTest::qWaitForWindowExposed(asistente->registroAbierto()));
        // A log to read, with no caret blinking in it.
        for (QPlainTextEdit* texto : asistente->registroAbierto()->findChildren<QPlainTextEdit*>())
            QCOMPARE(texto->cursorWidth(), 0);
        capturar(asistente->registroAbierto(), QStringLiteral("configuracion-registro.png"));
        asistente->registroAbierto()->close();
    }

    // Without the speech model, a press on the big microphone of the real
    // window says beside it what is missing, with the button that installs it.
    void microfonoSinModelo()
    {
        e.abrir();
        e.permisosFalsos.voz = false;
        ZuviIAApp app(e.entorno(), opciones());
        VentanaPrincipal* v = app.mostrarVentana();
        QVERIFY(QTest::qWaitForWindowExposed(v));
        QTRY_VERIFY(e.comprobacion.ultima() && !e.comprobacion.ultima()->listos());
        auto* pantalla = qobject_cast<ConversacionView*>(v->vista()->detalle());
        BotonMicrofono* microfono = pantalla->vacia()->microfono();
        QTRY_VERIFY(microfono->isVisible());
        QTest::mouseClick(microfono, Qt::LeftButton, {}, microfono->rect().center());
        QFrame* globo = nullptr;
        QTRY_VERIFY((globo = v->findChild<QFrame*>(QStringLiteral("globoEscucha"))) && globo->isVisible());
        QCOMPARE(globo->findChild<QPushButton*>(QStringLiteral("botonGlobo"))->text(),
                 QStringLiteral("Instalar reconocimiento de voz (39 MB)"));
        QVERIFY(globo->screen()->availableGeometry().contains(globo->frameGeometry()));
        QVERIFY(!e.modo->activo());
        QTest::qWait(300);
        QVERIFY(v->screen()->grabWindow(0).save(Capturas::ruta(QStringLiteral("globo-escucha.png"))));
    }

    // "Zuvi inmersiva" and "Escuchar" from the tray, with the window put
    // away, and "Modo proyectos" from the menu, when listening cannot work:
    // the window comes forward and the reason shows under its toolbar's
    // button for the same thing, as a press on that button shows it.
    void inmersivaSinEscucha_data()
    {
        QTest::addColumn<bool>("bandeja");
        QTest::addColumn<QString>("entrada");
        QTest::addColumn<QString>("boton");
        QTest::newRow("bandeja") << true << "inmersiva"
                                 << "inmersiva";
        QTest::newRow("menú Modo proyectos") << false << "modoProyectos"
                                             << "inmersiva";
        QTest::newRow("bandeja Escuchar") << true << "escucha"
                                          << "escucha";
    }

    void inmersivaSinEscucha()
    {
        QFETCH(bool, bandeja);
        QFETCH(QString, entrada);
        QFETCH(QString, boton);
        e.abrir();
        e.permisosFalsos.voz = false;
        ZuviIAApp app(e.entorno(), opciones());
        QVERIFY(app.arrancar());
        VentanaPrincipal* v = app.mostrarVentana();
        QVERIFY(QTest::qWaitForWindowExposed(v));
        QTRY_VERIFY(e.comprobacion.ultima() && !e.comprobacion.ultima()->listos());
        if (bandeja) {
            v->hide();
            app.bandeja()->menu()->findChild<QAction*>(entrada)->trigger();
        } else {
            v->findChild<QAction*>(entrada)->trigger();
        }
        QCOMPARE(app.ventanas(), QList<VentanaPrincipal*>{v});
        QVERIFY(v->isVisible());
        QFrame* globo = nullptr;
        QTRY_VERIFY((globo = v->findChild<QFrame*>(QStringLiteral("globoEscucha"))) && globo->isVisible());
        QCOMPARE(globo->findChild<QLabel*>(QStringLiteral("tituloGlobo"))->text(),
                 QStringLiteral("Falta el reconocimiento de voz en español"));
        QCOMPARE(globo->findChild<QPushButton*>(QStringLiteral("botonGlobo"))->text(),
                 QStringLiteral("Instalar reconocimiento de voz (39 MB)"));
        auto* control = v->barraHerramientas()->findChild<QWidget*>(boton);
        QVERIFY(control && control->isVisible());
        const QRect donde = globo->frameGeometry();
        const QRect bajo(control->mapToGlobal(QPoint(0, 0)), control->size());
        QVERIFY2(donde.top() >= bajo.bottom() && donde.left() <= bajo.right() && donde.right() >= bajo.left(),
                 qPrintable(QStringLiteral("globo %1,%2 %3x%4; botón %5,%6 %7x%8")
                                .arg(donde.x())
                                .arg(donde.y())
                                .arg(donde.width())
                                .arg(donde.height())
                                .arg(bajo.x())
                                .arg(bajo.y())
                                .arg(bajo.width())
                                .arg(bajo.height())));
        QVERIFY(!e.modo->activo());
        QVERIFY(!v->sala() || !v->sala()->isVisible());
        capturar(v, QStringLiteral("sin-escucha-%1-%2.png").arg(bandeja ? "bandeja" : "menu", entrada));
        globo->close();
    }

    // With listening at hand, the tray's "Zuvi inmersiva" opens the room
    // over the window it brings forward; leaving before it has come in
    // leaves nothing over the window.
    void inmersivaDesdeBandeja()
    {
        e.abrir();
        ZuviIAApp app(e.entorno(), opciones());
        QVERIFY(app.arrancar());
        VentanaPrincipal* v = app.mostrarVentana();
        QVERIFY(QTest::qWaitForWindowExposed(v));
        QTRY_VERIFY(e.comprobacion.ultima() && e.comprobacion.ultima()->listos());
        v->hide();
        app.bandeja()->menu()->inmersiva()->trigger();
        QCOMPARE(app.ventanas(), QList<VentanaPrincipal*>{v});
        QVERIFY(v->isVisible());
        QTRY_VERIFY(e.modo->activo() && e.modo->inmersivo());
        QTRY_VERIFY(v->sala() && v->sala()->isVisible());
        QVERIFY(!v->findChild<QFrame*>(QStringLiteral("globoEscucha")));
        v->sala()->salir()->click();
        QTRY_VERIFY(!e.motor->completar() && !e.modo->inmersivo());
        QTRY_VERIFY(!v->sala()->isVisible());
    }

    // The full-screen room over the window, while the room speaks to Ana.
    void salaInmersiva()
    {
        Conversacion taza = EntornoPrueba::conversacion(QStringLiteral("Taza con logo"), e.reloj.ahora());
        taza.mensajes.last().texto = QStringLiteral("Listo: modelé la taza en Blender y guardé el archivo taza.blend "
                                                    "en la carpeta del proyecto.");
        e.abrir({taza});
        e.almacen->setSeleccion(taza.id);
        ZuviIAApp app(e.entorno(), opciones());
        VentanaPrincipal* v = app.mostrarVentana();
        QVERIFY(QTest::qWaitForWindowExposed(v));
        Perfil ana;
        ana.id = QUuid::createUuid();
        ana.nombre = QStringLiteral("Ana");
        // The bars stay under the room while it fades in, and leave once it
        // covers them: nothing beneath moves while the room is seen.
        e.modo->iniciar();
        QTRY_VERIFY(v->sala() && v->sala()->isVisible());
        QVERIFY(v->barraHerramientas()->isVisible());
        QVERIFY(v->menuBar()->isVisible());
        QCOMPARE(v->sala()->geometry(), v->rect());
        QTRY_VERIFY(e.modo->activo());
        // The greeting starts with nobody in the room.
        e.perfiles->setActivo(ana);
        ModoProyectosPrueba m{*e.modo};
        m.estado(ModoProyectos::Estado::hablando);
        m.ultimaFrase(QStringLiteral("Listo, la taza ya está en la carpeta del proyecto."));
        QVERIFY(v->sala()->isVisible());
        QTRY_VERIFY(!v->transicionSala()->enCurso());
        QCOMPARE(v->transicionSala()->presencia(), 1.0);
        QVERIFY(!v->barraHerramientas()->isVisible());
        QVERIFY(!v->menuBar()->isVisible());
        QCOMPARE(v->sala()->geometry(), v->rect());
        QCOMPARE(v->sala()->tituloEtiqueta()->text(), QStringLiteral("Hablando con Ana"));
        QVERIFY(v->sala()->persona()->isVisible());
        QCOMPARE(v->sala()->persona()->text(), QStringLiteral("Ana"));
        // The person's capsule carries its symbol.
        const auto simbolos = v->sala()->persona()->parentWidget()->findChildren<QLabel*>();
        QVERIFY(std::any_of(simbolos.begin(), simbolos.end(), [](QLabel* l) { return !l->pixmap().isNull(); }));
        // The titles' fades move with the room's frames, on the test's clock.
        e.reloj.avanzar(std::chrono::seconds(1));
        capturar(v, QStringLiteral("sala-inmersiva.png"));
        // Covered, the view beneath draws nothing, and its listening button
        // takes each level the room hears at once: no ring eases there,
        // ticking for nobody.
        const auto botones = v->vista()->findChildren<BotonMicrofono*>();
        const auto boton = std::find_if(botones.begin(), botones.end(), [](auto* b) { return b->isVisible(); });
        QVERIFY(boton != botones.end());
        PinturasDentro debajo(v->vista());
        qApp->installEventFilter(&debajo);
        for (const float nivel : {0.2f, 0.7f, 0.1f, 0.5f}) {
            m.nivel(nivel);
            QCOMPARE((*boton)->nivelMostrado(), double(nivel));
            QTest::qWait(40);
        }
        QCOMPARE(debajo.cuantas, 0);
        // As the room starts to leave, the bars are back under it, whole.
        bool barrasAlSalir = false;
        bool salaAlSalir = false;
        connect(e.modo.get(), &ModoProyectos::inmersivoCambiado, v, [&] {
            barrasAlSalir = v->barraHerramientas()->isVisible() && v->menuBar()->isVisible();
            salaAlSalir = v->sala()->isVisible();
        });
        v->sala()->salir()->click();
        // The greeting and the farewell end as heard.
        QTRY_VERIFY(!e.motor->completar() && !e.modo->inmersivo());
        QVERIFY(barrasAlSalir);
        QVERIFY(salaAlSalir);
        // The room fades away over the window, then is gone; the view
        // beneath is drawn again.
        QTRY_VERIFY(!v->sala()->isVisible());
        QVERIFY(v->barraHerramientas()->isVisible());
        QTRY_VERIFY(debajo.cuantas > 0);
        qApp->removeEventFilter(&debajo);
    }

    // The room opening and closing, seen in frames 50 ms apart: the bars
    // leave only once the room covers them and are back before it leaves,
    // and the view beneath never shows moved up.
    void salaEnCuadros()
    {
        Conversacion taza = EntornoPrueba::conversacion(QStringLiteral("Taza con logo"), e.reloj.ahora());
        e.abrir({taza, EntornoPrueba::conversacion(QStringLiteral("Presupuesto"), e.reloj.ahora().addSecs(-60))});
        e.almacen->setSeleccion(taza.id);
        ZuviIAApp app(e.entorno(), opciones());
        VentanaPrincipal* v = app.mostrarVentana();
        QVERIFY(QTest::qWaitForWindowExposed(v));
        QTest::qWait(300); // the first frames are painted
        const QImage antes = cuadro(v);
        // Where the view begins: below the menu bar and the toolbar.
        const int alto = v->vista()->mapTo(v, QPoint()).y();
        QVERIFY(alto > 20);
        const QList<double> pasosAntes = pasos(antes);

        struct Cuadro {
            QImage imagen;
            double presencia;
            bool barras;
            bool sala;
        };
        const auto grabar = [&] {
            QTest::qWait(50);
            return Cuadro{cuadro(v), v->transicionSala() ? v->transicionSala()->presencia() : 0.0,
                          v->barraHerramientas()->isVisible() && v->menuBar()->isVisible(),
                          v->sala() && v->sala()->isVisible()};
        };
        const auto revisarEntrada = [&](const Cuadro& c, int i) {
            const QString n = QString::number(i);
            QVERIFY2(c.barras || c.presencia >= 1, qPrintable("sin barras antes de cubrirlas, cuadro " + n));
            if (!c.sala || c.presencia > 0.8)
                return;
            // The top of the view: the conversation list and the first
            // messages, which a view moved up would carry up with it.
            const QList<double> ahora = pasos(c.imagen);
            const double enSuSitio = parecido(ahora, pasosAntes, alto, alto + 200, 0);
            const double subida = parecido(ahora, pasosAntes, alto, alto + 200, alto);
            QVERIFY2(enSuSitio > subida,
                     qPrintable(
                         QStringLiteral("la vista subió en el cuadro %1: %2 <= %3").arg(i).arg(enSuSitio).arg(subida)));
        };

        e.modo->iniciar();
        QDeadlineTimer plazo(30000);
        int i = 0;
        for (Cuadro c = grabar();; c = grabar(), ++i) {
            revisarEntrada(c, i);
            if (QTest::currentTestFailed()) {
                c.imagen.save(Capturas::ruta(QStringLiteral("sala-entrada-%1.png").arg(i)));
                return;
            }
            if (c.sala && c.presencia >= 1 && !c.barras)
                break;
            QVERIFY2(!plazo.hasExpired(), "la sala no termina de entrar");
        }
        QTRY_VERIFY(e.modo->activo());
        ModoProyectosPrueba{*e.modo}.estado(ModoProyectos::Estado::escuchando);

        // Leaving while a title changes, and the room's state moving on as
        // it fades: the bars are back under the room in every frame of its
        // way out, and the room is seen as it was.
        ModoProyectosPrueba{*e.modo}.estado(ModoProyectos::Estado::trabajando);
        QObject::connect(e.modo.get(), &ModoProyectos::inmersivoCambiado, v, [&] {
            if (!e.modo->inmersivo())
                ModoProyectosPrueba{*e.modo}.estado(ModoProyectos::Estado::trabajando);
        });
        // Where the room's titles are, in the window.
        const QRect titulos = v->sala()
                                  ->tituloEtiqueta()
                                  ->geometry()
                                  .united(v->sala()->subtituloEtiqueta()->geometry())
                                  .translated(v->sala()->mapTo(v, QPoint()));
        v->sala()->salir()->click();
        plazo.setRemainingTime(30000);
        i = 0;
        QList<QImage> salida;
        // The titles in the last frame before the room began to fade.
        QImage comoEra;
        for (Cuadro c = grabar(); c.sala; c = grabar(), ++i) {
            // The farewell is heard to its end.
            e.motor->completar();
            QVERIFY2(c.barras || c.presencia >= 1, qPrintable(QStringLiteral("sin barras al salir, cuadro %1").arg(i)));
            QVERIFY2(!plazo.hasExpired(), "la sala no termina de salir");
            // The farewell is spoken before the room begins to fade.
            if (c.presencia < 1)
                salida << c.imagen.copy(titulos);
            else
                comoEra = c.imagen.copy(titulos);
        }
        // Back as it was: the bars and the view in their places.
        QTest::qWait(300);
        const QImage final = cuadro(v);
        const QList<double> despues = pasos(final);
        QVERIFY(parecido(despues, pasosAntes, 0, int(despues.size()), 0) > 0.9);
        // The titles fade out as they were when the room began to fade:
        // every frame is that picture over what is beneath, and no other
        // text shows through, not even in the first.
        QVERIFY(!salida.isEmpty());
        QVERIFY(!comoEra.isNull());
        const QImage debajo = final.copy(titulos);
        for (int k = 0; k < salida.size(); ++k) {
            const double resto = fuera(salida.at(k), comoEra, debajo);
            if (resto >= 40)
                salida.at(k).save(Capturas::ruta(QStringLiteral("sala-salida-%1.png").arg(k)));
            QVERIFY2(resto < 40, qPrintable(QStringLiteral("otro título al salir, cuadro %1: %2").arg(k).arg(resto)));
        }
    }

    // A request arriving while the room shows an answer, and the answer
    // coming back, seen in frames 50 ms apart: the card goes and comes in
    // its own place; the orb and the titles stay where they are.
    void salaTarjetaEnCuadros()
    {
        Conversacion taza = EntornoPrueba::conversacion(QStringLiteral("Taza con logo"), e.reloj.ahora());
        e.abrir({taza});
        e.almacen->setSeleccion(taza.id);
        ZuviIAApp app(e.entorno(), opciones());
        VentanaPrincipal* v = app.mostrarVentana();
        QVERIFY(QTest::qWaitForWindowExposed(v));
        e.modo->iniciar();
        QTRY_VERIFY(e.modo->activo() && v->sala() && v->sala()->isVisible());
        ModoProyectosPrueba{*e.modo}.estado(ModoProyectos::Estado::escuchando);
        QTRY_VERIFY(!v->transicionSala()->enCurso());
        e.reloj.avanzar(std::chrono::seconds(1)); // the titles' fades are over
        ModoProyectosView* sala = v->sala();
        QVERIFY(sala->tarjeta()->isVisible());
        QTest::qWait(100);
        const QRect titulos = sala->tituloEtiqueta()
                                  ->geometry()
                                  .united(sala->subtituloEtiqueta()->geometry())
                                  .translated(sala->mapTo(v, QPoint()));
        const QImage antes = cuadro(v).copy(titulos);
        const QPoint tituloAntes = sala->tituloEtiqueta()->mapTo(v, QPoint());
        const QPoint orbeAntes = sala->orbe()->mapTo(v, QPoint());

        const auto cuadros = [&](const QString& paso, bool tarjeta) {
            for (int k = 0; k < 12; ++k) {
                QTest::qWait(50);
                const QImage c = cuadro(v);
                const QString n = QStringLiteral("%1, cuadro %2").arg(paso).arg(k);
                QVERIFY2(sala->tarjeta()->isVisible() == tarjeta, qPrintable(n));
                QCOMPARE(sala->tituloEtiqueta()->mapTo(v, QPoint()), tituloAntes);
                QCOMPARE(sala->orbe()->mapTo(v, QPoint()), orbeAntes);
                // The same titles in the same rows: the glow beneath drifts
                // a shade at most.
                const double resto = fuera(c.copy(titulos), antes, antes);
                if (resto >= 24)
                    c.save(Capturas::ruta(QStringLiteral("sala-tarjeta-%1.png").arg(k)));
                QVERIFY2(resto < 24, qPrintable(n + QStringLiteral(": %1").arg(resto)));
            }
        };
        // A request arrives: no answer to show for now.
        e.almacen->cambiar(taza.id, false, [&](Conversacion& c) {
            c.mensajes << Mensaje::nuevo(Mensaje::Rol::usuario, QStringLiteral("Hazla azul"), e.reloj.ahora());
        });
        cuadros(QStringLiteral("pedido"), false);
        if (QTest::currentTestFailed())
            return;
        e.almacen->cambiar(taza.id, false, [&](Conversacion& c) {
            c.mensajes << Mensaje::nuevo(Mensaje::Rol::agente, QStringLiteral("Listo, la taza es azul."),
                                         e.reloj.ahora(), AgenteCLI::claude);
        });
        cuadros(QStringLiteral("respuesta"), true);
        if (QTest::currentTestFailed())
            return;
        capturar(v, QStringLiteral("sala-tarjeta.png"));
        e.modo->terminar();
        QTRY_VERIFY(!v->sala()->isVisible());
    }

    // The room's way out starting the moment its title changes, as when the
    // room ends by going back to listening: seen in frames 50 ms apart, it
    // fades out as it was, not with the new title snapped in.
    void salaSaleComoEstaba()
    {
        e.abrir();
        ZuviIAApp app(e.entorno(), opciones());
        VentanaPrincipal* v = app.mostrarVentana();
        QVERIFY(QTest::qWaitForWindowExposed(v));
        e.modo->iniciar();
        QTRY_VERIFY(e.modo->activo() && v->sala() && v->sala()->isVisible());
        ModoProyectosPrueba m{*e.modo};
        m.estado(ModoProyectos::Estado::hablando);
        QTRY_VERIFY(!v->transicionSala()->enCurso());
        e.reloj.avanzar(std::chrono::seconds(1)); // the titles' fades are over
        ModoProyectosView* sala = v->sala();
        QTRY_COMPARE(sala->tituloEtiqueta()->text(), QStringLiteral("Hablando con Zuvi IA"));
        const QRect titulos = sala->tituloEtiqueta()
                                  ->geometry()
                                  .united(sala->subtituloEtiqueta()->geometry())
                                  .translated(sala->mapTo(v, QPoint()));
        QTest::qWait(100);
        const QImage comoEra = cuadro(v).copy(titulos);
        // Back to listening and out, in one go, as the room ends.
        m.estado(ModoProyectos::Estado::escuchando);
        v->transicionSala()->salir();
        QList<QImage> salida;
        QDeadlineTimer plazo(30000);
        while (v->sala()->isVisible() && !plazo.hasExpired()) {
            QTest::qWait(50);
            if (v->transicionSala()->presencia() < 1 && v->sala()->isVisible())
                salida << cuadro(v).copy(titulos);
        }
        QVERIFY(!v->sala()->isVisible());
        QTest::qWait(300);
        const QImage debajo = cuadro(v).copy(titulos);
        QVERIFY(!salida.isEmpty());
        for (int k = 0; k < salida.size(); ++k) {
            const double resto = fuera(salida.at(k), comoEra, debajo);
            if (resto >= 40)
                salida.at(k).save(Capturas::ruta(QStringLiteral("sala-como-estaba-%1.png").arg(k)));
            QVERIFY2(resto < 40, qPrintable(QStringLiteral("otro título al salir, cuadro %1: %2").arg(k).arg(resto)));
        }
        e.modo->terminar();
    }

    // No tray until a host comes onto the bus; then the icon with its
    // menu registers with it, and follows the wake-phrase listener.
    void bandeja()
    {
        e.abrirConfiguracion({}, true);
        e.ajustes->escribir(QStringLiteral("escuchaSiempre"), false);
        ZuviIAApp::prepararAplicacion();
        ZuviIAApp app(e.entorno(), opciones());
        QVERIFY(app.arrancar());
        app.escucharFrase();
        QTest::qWait(300);
        QVERIFY(!app.bandeja()->disponible());

        QProcess anfitrion;
        anfitrion.start(QStringLiteral(ZUVI_BANDEJA_FALSA));
        QVERIFY(anfitrion.waitForReadyRead(10000));
        QCOMPARE(anfitrion.readLine().trimmed(), QByteArray("listo"));
        QTRY_VERIFY_WITH_TIMEOUT(app.bandeja()->disponible(), 10000);
        QSystemTrayIcon* icono = app.bandeja()->icono();
        QVERIFY(icono->isVisible());
        QCOMPARE(icono->contextMenu(), app.bandeja()->menu());
        QByteArray salida;
        QTRY_VERIFY2_WITH_TIMEOUT((salida += anfitrion.readAll()).contains("registrado"), salida.constData(), 10000);
        // The item names the application as the user knows it.
        const QString elemento =
            QString::fromUtf8(salida.mid(salida.indexOf("registrado ") + 11)).section(u'\n', 0, 0).trimmed();
        QDBusMessage pedido = QDBusMessage::createMethodCall(elemento, QStringLiteral("/StatusNotifierItem"),
                                                             QStringLiteral("org.freedesktop.DBus.Properties"),
                                                             QStringLiteral("Get"));
        pedido << QStringLiteral("org.kde.StatusNotifierItem") << QStringLiteral("Title");
        // The item is this process's own: the answer needs the event loop.
        QDBusPendingCall respuesta = QDBusConnection::sessionBus().asyncCall(pedido);
        QTRY_VERIFY(respuesta.isFinished());
        const QDBusMessage titulo = respuesta.reply();
        QVERIFY2(titulo.type() == QDBusMessage::ReplyMessage, qPrintable(elemento + ": " + titulo.errorMessage()));
        QCOMPARE(titulo.arguments().value(0).value<QDBusVariant>().variant().toString(), QStringLiteral("Zuvi IA"));
        QCOMPARE(app.bandeja()->menu()->lineaEstado()->text(), QStringLiteral("En pausa"));
        QCOMPARE(app.bandeja()->menu()->escucha()->text(), QStringLiteral("Escuchar"));
        e.escucha->iniciar();
        QTRY_COMPARE(app.bandeja()->menu()->lineaEstado()->text(), QStringLiteral("Esperando «Oye Zuvi»"));
        e.escucha->detener();
        QCOMPARE(app.bandeja()->menu()->lineaEstado()->text(), QStringLiteral("En pausa"));

        // With a tray, closing the window keeps the application.
        VentanaPrincipal* v = app.mostrarVentana();
        QVERIFY(QTest::qWaitForWindowExposed(v));
        v->close();
        QTRY_VERIFY(app.ventanas().isEmpty());
        QTest::qWait(100);
        QVERIFY(!e.registro().contains(QStringLiteral("Sin bandeja del sistema")));
        // "Abrir Zuvi IA" opens a new window.
        app.bandeja()->menu()->abrirZuvi()->trigger();
        QCOMPARE(app.ventanas().size(), 1);
        anfitrion.terminate();
        anfitrion.waitForFinished(5000);
    }
};

QTEST_MAIN(TestVentanaX)
#include "TestVentanaX.moc"
