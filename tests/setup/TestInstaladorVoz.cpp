#include "InstaladorPrueba.h"
#include "comun/ModelosVozPrueba.h"
#include "comun/ProcesoVivo.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace std::chrono_literals;

namespace {

const char* const huella = "3dspeaker_speech_campplus_sv_en_voxceleb_16k.onnx";

QString marca() { return VozNeural::carpeta() + '/' + VozNeural::marcaInstalada; }

// What Hugging Face answers about a model: its files with their sizes.
QByteArray archivos(qint64 bytes)
{
    return QStringLiteral(R"({"siblings":[{"rfilename":"model.safetensors","size":%1},{"rfilename":"config.json"}]})")
        .arg(bytes)
        .toUtf8();
}

// The answers and downloads of an install that goes well; the models'
// sizes are those of the real ones. The stand-in Hub serves both models.
void servirDescargas(const HerramientasFalsas& h, qint64 base = 2500000000, qint64 diseno = 4500000000)
{
    const QString hub = h.falso("hub");
    qputenv("SUSTITUTO_HUB", hub.toUtf8());
    ModelosVozPrueba::publicar(hub, VozNeural::modelo);
    ModelosVozPrueba::publicar(hub, VozNeural::modeloDiseno);
    h.descarga(huella, "modelo de huellas");
    h.descarga(QString::fromLatin1(VozNeural::modelo).section('/', 1) + "?blobs=true", archivos(base));
    h.descarga(QString::fromLatin1(VozNeural::modeloDiseno).section('/', 1) + "?blobs=true", archivos(diseno));
}

// The models' snapshots in the user's cache, as the install left them.
QStringList instantaneas()
{
    QStringList lista;
    for (const char* id : {VozNeural::modelo, VozNeural::modeloDiseno}) {
        const QString almacen = ModelosVozPrueba::cache() + "/models--" + QString(id).replace('/', "--");
        QFile ref(almacen + "/refs/main");
        if (ref.open(QIODevice::ReadOnly)
            && QFileInfo(almacen + "/snapshots/" + ref.readAll() + "/config.json").isFile())
            lista << id;
    }
    return lista;
}

QByteArray leerVoz(const QString& archivo) { return InstaladorPrueba::leer(VozNeural::carpeta() + '/' + archivo); }

}

class TestInstaladorVoz : public QObject {
    Q_OBJECT

private slots:
    // Through the fake uv the environment is Debian's python3 with the
    // stand-ins of the neural packages, so the real voice service loads its
    // neural engine in the check run and after it, and the install ends
    // with the natural voice speaking. A second run keeps the environment
    // and the speaker model.
    void instalar_data() { filasDeHogar(); }
    void instalar()
    {
        QFETCH(QString, hogar);
        InstaladorPrueba p({}, hogar);
        servirDescargas(p.herramientas);
        p.ajustes.escribir("vozNeural", false);
        const QString d = VozNeural::carpeta();

        const auto f = p.instalador->instalarVozNeural();
        // In the background: the setup's navigation is not held.
        QVERIFY(p.instalador->instalandoVoz());
        QVERIFY(!p.instalador->trabajando());
        QCOMPARE(describir(p.instalador->estadoVoz()), QString("trabajando"));
        ESPERAR(f);
        QCOMPARE(describir(p.instalador->estadoVoz()), QString("listo(Qwen3-TTS local)"));
        QVERIFY(!p.instalador->instalandoVoz());
        QVERIFY(VozNeural::instalada());
        QVERIFY(p.voz->estado().listaParaHablar());
        QCOMPARE(p.voz->estado().motor, MotorVoz::neural);
        QCOMPARE(p.ajustes.booleanoOpcional("vozNeural"), std::optional<bool>(true));
        const QString registro = p.instalador->registro();
        QVERIFY(registro.startsWith("▸ Instalando la voz natural local (Qwen3-TTS)…\n"));
        // The default voice first, then the designer.
        QVERIFY2(registro.contains("Probando la voz natural…\nCargando la voz natural…\nLa voz natural habló: "),
                 qPrintable(registro));
        QVERIFY(registro.contains(" ms.\nDiseñando la voz original…\n"));
        QVERIFY(registro.contains("Huellas de voz: listas."));
        QVERIFY2(registro.endsWith("Voz neural instalada.\n"), qPrintable(registro));
        QCOMPARE(p.leer(d + "/modelos/huella_voz.onnx"), QByteArray("modelo de huellas"));
        QCOMPARE(instantaneas(), (QStringList{VozNeural::modelo, VozNeural::modeloDiseno}));
        // The natural voice's default is a designed voice, never the basic
        // voice's recording.
        QVERIFY(!leerVoz("voz_original.wav").isEmpty());
        QCOMPARE(leerVoz("referencia.wav"), leerVoz("voz_original.wav"));
        QVERIFY(leerVoz("referencia.wav") != p.leer(Carpetas::recursos() + "/Voz/voz_zuvi.wav"));
        p.escribir(d + "/.venv/propio", "x");
        const auto otra = p.instalador->instalarVozNeural();
        ESPERAR(otra);
        QCOMPARE(describir(p.instalador->estadoVoz()), QString("listo(Qwen3-TTS local)"));
        QVERIFY(QFileInfo::exists(d + "/.venv/propio"));
        QVERIFY(!p.instalador->registro().section("▸ Instalando", -1).contains("Diseñando la voz original…"));
        // curl's check and the models' information both times, the
        // speaker model once.
        QCOMPARE(p.herramientas.llamadas("curl").size(), 7);
    }

    // A failure at any step ends in the error state with no completion
    // marker, so a half-done environment never counts as installed, even
    // where an earlier install had finished; only the checks before
    // anything is touched leave an earlier install working. Where the user
    // can act, the state says what to do; the basic voice stays.
    void fallos_data()
    {
        QTest::addColumn<QString>("marcaFalsa");
        QTest::addColumn<QByteArray>("contenido"); // of the marker
        QTest::addColumn<bool>("conDescargas");
        QTest::addColumn<bool>("instaladaAntes");
        QTest::addColumn<QString>("texto"); // the state's text, or its start
        QTest::addColumn<int>("limite");    // seconds
        const QString revisa = "No se pudo instalar. Revisa el registro.";
        const QString sinRed = "Se necesita conexión a internet para descargar la voz natural (~8 GB).";
        QTest::newRow("sin red") << "sin-red" << QByteArray() << true << false << sinRed << 60;
        QTest::newRow("sin red, sobre una instalación previa")
            << "sin-red" << QByteArray() << true << true << sinRed << 60;
        QTest::newRow("Hugging Face no responde bien") << "" << QByteArray() << false << false
                                                       << "Hugging Face no entregó la información de la voz natural. "
                                                          "Inténtalo más tarde."
                                                       << 60;
        QTest::newRow("sin Python 3.12") << "uv-venv-falla" << QByteArray() << true << false << revisa << 60;
        QTest::newRow("paquetes") << "uv-pip-falla" << QByteArray() << true << false << revisa << 60;
        QTest::newRow("huella ausente") << "sin-huella" << QByteArray() << true << false << revisa << 60;
        QTest::newRow("huella cortada") << "cortar-curl" << QByteArray(".onnx") << true << false << revisa << 60;
        QTest::newRow("modelo de voz, sobre una instalación previa")
            << "hf-falla" << QByteArray() << true << true << revisa << 60;
        QTest::newRow("el modelo no carga en la prueba")
            << "sin-qwen" << QByteArray() << true << false
            << "La voz natural no se pudo cargar: faltan sus paquetes de Python (qwen_tts). Vuelve a instalarla." << 60;
        QTest::newRow("sin curl") << "sin-curl" << QByteArray() << true << false
                                  << "Falta curl: instálalo con sudo apt install curl" << 60;
        QTest::newRow("descarga colgada") << "colgar-curl" << QByteArray(".onnx") << true << false
                                          << "No se pudo instalar. Se detuvo tras 2 s sin terminar." << 2;
    }
    void fallos()
    {
        QFETCH(QString, marcaFalsa);
        QFETCH(QByteArray, contenido);
        QFETCH(bool, conDescargas);
        QFETCH(bool, instaladaAntes);
        QFETCH(QString, texto);
        QFETCH(int, limite);
        Instalador::Limites limites;
        limites.voz = std::chrono::seconds(limite);
        InstaladorPrueba p(limites);
        if (conDescargas)
            servirDescargas(p.herramientas);
        if (marcaFalsa == "sin-huella")
            QFile::remove(p.herramientas.falso("descargas/") + huella);
        else if (marcaFalsa == "hf-falla")
            QDir(p.herramientas.falso("hub")).removeRecursively();
        else if (!marcaFalsa.isEmpty())
            p.herramientas.marcar(marcaFalsa, contenido);
        if (instaladaAntes) {
            const QString venv = VozNeural::carpeta() + "/.venv";
            p.escribir(venv + "/pyvenv.cfg", "home = /usr/bin\ninclude-system-site-packages = true\n");
            QDir().mkpath(venv + "/bin");
            QFile::link("/usr/bin/python3", venv + "/bin/python");
            p.escribir(marca(), {});
            QVERIFY(VozNeural::instalada());
        }

        const auto f = p.instalador->instalarVozNeural();
        ESPERAR(f);
        QCOMPARE(describir(p.instalador->estadoVoz()), "error(" + texto + ')');
        const bool queda = instaladaAntes && marcaFalsa == "sin-red";
        QCOMPARE(QFileInfo::exists(marca()), queda);
        QCOMPARE(VozNeural::instalada(), queda);
        if (marcaFalsa == "cortar-curl")
            QVERIFY(!QFileInfo::exists(VozNeural::carpeta() + "/modelos/huella_voz.onnx"));
        QVERIFY(!p.instalador->instalandoVoz());
        QCOMPARE(p.ajustes.booleanoOpcional("vozNeural"), std::nullopt);
        QVERIFY(!p.instalador->registro().contains("Voz neural instalada."));
        if (marcaFalsa == "sin-curl") {
            // Nothing was downloaded: curl was only asked whether it runs.
            QCOMPARE(p.herramientas.llamadas("curl"), QList<QStringList>{{"--version"}});
            QVERIFY(p.herramientas.llamadas("uv").isEmpty());
        }
    }

    // The pinned PyTorch from the index this computer's driver and card
    // can run, said before anything is downloaded; a card the newest
    // wheels no longer carry gets the older ones that do.
    void pytorchSegunGpu_data()
    {
        QTest::addColumn<QString>("gpus"); // nvidia-smi's rows; none: no nvidia-smi
        QTest::addColumn<QString>("indice");
        QTest::addColumn<QString>("linea");
        QTest::newRow("sin GPU") << ""
                                 << "cpu"
                                 << "Correrá en la CPU, sin GPU NVIDIA que pueda usar";
        QTest::newRow("controlador 535, capacidad 8.6") << "NVIDIA GeForce RTX 3060, 12288, 535.183.01, 8.6\n"
                                                        << "cu129"
                                                        << "Correrá en la GPU NVIDIA GeForce RTX 3060 (12 GB)";
        QTest::newRow("controlador 570, capacidad 8.9") << "NVIDIA GeForce RTX 4060, 8188, 570.86.15, 8.9\n"
                                                        << "cu129"
                                                        << "Correrá en la GPU NVIDIA GeForce RTX 4060 (8 GB)";
        QTest::newRow("controlador 580, Pascal") << "NVIDIA GeForce GTX 1080, 8192, 580.65.06, 6.1\n"
                                                 << "cu126"
                                                 << "Instalando PyTorch 2.8.0 para la GPU NVIDIA (cu126)…";
    }
    void pytorchSegunGpu()
    {
        QFETCH(QString, gpus);
        QFETCH(QString, indice);
        QFETCH(QString, linea);
        InstaladorPrueba p;
        servirDescargas(p.herramientas);
        if (!gpus.isEmpty()) {
            p.herramientas.poner("nvidia-smi");
            p.herramientas.marcar("gpus", gpus.toUtf8());
        }
        const auto f = p.instalador->instalarVozNeural();
        ESPERAR(f);
        QCOMPARE(describir(p.instalador->estadoVoz()), QString("listo(Qwen3-TTS local)"));
        QVERIFY2(p.instalador->registro().contains(linea), qPrintable(p.instalador->registro()));
        const QString python = VozNeural::carpeta() + "/.venv/bin/python";
        QVERIFY(p.herramientas.llamadas("uv").contains(QStringList{"pip", "install", "--python", python, "--index-url",
                                                                   "https://download.pytorch.org/whl/" + indice,
                                                                   "torch==2.8.0", "torchaudio==2.8.0"}));
        // The voice engine keeps those wheels.
        QVERIFY(p.herramientas.llamadas("uv").contains(
            QStringList{"pip", "install", "--python", python, "qwen-tts==0.1.1", "torch==2.8.0", "torchaudio==2.8.0",
                        "numpy", "soundfile", "huggingface_hub"}));
    }

    // What cannot work here is refused before any download, with the
    // figures compared as shown; where only the designer does not fit,
    // the default voice installs without it and the log says why.
    void segunLaMaquina_data()
    {
        QTest::addColumn<QString>("gpus");
        QTest::addColumn<int>("libresGB");
        QTest::addColumn<QString>("estado");
        QTest::addColumn<QString>("registro");
        QTest::newRow("poco disco") << "" << 11
                                    << "error(No hay espacio suficiente: la voz natural necesita unos 12 GB "
                                       "libres y quedan 11 GB.)"
                                    << "  ✗ No hay espacio suficiente";
        QTest::newRow("tarjeta de 2 GB: la CPU")
            << "NVIDIA GeForce GT 1030, 2048, 535.183.01, 6.1\n"
            << 1000 << "listo(Qwen3-TTS local)"
            << "La GPU NVIDIA GeForce GT 1030 no se usará: tiene 2 GB de memoria y la voz necesita 6 GB en ella";
    }
    void segunLaMaquina()
    {
        QFETCH(QString, gpus);
        QFETCH(int, libresGB);
        QFETCH(QString, estado);
        QFETCH(QString, registro);
        InstaladorPrueba p;
        servirDescargas(p.herramientas);
        p.herramientas.marcar("libres-gb", QByteArray::number(libresGB));
        if (!gpus.isEmpty()) {
            p.herramientas.poner("nvidia-smi");
            p.herramientas.marcar("gpus", gpus.toUtf8());
        }
        const auto f = p.instalador->instalarVozNeural();
        ESPERAR(f);
        QCOMPARE(describir(p.instalador->estadoVoz()), estado);
        QVERIFY2(p.instalador->registro().contains(registro), qPrintable(p.instalador->registro()));
        QVERIFY(p.instalador->planVoz().has_value());
        if (estado.startsWith("error"))
            QVERIFY(p.herramientas.llamadas("uv").isEmpty());
    }

    // Where the first sound of a typical first sentence comes after more
    // than 3 s the voice installs but stays off, and the card says how
    // long it took and why.
    void lentaQuedaApagada()
    {
        InstaladorPrueba p;
        servirDescargas(p.herramientas);
        qputenv("SUSTITUTO_DEMORA_MS", "3200");
        const auto f = p.instalador->instalarVozNeural();
        ESPERAR(f);
        qunsetenv("SUSTITUTO_DEMORA_MS");
        QVERIFY(VozNeural::instalada());
        QCOMPARE(p.ajustes.booleanoOpcional("vozNeural"), std::optional<bool>(false));
        QVERIFY(p.ajustes.valor(TextosVoz::claveMedida).toInt() > 3000);
        QCOMPARE(describir(p.instalador->estadoVoz()), QString("listo(Voz básica (espeak-ng))"));
        const TextosVoz::Vista v = p.instalador->vistaVoz();
        QVERIFY2(v.tarjeta.startsWith("La voz natural quedó instalada pero apagada: en este computador tardó 3,"),
                 qPrintable(v.tarjeta));
        QVERIFY(v.estado.startsWith("Apagada: tarda 3,"));
        QVERIFY(!p.voz->estado().listaParaHablar());
    }

    // sherpa-onnx that does not install leaves the voice installed, its
    // prints on MFCC, and says so.
    void sinSherpa()
    {
        InstaladorPrueba p;
        servirDescargas(p.herramientas);
        p.herramientas.marcar("sherpa-falla");
        const auto f = p.instalador->instalarVozNeural();
        ESPERAR(f);
        QCOMPARE(describir(p.instalador->estadoVoz()), QString("listo(Qwen3-TTS local)"));
        const QString registro = p.instalador->registro();
        QVERIFY2(registro.contains("Aviso: sherpa-onnx no se pudo instalar; las huellas de voz usarán MFCC."),
                 qPrintable(registro));
        QVERIFY(registro.contains("Aviso: el modelo de huellas de voz no cargó; las huellas de voz usan MFCC."));
        QVERIFY(registro.endsWith("Voz neural instalada.\n"));
    }

    // Too little disk for the models' own sizes: nothing is installed and
    // the state says how much is needed.
    void sinEspacio()
    {
        InstaladorPrueba p;
        servirDescargas(p.herramientas, 2500000000, qint64(1) << 50);
        const auto f = p.instalador->instalarVozNeural();
        ESPERAR(f);
        const QString texto = *p.instalador->estadoVoz().texto;
        QVERIFY2(
            texto.startsWith("No hay espacio suficiente: la voz natural necesita unos 1125907 GB libres y quedan "),
            qPrintable(texto));
        QVERIFY(texto.endsWith(" GB."));
        QVERIFY(p.herramientas.llamadas("uv").isEmpty());
        QVERIFY(!VozNeural::instalada());
    }

    // Cancelling in the middle stops the script with everything it
    // started: no child is left, no part-download stays, and the voice is
    // missing again, ready for another try.
    void cancelar()
    {
        InstaladorPrueba p;
        servirDescargas(p.herramientas);
        p.herramientas.marcar("colgar-curl", ".onnx");
        const auto f = p.instalador->instalarVozNeural();
        QTRY_VERIFY_WITH_TIMEOUT(p.herramientas.llamadas("curl").size() == 4, 30000);
        QList<qint64> pids;
        QFile llamadas(p.herramientas.falso("llamadas.jsonl"));
        QVERIFY(llamadas.open(QIODevice::ReadOnly));
        for (const QByteArray& l : llamadas.readAll().split('\n'))
            if (!l.isEmpty())
                pids << QJsonDocument::fromJson(l).object().value("pid").toInteger();
        QVERIFY(procesoVivo(pids.last()));

        p.instalador->cancelarVozNeural();
        ESPERAR(f);
        for (qint64 pid : pids)
            QTRY_VERIFY2(!procesoVivo(pid), qPrintable(QString::number(pid)));
        QCOMPARE(describir(p.instalador->estadoVoz()), QString("falta(Voz básica (espeak-ng))"));
        QVERIFY(!p.instalador->instalandoVoz());
        QVERIFY(!VozNeural::instalada());
        QVERIFY(!QFileInfo::exists(VozNeural::carpeta() + "/modelos/huella_voz.onnx.parte"));
        QVERIFY(p.instalador->registro().endsWith("  ✗ Instalación de la voz natural cancelada.\n"));

        p.herramientas.marcar("colgar-curl", "nada");
        const auto otra = p.instalador->instalarVozNeural();
        ESPERAR(otra);
        QCOMPARE(describir(p.instalador->estadoVoz()), QString("listo(Qwen3-TTS local)"));
    }
};

QTEST_GUILESS_MAIN(TestInstaladorVoz)
#include "TestInstaladorVoz.moc"
