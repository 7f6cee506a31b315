#include "InstaladorPrueba.h"
#include "comun/ModelosVozPrueba.h"
#include "comun/ProcesoVivo.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSysInfo>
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

// nvidia-smi's rows for this computer; none: no nvidia-smi.
void ponerGpus(const HerramientasFalsas& h, const QString& gpus)
{
    if (gpus.isEmpty())
        return;
    h.poner("nvidia-smi");
    h.marcar("gpus", gpus.toUtf8());
}

// The environment an earlier install left, over Debian's python3.
void entornoPrevio(InstaladorPrueba& p)
{
    const QString venv = VozNeural::carpeta() + "/.venv";
    p.escribir(venv + "/pyvenv.cfg", "home = /usr/bin\ninclude-system-site-packages = true\n");
    QDir().mkpath(venv + "/bin");
    QFile::link("/usr/bin/python3", venv + "/bin/python");
}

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
            entornoPrevio(p);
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
        QTest::newRow("controlador 580, Pascal")
            << "NVIDIA GeForce GTX 1080, 8192, 580.65.06, 6.1\n"
            << "cu126"
            << "Instalando PyTorch 2.8.0 para la GPU NVIDIA (cu126) y el motor de voz";
    }
    void pytorchSegunGpu()
    {
        QFETCH(QString, gpus);
        QFETCH(QString, indice);
        QFETCH(QString, linea);
        InstaladorPrueba p;
        servirDescargas(p.herramientas);
        ponerGpus(p.herramientas, gpus);
        const auto f = p.instalador->instalarVozNeural();
        ESPERAR(f);
        QCOMPARE(describir(p.instalador->estadoVoz()), QString("listo(Qwen3-TTS local)"));
        QVERIFY2(p.instalador->registro().contains(linea), qPrintable(p.instalador->registro()));
        // PyTorch from the index for this computer, in the one resolve.
        const QString python = VozNeural::carpeta() + "/.venv/bin/python";
        QStringList motor{"pip",
                          "install",
                          "--python",
                          python,
                          "--extra-index-url",
                          "https://download.pytorch.org/whl/" + indice,
                          "--constraint",
                          VozNeural::carpeta() + "/restricciones.txt",
                          "torch==2.8.0",
                          "torchaudio==2.8.0",
                          "qwen-tts==0.1.1",
                          "transformers==4.57.3",
                          "huggingface_hub==0.36.0",
                          "accelerate==1.12.0",
                          "numpy",
                          "soundfile"};
        if (indice != "cpu")
            motor << "faster-qwen3-tts==0.3.2";
        QVERIFY(p.herramientas.llamadas("uv").contains(motor));
    }

    // On every card the engine installs as one environment: one resolve
    // over what the packages declare (the uv stand-in refuses a conflict,
    // and the old pair of qwen-tts 0.1.1 and faster-qwen3-tts 0.5.4 is
    // one), with PyTorch's wheel for this computer held by a constraint
    // through the later installs. An environment an earlier install left
    // with qwen-tts-hf is mended.
    void unEntornoPorTarjeta_data()
    {
        QTest::addColumn<QString>("gpus");
        QTest::addColumn<QString>("torch"); // the wheel installed
        QTest::addColumn<bool>("previa");   // over an earlier install with qwen-tts-hf
        const QString cpu = QSysInfo::currentCpuArchitecture() == "arm64" ? "2.8.0" : "2.8.0+cpu";
        QTest::newRow("sin GPU") << "" << cpu << false;
        QTest::newRow("GTX 1050 Ti 4 GB") << "NVIDIA GeForce GTX 1050 Ti, 4096, 535.183.01, 6.1\n" << cpu << false;
        QTest::newRow("GTX 1650 4 GB") << "NVIDIA GeForce GTX 1650, 4096, 550.54.14, 7.5\n" << cpu << false;
        QTest::newRow("GTX 1060 6 GB") << "NVIDIA GeForce GTX 1060 6GB, 6144, 535.183.01, 6.1\n"
                                       << "2.8.0+cu126" << false;
        QTest::newRow("RTX 2060 6 GB") << "NVIDIA GeForce RTX 2060, 6144, 535.183.01, 7.5\n"
                                       << "2.8.0+cu129" << false;
        QTest::newRow("RTX 3060 12 GB") << "NVIDIA GeForce RTX 3060, 12288, 535.183.01, 8.6\n"
                                        << "2.8.0+cu129" << false;
        QTest::newRow("RTX 4090 24 GB") << "NVIDIA GeForce RTX 4090, 24564, 570.86.15, 8.9\n"
                                        << "2.8.0+cu129" << false;
        QTest::newRow("RTX 5090 32 GB") << "NVIDIA GeForce RTX 5090, 32607, 575.57.08, 12.0\n"
                                        << "2.8.0+cu129" << false;
        QTest::newRow("RTX 4090 sobre qwen-tts-hf") << "NVIDIA GeForce RTX 4090, 24564, 570.86.15, 8.9\n"
                                                    << "2.8.0+cu129" << true;
    }
    void unEntornoPorTarjeta()
    {
        QFETCH(QString, gpus);
        QFETCH(QString, torch);
        QFETCH(bool, previa);
        InstaladorPrueba p;
        servirDescargas(p.herramientas);
        ponerGpus(p.herramientas, gpus);
        const QString venv = VozNeural::carpeta() + "/.venv";
        if (previa) {
            // qwen-tts-hf's qwen_tts took the place of qwen-tts's files.
            entornoPrevio(p);
            const auto de = [](const char* v) { return QJsonObject{{"version", v}, {"requiere", QJsonArray{}}}; };
            p.escribir(venv + "/instalados.json", QJsonDocument(QJsonObject{{"qwen-tts", de("0.1.1")},
                                                                            {"qwen-tts-hf", de("0.1.1.post1")},
                                                                            {"transformers", de("5.17.0")},
                                                                            {"huggingface-hub", de("1.7.1")},
                                                                            {"faster-qwen3-tts", de("0.5.4")}})
                                                      .toJson());
        }
        const auto f = p.instalador->instalarVozNeural();
        ESPERAR(f);
        QCOMPARE(describir(p.instalador->estadoVoz()), QString("listo(Qwen3-TTS local)"));
        const auto instalados = [&] { return QJsonDocument::fromJson(p.leer(venv + "/instalados.json")).object(); };
        const auto version = [&](const char* paquete) {
            return instalados().value(paquete).toObject().value("version").toString();
        };
        QCOMPARE(version("torch"), torch);
        QCOMPARE(version("torchaudio"), torch);
        QCOMPARE(version("qwen-tts"), QString("0.1.1"));
        QCOMPARE(version("transformers"), QString("4.57.3"));
        QCOMPARE(version("huggingface-hub"), QString("0.36.0"));
        QCOMPARE(version("faster-qwen3-tts"), torch.contains("cu") ? QString("0.3.2") : QString());
        QVERIFY(!instalados().contains("qwen-tts-hf"));
        // Every later install keeps the wheel: they all carry the constraint.
        QList<QStringList> instalaciones;
        for (const QStringList& l : p.herramientas.llamadas("uv"))
            if (l.mid(0, 2) == QStringList{"pip", "install"})
                instalaciones << l;
        QCOMPARE(instalaciones.size(), 2);
        for (const QStringList& l : instalaciones)
            QVERIFY(l.contains("--constraint"));
        QCOMPARE(p.leer(VozNeural::carpeta() + "/restricciones.txt"),
                 ("torch==" + torch + "\ntorchaudio==" + torch + "\n").toUtf8());
        QCOMPARE(instalaciones[0].contains("--reinstall-package"), previa);
        if (previa || !torch.contains("cu"))
            return;
        // What the install did before, asked of the same environment.
        QProcess viejo;
        viejo.start(p.herramientas.bin() + "/uv", {"pip", "install", "--python", venv + "/bin/python",
                                                   "faster-qwen3-tts==0.5.4", "torch==2.8.0", "torchaudio==2.8.0"});
        QVERIFY(viejo.waitForFinished(20000));
        QCOMPARE(viejo.exitCode(), 1);
        QCOMPARE(version("faster-qwen3-tts"), QString("0.3.2"));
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
        ponerGpus(p.herramientas, gpus);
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

    // On a GPU the figure judged is that of an answer: the CUDA graphs'
    // capture, however slow, is done before it. Where the capture fails,
    // qwen-tts speaks on the same card, is judged instead, and the log
    // says why once.
    void comprobacionEnGpu_data()
    {
        QTest::addColumn<QByteArray>("variable");
        QTest::addColumn<QByteArray>("valor");
        QTest::addColumn<QString>("aviso"); // empty: none
        QTest::newRow("captura de 3,5 s") << QByteArray("SUSTITUTO_CAPTURA_MS") << QByteArray("3500") << QString();
        QTest::newRow("captura que falla")
            << QByteArray("SUSTITUTO_CAPTURA_FALLA") << QByteArray("1")
            << "Aviso: la GPU habla frase a frase: faster-qwen3-tts no pudo capturar sus grafos CUDA (RuntimeError).";
    }
    void comprobacionEnGpu()
    {
        QFETCH(QByteArray, variable);
        QFETCH(QByteArray, valor);
        QFETCH(QString, aviso);
        InstaladorPrueba p;
        servirDescargas(p.herramientas);
        p.herramientas.poner("nvidia-smi");
        qputenv("SUSTITUTO_CUDA", "1");
        qputenv(variable.constData(), valor);
        const auto f = p.instalador->instalarVozNeural();
        ESPERAR(f);
        qunsetenv("SUSTITUTO_CUDA");
        qunsetenv(variable.constData());
        QCOMPARE(describir(p.instalador->estadoVoz()), QString("listo(Qwen3-TTS local)"));
        QCOMPARE(p.ajustes.booleanoOpcional("vozNeural"), std::optional<bool>(true));
        bool medida = false;
        const int ms = p.ajustes.valor(TextosVoz::claveMedida).toInt(&medida);
        QVERIFY2(medida && ms < 3000, qPrintable(QString::number(ms)));
        const QString registro = p.instalador->registro();
        QCOMPARE(registro.count("frase a frase"), aviso.isEmpty() ? 0 : 1);
        if (!aviso.isEmpty())
            QVERIFY2(registro.contains(aviso), qPrintable(registro));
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
        QVERIFY(registro.contains(
            "Aviso: el modelo de huellas de voz no cargó (ModuleNotFoundError); las huellas de voz usan MFCC."));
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
