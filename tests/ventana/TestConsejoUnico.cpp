// What listening lacks, said over the real speech layer (the loader and the
// disk, as the application has them) in a Spanish system with nothing
// installed: the banner, the empty screen, the setup's voice step and the
// settings' row all offer the same install, and all of them change by
// themselves once the pieces are in place.
#include "comun/EntornoPrueba.h"
#include "ventana/AvisoPermisos.h"
#include "ventana/ConversacionView.h"
#include "ventana/PantallaVacia.h"
#include "ventana/VentanaPrincipal.h"
#include "ventana/VistaPrincipal.h"
#include "comun/Capturas.h"
#include "core/ConsejoEscucha.h"
#include "onboarding/InsigniaEstado.h"
#include "onboarding/PasoVoz.h"
#include "onboarding/TarjetaReconocimiento.h"
#include "plataforma/Permisos.h"
#include "plataforma/Vosk.h"
#include "settings/FilaPermiso.h"
#include "settings/SeccionAvanzado.h"

#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>

#include <clocale>

class TestConsejoUnico : public QObject {
    Q_OBJECT

    // What each place offers: the banner's and the card's buttons, the
    // settings row's, and the line of the empty screen and of the step.
    struct Ofertas {
        QString banner, tarjeta, ajustes, vacia, paso;
    };

    static Ofertas leer(VentanaPrincipal& ventana, PasoVoz& paso, SeccionAvanzado& ajustes)
    {
        auto* pantalla = qobject_cast<ConversacionView*>(ventana.vista()->detalle());
        Ofertas o;
        if (pantalla->avisoPermisos()->isVisible())
            o.banner = pantalla->avisoPermisos()->boton()->text();
        if (paso.reconocimiento()->instalar()->isVisible())
            o.tarjeta = paso.reconocimiento()->instalar()->text();
        for (FilaPermiso* f : ajustes.findChildren<FilaPermiso*>())
            if (f->datos().nombre == QStringLiteral("Reconocimiento de voz") && !f->datos().ok)
                o.ajustes = f->datos().boton;
        o.vacia = pantalla->vacia()->subtituloEtiqueta()->text();
        o.paso = paso.dictado()->text();
        return o;
    }

private slots:
    void todasDicenLoMismo()
    {
        const QByteArray antes = setlocale(LC_ALL, nullptr);
        if (!setlocale(LC_ALL, "es_ES.UTF-8"))
            QFAIL("Falta el idioma es_ES.UTF-8 (locale-gen)");
        auto devolver = qScopeGuard([&] { setlocale(LC_ALL, antes.constData()); });
        // Nothing installed: no library where the application puts it, and
        // none named by hand.
        const QByteArray libvosk = qgetenv("ZUVI_LIBVOSK");
        qunsetenv("ZUVI_LIBVOSK");
        auto volver = qScopeGuard([&] {
            if (!libvosk.isEmpty())
                qputenv("ZUVI_LIBVOSK", libvosk);
        });

        EntornoPrueba e;
        e.abrir();
        GrupoTareas tareas;
        ComprobacionPermisos comprobacion(Permisos::sistema(), tareas);
        Entorno entorno = e.entorno();
        entorno.permisos = &comprobacion;

        VentanaPrincipal ventana(entorno);
        ventana.show();
        PasoVoz paso(entorno);
        paso.show();
        SeccionAvanzado ajustes(*e.ajustes, Permisos::sistema(), {}, {}, [](bool) {});
        QObject::connect(&comprobacion, &ComprobacionPermisos::respondida, &ajustes, &SeccionAvanzado::refrescar);
        ajustes.show();

        const QString instalar = QStringLiteral("Instalar reconocimiento de voz (39 MB)");
        QTRY_COMPARE_WITH_TIMEOUT(leer(ventana, paso, ajustes).ajustes, instalar, 20000);
        QTRY_COMPARE(leer(ventana, paso, ajustes).banner, instalar);
        Ofertas o = leer(ventana, paso, ajustes);
        QCOMPARE(o.tarjeta, instalar);
        const auto r = comprobacion.ultima();
        QVERIFY(r);
        QCOMPARE(r->pieza(), FaltaReconocimiento::bibliotecaYModelo);
        const QString frase = ConsejoEscucha::frase(r->microfono, r->pieza());
        QCOMPARE(o.paso, frase);
        QVERIFY2(o.vacia.startsWith(frase), qPrintable(o.vacia));
        QVERIFY2(frase.contains(QStringLiteral("faltan la biblioteca")), qPrintable(frase));
        QVERIFY(ventana.grab().save(Capturas::ruta(QStringLiteral("consejo-ventana.png"))));
        paso.resize(760, 640);
        QVERIFY(paso.grab().save(Capturas::ruta(QStringLiteral("consejo-paso-voz.png"))));

        // The pieces arrive where the installer puts them; once asked
        // again (as every install ends), no place names anything missing.
        const QString carpeta = Vosk::carpetaModelos();
        const QString modelo = carpeta + "/vosk-model-small-es-0.42";
        for (const char* parte : {"am/final.mdl", "conf/model.conf", "soltar"}) {
            QVERIFY(QDir().mkpath(QFileInfo(modelo + '/' + parte).path()));
            QFile(modelo + '/' + parte).open(QIODevice::WriteOnly);
        }
        QVERIFY(QFile::copy(QStringLiteral(ZUVI_VOSK_PRUEBA), carpeta + "/libvosk.so"));
        comprobacion.comprobar();
        QTRY_VERIFY_WITH_TIMEOUT(comprobacion.ultima() && comprobacion.ultima()->voz, 20000);
        QTRY_COMPARE(leer(ventana, paso, ajustes).ajustes, QString());
        o = leer(ventana, paso, ajustes);
        QCOMPARE(o.tarjeta, QString());
        QCOMPARE(paso.reconocimiento()->insignia()->actual(),
                 InsigniaEstado::vista(EstadoPaso::listo(QStringLiteral("Instalado"))));
        if (comprobacion.ultima()->microfono) {
            QCOMPARE(o.banner, QString());
            QVERIFY2(!o.vacia.contains(QStringLiteral("No puedo escucharte")), qPrintable(o.vacia));
            QVERIFY2(!o.paso.contains(QStringLiteral("No puedo escucharte")), qPrintable(o.paso));
        }
        ventana.close();
    }
};

QTEST_MAIN(TestConsejoUnico)
#include "TestConsejoUnico.moc"
