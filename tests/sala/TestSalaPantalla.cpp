// The real zuviia on an X display: its window listening while someone
// speaks, and its room over its window: what the agent streams while the
// room covers the window is in the window, drawn, once the person ends the
// room.
#include "comun/Requisitos.h"
#include "SalaReal.h"

#include "comun/Capturas.h"
#include "comun/Pantalla.h"
#include "vistas/Tema.h"

#include <cmath>
#include <optional>

namespace {

const char* const respuesta = R"({"turnos": [[{"sistema": "init"}, {"bloque": "text"},
    {"delta": "Revisé las pruebas del módulo de audio. "},
    {"esperar": 1500, "delta": "Todas pasan."},
    {"finBloque": true},
    {"resultado": "Revisé las pruebas del módulo de audio. Todas pasan."}]]})";

// The centre of the big microphone of the empty screen: the middle of the
// rows holding a long run of its green; none when it is not there.
std::optional<QPointF> discoVerde(const QImage& imagen)
{
    QRect caja;
    for (int y = 0; y < imagen.height(); ++y) {
        int desde = -1;
        for (int x = 0; x <= imagen.width(); ++x) {
            const QColor c = x < imagen.width() ? imagen.pixelColor(x, y) : QColor(Qt::black);
            const bool verde = c.green() > 150 && c.red() < 120 && c.blue() < 160;
            if (verde && desde < 0)
                desde = x;
            if (!verde && desde >= 0) {
                if (x - desde >= 60)
                    caja |= QRect(desde, y, x - desde, 1);
                desde = -1;
            }
        }
    }
    return caja.isEmpty() ? std::nullopt : std::optional(QRectF(caja).center());
}

// Pixels tinted green on the light ground above the 104-point button,
// between its shadow (which falls below it) and the widest the ring grows.
int anillo(const QImage& imagen, QPointF centro)
{
    int n = 0;
    for (int y = int(centro.y() - 82); y < int(centro.y() - 30); ++y)
        for (int x = int(centro.x() - 82); x <= int(centro.x() + 82); ++x) {
            const double d = std::hypot(x + 0.5 - centro.x(), y + 0.5 - centro.y());
            if (d < 63 || d > 81 || !imagen.rect().contains(x, y))
                continue;
            const QColor c = imagen.pixelColor(x, y);
            n += c.green() - c.red() > 12;
        }
    return n;
}

// The pixels in `caja` as dark as text on a light ground.
int oscuros(const QImage& imagen, const QRect& caja)
{
    int n = 0;
    for (int y = caja.top(); y <= caja.bottom(); ++y)
        for (int x = caja.left(); x <= caja.right(); ++x)
            n += imagen.pixelColor(x, y).lightness() < 100;
    return n;
}

}

class TestSalaPantalla : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        EXIGIR(herramientasSala(), "Faltan pulseaudio, parec, espeak-ng, sox o dbus-daemon");
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    }

    // Listening in the window while someone speaks: the big microphone's
    // ring swells past its shadow with the voice, and once the voice stops
    // it comes to rest at the button's edge.
    void anilloConLaVoz()
    {
        SalaReal sala({QStringLiteral("individual")});
        sala.opciones.clear();
        sala.plataforma = QStringLiteral("xcb");
        VERIFICAR(sala.arrancar(), sala.fallo);
        VERIFICAR(sala.esperarRegistro(QStringLiteral("Modo proyectos: motor en marcha")), "no se puso a escuchar");
        std::optional<QPointF> disco;
        VERIFICAR(SalaReal::esperar([&] { return (disco = discoVerde(Pantalla::captura())).has_value(); }, 30000),
                  "no se ve el micrófono escuchando");
        // Its symbol and the title change in, then all is still.
        QTest::qWait(1000);
        const QPointF centro = *disco;
        QCOMPARE(anillo(Pantalla::captura(), centro), 0);

        sala.hablarSinFin(QStringLiteral("y luego el botón de la portada debería ser un poco más grande"));
        int mayor = 0;
        QImage imagen;
        SalaReal::esperar(
            [&] {
                const int n = anillo(imagen = Pantalla::captura(), centro);
                mayor = std::max(mayor, n);
                return n > 100;
            },
            20000);
        QVERIFY(imagen.save(Capturas::ruta(QStringLiteral("anillo-con-la-voz.png"))));
        QVERIFY2(mayor > 100, qPrintable(QString::number(mayor)));

        sala.ponerMusica(0);
        int queda = 0;
        const bool quieto = SalaReal::esperar(
            [&] { return (queda = anillo(imagen = Pantalla::captura(), centro)) == 0; }, 10000);
        QVERIFY(imagen.save(Capturas::ruta(QStringLiteral("anillo-en-reposo.png"))));
        QVERIFY2(quieto, qPrintable(QString::number(queda)));
        VERIFICAR(sala.vivo(), "zuviia terminó antes de tiempo");
        sala.terminar();
    }

    void ventanaAlDiaTrasLaSala()
    {
        const QString instruccion = QStringLiteral("revisa las pruebas del modulo de audio");
        SalaReal sala({QStringLiteral("individual"), QStringLiteral("me llamo ana"), instruccion,
                       QStringLiteral("terminamos por hoy")});
        sala.plataforma = QStringLiteral("xcb");
        sala.agente().escenario(respuesta);
        VERIFICAR(sala.arrancar(), sala.fallo);
        VERIFICAR(sala.esperarRegistro(QStringLiteral("Voz: dice «Bienvenidos")), "no saludó");
        // Once the room has said its piece (`oirla`: after this call) and is quiet.
        const auto decir = [&](const QString& dicho, bool oirla = true) {
            VERIFICAR(sala.esperarQueHableYCalle(1.2, oirla), "antes de «" + dicho.toUtf8() + "»");
            const int oidas = sala.frasesCerradas();
            sala.decir(dicho);
            VERIFICAR(SalaReal::esperar([&] { return sala.frasesCerradas() > oidas; }, 90000),
                      "«" + dicho.toUtf8() + "» no se oyó");
        };
        for (const QString& dicho : {QStringLiteral("individual"), QStringLiteral("me llamo Ana"),
                                     QStringLiteral("revisa las pruebas del módulo de audio")}) {
            decir(dicho);
            if (QTest::currentTestFailed())
                return;
        }
        VERIFICAR(SalaReal::esperar([&] { return sala.entradasAgente().join('\n').contains(instruccion); }, 90000),
                  "al agente no llegó el pedido");

        // The answer streams in under the room, which covers the window.
        const QColor claro = Tema::paleta(false).color(QPalette::Window);
        VERIFICAR(SalaReal::esperar([&] { return sala.almacen().contains(QStringLiteral("Todas pasan.")); }, 90000),
                  "la respuesta no se guardó");
        QVERIFY(Pantalla::buscar(Pantalla::captura(), claro).first < 2000);

        // The room ends: the window is back, drawn, with its texts.
        VERIFICAR(sala.esperarRegistro(QStringLiteral("Voz: dice «Todas pasan.")), "no dijo la respuesta");
        const qsizetype antes = sala.fin();
        decir(QStringLiteral("terminamos por hoy"), false);
        if (QTest::currentTestFailed())
            return;
        VERIFICAR(sala.esperarRegistro(QStringLiteral("Zuvi inmersiva: cerrar"), antes), "la sala no se cerró");
        QImage imagen;
        const bool vuelta = SalaReal::esperar(
            [&] { return Pantalla::buscar(imagen = Pantalla::captura(), claro).first > 150000; }, 90000);
        QVERIFY(imagen.save(Capturas::ruta(QStringLiteral("ventana-tras-la-sala.png"))));
        VERIFICAR(vuelta, "la ventana no volvió tras la sala");
        const auto [n, ventana] = Pantalla::buscar(imagen, claro);
        QVERIFY2(oscuros(imagen, ventana) > 300, qPrintable(QString::number(oscuros(imagen, ventana))));
        VERIFICAR(sala.vivo(), "zuviia terminó antes de tiempo");
        sala.terminar();
    }
};

QTEST_MAIN(TestSalaPantalla)
#include "TestSalaPantalla.moc"
