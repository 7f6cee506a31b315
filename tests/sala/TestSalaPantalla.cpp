// The real zuviia on an X display, its room over its window: what the agent
// streams while the room covers the window is in the window, drawn, once
// the person ends the room.
#include "comun/Requisitos.h"
#include "SalaReal.h"

#include "comun/Capturas.h"
#include "comun/Pantalla.h"
#include "vistas/Tema.h"

namespace {

const char* const respuesta = R"({"turnos": [[{"sistema": "init"}, {"bloque": "text"},
    {"delta": "Revisé las pruebas del módulo de audio. "},
    {"esperar": 1500, "delta": "Todas pasan."},
    {"finBloque": true},
    {"resultado": "Revisé las pruebas del módulo de audio. Todas pasan."}]]})";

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
