// The service's neural path, run for real over the stand-ins of qwen-tts,
// PyTorch, huggingface_hub and sherpa-onnx (tools/sustitutos_voz): loading
// from the models' downloads offline, the engine in the handshake, cloning,
// streaming sentence by sentence, bounded generation, design and voice
// prints.
#include "HablaVoz.h"
#include "ServicioVozPrueba.h"
#include "comun/ModelosVozPrueba.h"

#include "audio/ClienteVoz.h"
#include "core/Registro.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QTest>
#include <QtEndian>

#include <cmath>
#include <memory>

namespace {

// A 16-bit mono WAV of a pure tone, as a reference voice.
void escribirTono(const QString& ruta, double hz, int tasa = 22050, double segundos = 2)
{
    const int n = int(tasa * segundos);
    QByteArray datos(n * 2, Qt::Uninitialized);
    for (int i = 0; i < n; ++i)
        qToLittleEndian(qint16(std::lround(12000 * std::sin(2 * M_PI * hz * i / tasa))), datos.data() + 2 * i);
    QByteArray wav("RIFF");
    const auto u32 = [&](quint32 v) {
        char b[4];
        qToLittleEndian(v, b);
        wav.append(b, 4);
    };
    const auto u16 = [&](quint16 v) {
        char b[2];
        qToLittleEndian(v, b);
        wav.append(b, 2);
    };
    u32(quint32(36 + datos.size()));
    wav += "WAVEfmt ";
    u32(16);
    u16(1);
    u16(1);
    u32(quint32(tasa));
    u32(quint32(tasa * 2));
    u16(2);
    u16(16);
    wav += "data";
    u32(quint32(datos.size()));
    wav += datos;
    QFile f(ruta);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(wav);
}

// The tone's frequency from its rising zero crossings.
double frecuencia(const QVector<float>& x)
{
    int cruces = 0;
    for (qsizetype i = 1; i < x.size(); ++i)
        cruces += x[i - 1] < 0 && x[i] >= 0;
    return cruces * 24000.0 / double(x.size());
}

// The stand-in's designed voice: a tone set by the instruction's text.
double tonoDisenado(const QString& instruccion)
{
    quint64 suma = 0;
    for (char32_t c : instruccion.toUcs4())
        suma += c;
    return 150 + double(suma % 300);
}

// The stand-in speaks 60 ms per character of each sentence.
qsizetype muestrasDe(const QStringList& frases)
{
    qsizetype n = 0;
    for (const QString& f : frases)
        n += qsizetype(24000 * 0.06 * double(f.toUcs4().size()));
    return n;
}

}

class TestVozNatural : public QObject {
    Q_OBJECT

    std::unique_ptr<ServicioVozPrueba> s;
    std::unique_ptr<VozNeural> voz;

    void arrancada()
    {
        voz->arrancar();
        QTRY_VERIFY_WITH_TIMEOUT(voz->estado().listaParaHablar(), 15000);
    }

    // A POST straight to the service, for what the client does not return.
    QJsonObject pedir(const QString& ruta, const QJsonObject& cuerpo)
    {
        ClienteVoz cliente(voz->token());
        const auto r = esperar(cliente.enviar(*voz->estado().puerto, ruta, cuerpo, std::chrono::seconds(20)));
        return QJsonDocument::fromJson(r.cuerpo).object();
    }

private slots:
    void init()
    {
        s = std::make_unique<ServicioVozPrueba>(true);
        voz = std::make_unique<VozNeural>(s->ajustes, s->reloj);
        escribirTono(s->voz("referencia.wav"), 220);
        QFile t(s->voz("referencia.txt"));
        t.open(QIODevice::WriteOnly);
        t.write("Hola, soy la zuvi.");
    }

    void cleanup()
    {
        voz.reset();
        s.reset();
        qunsetenv("SUSTITUTO_CUDA");
        qunsetenv("SUSTITUTO_DEMORA_MS");
        qunsetenv("SUSTITUTO_DESBOCADO");
        qunsetenv("SUSTITUTO_SIN_TROZOS");
        qunsetenv("SUSTITUTO_PASO_MS");
        qunsetenv("SUSTITUTO_PUERTA");
        qunsetenv("SUSTITUTO_CC");
        qunsetenv("SUSTITUTO_CAPTURA_FALLA");
        qunsetenv("SUSTITUTO_TROZOS_SIN_MEMORIA");
    }

    QList<QJsonObject> anotado(const QString& archivo) const { return s->notas(archivo); }
    // Chunks the streaming model made.
    int trozos() const { return int(anotado("trozos.jsonl").size()); }
    // One line per generation the stand-in model ran.
    int generaciones() const { return int(anotado("generaciones.jsonl").size()); }

    // The handshake names the engine that loaded, and why the natural one
    // did not; the base model is loaded offline from its download's folder
    // (the stand-in refuses a Hub name offline), on the GPU only where
    // there is one.
    void motor_data()
    {
        QTest::addColumn<QString>("caso");
        QTest::addColumn<int>("motor");
        QTest::addColumn<QString>("dispositivo"); // empty: no model loaded
        QTest::addColumn<QString>("fallo");
        QTest::newRow("natural en CPU") << "" << int(MotorVoz::neural) << "cpu/float32"
                                        << "";
        // With a GPU, through faster-qwen3-tts; without it, qwen-tts alone.
        QTest::newRow("natural en GPU") << "cuda" << int(MotorVoz::neural) << "cuda/bfloat16"
                                        << "";
        QTest::newRow("GPU anterior a Ampere, en float32") << "cuda-turing" << int(MotorVoz::neural) << "cuda/float32"
                                                           << "";
        QTest::newRow("GPU sin faster-qwen3-tts") << "cuda-sin-trozos" << int(MotorVoz::neural) << "cuda:0/bfloat16"
                                                  << "";
        QTest::newRow("sin la descarga del modelo")
            << "sin-descarga" << int(MotorVoz::basica) << ""
            << "falta el modelo Qwen/Qwen3-TTS-12Hz-0.6B-Base en este computador";
        QTest::newRow("sin pesos del modelo") << "sin-pesos" << int(MotorVoz::basica) << ""
                                              << "el modelo falló al cargar (OSError)";
        QTest::newRow("sin qwen-tts") << "sin-paquetes" << int(MotorVoz::basica) << ""
                                      << "faltan sus paquetes de Python (torch)";
    }
    void motor()
    {
        QFETCH(QString, caso);
        QFETCH(int, motor);
        QFETCH(QString, dispositivo);
        QFETCH(QString, fallo);
        if (caso.startsWith("cuda"))
            qputenv("SUSTITUTO_CUDA", "1");
        if (caso == "cuda-sin-trozos")
            qputenv("SUSTITUTO_SIN_TROZOS", "1");
        if (caso == "cuda-turing")
            qputenv("SUSTITUTO_CC", "7.5");
        if (caso == "sin-descarga")
            QDir(ModelosVozPrueba::cache() + "/models--Qwen--Qwen3-TTS-12Hz-0.6B-Base").removeRecursively();
        if (caso == "sin-pesos")
            QFile::remove(s->base + "/model.safetensors");
        if (caso == "sin-paquetes")
            QFile::remove(s->voz("natural"));
        arrancada();
        QCOMPARE(int(voz->estado().motor), motor);
        QCOMPARE(voz->estado().fallo.value_or(QString()), fallo);
        const auto notas = s->notas();
        if (dispositivo.isEmpty()) {
            QVERIFY(notas.isEmpty());
            return;
        }
        QCOMPARE(notas.size(), 1);
        QCOMPARE(notas[0]["cargado"].toString(), s->base);
        QCOMPARE(notas[0]["device_map"].toString() + '/' + notas[0]["dtype"].toString(), dispositivo);
    }

    // The stand-ins refuse what the real packages refuse, so a service
    // that made such a call would fail here as it would for a user.
    void sustitutosEstrictos_data()
    {
        QTest::addColumn<QString>("programa");
        QTest::addColumn<QString>("error");
        QTest::newRow("nombre del Hub sin conexión")
            << "from qwen_tts import Qwen3TTSModel as M; M.from_pretrained('Qwen/Qwen3-TTS-12Hz-0.6B-Base')"
            << "OfflineModeIsEnabled";
        QTest::newRow("argumento desconocido al cargar")
            << "from qwen_tts import Qwen3TTSModel as M; M.from_pretrained(sys.argv[1], device='cpu')"
            << "TypeError";
        QTest::newRow("argumento desconocido al generar")
            << "from qwen_tts import Qwen3TTSModel as M; m = M.from_pretrained(sys.argv[1]); "
               "p = m.create_voice_clone_prompt(ref_audio=(numpy.zeros(100, 'float32'), 24000), "
               "x_vector_only_mode=True); m.generate_voice_clone(text='Hola', voice_clone_prompt=p, max_tokens=9)"
            << "TypeError";
        QTest::newRow("sin la descarga")
            << "import huggingface_hub as h; h.snapshot_download('Qwen/Otro', local_files_only=True)"
            << "LocalEntryNotFoundError";
    }
    void sustitutosEstrictos()
    {
        QFETCH(QString, programa);
        QProcess p;
        QProcessEnvironment entorno = QProcessEnvironment::systemEnvironment();
        entorno.insert("PYTHONPATH", ZUVI_SUSTITUTOS_VOZ);
        entorno.insert("HF_HUB_OFFLINE", "1");
        entorno.insert("ZUVIIA_VOZ_DIR", VozNeural::carpeta());
        p.setProcessEnvironment(entorno);
        p.start("/usr/bin/python3", {"-c", "import sys, numpy\n" + programa, s->base});
        QVERIFY(p.waitForFinished(20000));
        const QString error = QString::fromUtf8(p.readAllStandardError());
        QCOMPARE(p.exitCode(), 1);
        QTEST(error.trimmed().section('\n', -1).section(':', 0, 0).section('.', -1), "error");
    }

    // The reference voice is cloned, and each sentence streams as soon as
    // it is made: the length is that of the sentences, not of the text.
    void hablaConLaVozClonada()
    {
        arrancada();
        const auto h = hablar(*voz, "Hola. ¿Qué tal estás hoy?");
        QVERIFY(h->completo);
        QCOMPARE(h->muestras.size(), muestrasDe({"Hola.", "¿Qué tal estás hoy?"}));
        for (int i = 0; i + 1 < h->frames.size(); ++i)
            QCOMPARE(h->frames[i], qint64(2400));
        QVERIFY2(std::abs(frecuencia(h->muestras) - 220) < 5, qPrintable(QString::number(frecuencia(h->muestras))));
        // The reference's last sound does not open each sentence: the
        // prompt, encoded once, ends in half a second of silence.
        const auto prompts = anotado("prompts.jsonl");
        QCOMPARE(prompts.size(), 1);
        QVERIFY(prompts[0]["icl"].toBool());
        QVERIFY2(prompts[0]["silencio_final"].toDouble() >= 0.5,
                 qPrintable(QString::number(prompts[0]["silencio_final"].toDouble())));
    }

    // A runaway generation stops at the sentence's token limit, a few
    // seconds, not at the model's own (minutes of audio), sentence by
    // sentence or chunk by chunk; a long sentence is cut at its commas.
    void generacionAcotada_data()
    {
        QTest::addColumn<bool>("gpu");
        QTest::newRow("CPU") << false;
        QTest::newRow("GPU, por trozos") << true;
    }
    void generacionAcotada()
    {
        QFETCH(bool, gpu);
        qputenv("SUSTITUTO_DESBOCADO", "1");
        if (gpu)
            qputenv("SUSTITUTO_CUDA", "1");
        arrancada();
        const auto h = hablar(*voz, "Hola.");
        QVERIFY(h->completo);
        QVERIFY2(h->muestras.size() < 24000 * 5, qPrintable(QString::number(h->muestras.size())));
        const QString larga = QString("Uno, dos, tres, cuatro, cinco, seis, siete, ocho, nueve, diez").repeated(4);
        QVERIFY(hablar(*voz, larga)->completo);
        QVERIFY(generaciones() >= 3);
        // Each generation was given its cap, well below the model's own.
        for (const QJsonObject& g : anotado("generaciones.jsonl"))
            QVERIFY2(g["max_new_tokens"].toInt() > 0 && g["max_new_tokens"].toInt() < 300,
                     qPrintable(QString::number(g["max_new_tokens"].toInt())));
        QCOMPARE(trozos() > 0, gpu);
    }

    // Streaming that fails when it loads, when it captures its CUDA graphs
    // or in a generation (a long reference overflows its 2048-token cache)
    // leaves the answer to qwen-tts on the same GPU: the voice speaks
    // whole, in the cloned voice, and the log says why once.
    void respaldo_data()
    {
        QTest::addColumn<QString>("variable");
        QTest::addColumn<double>("segundosReferencia");
        QTest::addColumn<QString>("aviso");
        QTest::newRow("al cargar") << "SUSTITUTO_TROZOS_SIN_MEMORIA" << 2.0
                                   << "Voz natural: la GPU habla frase a frase: faster-qwen3-tts falló al cargar "
                                      "(OutOfMemoryError).";
        QTest::newRow("al capturar") << "SUSTITUTO_CAPTURA_FALLA" << 2.0
                                     << "Voz natural: la GPU habla frase a frase: faster-qwen3-tts no pudo capturar "
                                        "sus grafos CUDA (RuntimeError).";
        QTest::newRow("al generar") << "" << 170.0
                                    << "Voz natural: faster-qwen3-tts falló al generar (RuntimeError); esa respuesta "
                                       "siguió frase a frase.";
    }
    void respaldo()
    {
        QFETCH(QString, variable);
        QFETCH(double, segundosReferencia);
        QFETCH(QString, aviso);
        qputenv("SUSTITUTO_CUDA", "1");
        if (!variable.isEmpty())
            qputenv(variable.toLatin1(), "1");
        escribirTono(s->voz("referencia.wav"), 220, 22050, segundosReferencia);
        Registro::vaciar();
        const qint64 inicio = QFileInfo(Registro::archivo()).size();
        arrancada();
        QCOMPARE(voz->estado().motor, MotorVoz::neural);
        // Whole sentences: not the streaming model's whole codec steps.
        const QList<std::pair<QString, QStringList>> respuestas = {
            {"Hola. ¿Qué tal estás hoy?", {"Hola.", "¿Qué tal estás hoy?"}},
            {"Otra respuesta.", {"Otra respuesta."}}};
        for (const auto& [texto, frases] : respuestas) {
            const auto h = hablar(*voz, texto);
            QVERIFY(h->completo);
            QCOMPARE(h->muestras.size(), muestrasDe(frases));
            QVERIFY(std::abs(frecuencia(h->muestras) - 220) < 5);
        }
        Registro::vaciar();
        QFile f(Registro::archivo());
        QVERIFY(f.open(QIODevice::ReadOnly));
        f.seek(inicio);
        const QString registro = QString::fromUtf8(f.readAll());
        QCOMPARE(registro.count(aviso), 1);
        QCOMPARE(registro.count("faster-qwen3-tts"), 1);
    }

    // On an NVIDIA GPU each sentence streams in chunks of eight codec
    // steps as they are made; a client that goes away stops the generation
    // at the next chunk, and the model is free again for the next answer.
    void trozosEnGpu()
    {
        qputenv("SUSTITUTO_CUDA", "1");
        // The chunks after the first wait until the client heard it.
        const QString puerta = s->voz("puerta");
        qputenv("SUSTITUTO_PUERTA", puerta.toUtf8());
        arrancada();
        // Ready once warm: the graphs are captured and the voice encoded
        // before the first answer, not in it.
        QCOMPARE(anotado("capturas.jsonl").size(), 1);
        QCOMPARE(anotado("prompts.jsonl").size(), 1);
        // 30 characters: 22 codec steps, three chunks.
        std::atomic<int> hechosAlEmpezar{-1};
        std::atomic<int> fin{0};
        QVector<float> muestras;
        const auto tarea = voz->sintetizar(
            "Una frase para oír los trozos.",
            [&](const QAudioBuffer& b) {
                if (hechosAlEmpezar.load() < 0) {
                    hechosAlEmpezar = trozos();
                    QFile(puerta).open(QIODevice::WriteOnly);
                }
                for (qsizetype i = 0; i < b.frameCount(); ++i)
                    muestras << b.constData<float>()[i];
            },
            [&](bool completo, bool) { fin = completo ? 1 : 2; });
        QVERIFY(tarea);
        QTRY_VERIFY_WITH_TIMEOUT(fin.load() != 0, 30000);
        QCOMPARE(fin.load(), 1);
        QCOMPARE(trozos(), 3);
        QCOMPARE(hechosAlEmpezar.load(), 1);
        QCOMPARE(muestras.size(), qsizetype(22 * 1920));
        QVERIFY2(std::abs(frecuencia(muestras) - 220) < 5, qPrintable(QString::number(frecuencia(muestras))));

        // About fifteen chunks if nobody stopped it; the gate holds the
        // second until the client has gone.
        QFile::remove(puerta);
        QVERIFY(!hablar(*voz, QString("Esto no termina nunca ").repeated(7) + '.', 1)->completo);
        QFile(puerta).open(QIODevice::WriteOnly);
        QVERIFY(hablar(*voz, "Fin.")->completo);
        const int despues = trozos() - 3 - 1;
        QVERIFY2(despues >= 1 && despues <= 2, qPrintable(QString::number(despues)));
    }

    // A client that goes away stops the generation at the next sentence.
    void desconexionDetiene()
    {
        qputenv("SUSTITUTO_DEMORA_MS", "800");
        arrancada();
        const QString texto = QString("Una frase más. ").repeated(8);
        QVERIFY(!hablar(*voz, texto, 1)->completo);
        // The model is taken in turn: this one ends after the other stopped.
        QVERIFY(hablar(*voz, "Fin.")->completo);
        QVERIFY2(generaciones() <= 3, qPrintable(QString::number(generaciones())));
    }

    // A design loads the design model from its download, speaks with the
    // new voice at once, survives a restart and goes when the default voice
    // is put back.
    void disenarCambiaLaVoz()
    {
        arrancada();
        const QString descripcion = "Voz masculina grave y serena, español latinoamericano neutro, tono cercano.";
        QCOMPARE(errorDe(voz->disenar(descripcion)).first, 0);
        const auto notas = s->notas();
        QCOMPARE(notas[1]["cargado"].toString(), s->diseno);
        // On a CPU the base model made room for the designer and came back.
        QCOMPARE(notas.last()["cargado"].toString(), s->base);
        const QString instruccion = notas[2]["instruct"].toString();
        QVERIFY2(instruccion.startsWith(descripcion) && instruccion.contains("Latin American Spanish accent")
                     && instruccion.contains("male voice"),
                 qPrintable(instruccion));
        QCOMPARE(notas[2]["language"].toString(), QString("Spanish"));
        const double disenado = tonoDisenado(instruccion);
        QVERIFY(std::abs(frecuencia(hablar(*voz, "Así sueno ahora.")->muestras) - disenado) < 5);

        voz->reiniciar();
        QTRY_VERIFY_WITH_TIMEOUT(voz->estado().listaParaHablar(), 15000);
        QVERIFY(std::abs(frecuencia(hablar(*voz, "Sigo igual.")->muestras) - disenado) < 5);
        VozNeural::prepararReferencia(true);
        const auto original = hablar(*voz, "Vuelvo a la voz de siempre.")->muestras;
        QVERIFY(std::abs(frecuencia(original) - disenado) > 20);
    }

    // A designer that does not fit in memory is a sentence, not a killed
    // service: the base model comes back and speaks on.
    void disenoSinMemoria()
    {
        QFile pesos(s->diseno + "/model.safetensors");
        QVERIFY(pesos.resize(qint64(1) << 42)); // sparse: 4 TB on paper
        arrancada();
        const auto e = errorDe(voz->disenar("Voz de mujer joven"));
        QCOMPARE(e.first, 3);
        QVERIFY2(e.second.startsWith("No hay memoria suficiente para diseñar la voz: necesita unos ")
                     && e.second.endsWith(" GB. Cierra otros programas e inténtalo de nuevo."),
                 qPrintable(e.second));
        QVERIFY(hablar(*voz, "Sigo aquí.")->completo);
        QCOMPARE(s->notas().last()["cargado"].toString(), s->base);
    }

    // The description's words give region and gender together; with no
    // region word the voice is Latin American.
    void rasgos_data()
    {
        QTest::addColumn<QString>("descripcion");
        QTest::addColumn<QString>("region");
        QTest::addColumn<QString>("genero"); // empty: not said
        QTest::newRow("la descripción por defecto")
            << "Voz masculina grave y serena, español latinoamericano neutro, tono cercano."
            << "es-419"
            << "m";
        QTest::newRow("español a secas") << "Una voz en español, cálida"
                                         << "es-419"
                                         << "";
        QTest::newRow("latinoamericana") << "Voz latinoamericana y suave"
                                         << "es-419"
                                         << "";
        QTest::newRow("un mexicano") << "Un mexicano alegre"
                                     << "es-419"
                                     << "m";
        QTest::newRow("voz mexicana de mujer") << "Voz mexicana de mujer"
                                               << "es-419"
                                               << "f";
        QTest::newRow("rioplatense") << "Locutora rioplatense, señora mayor"
                                     << "es-419"
                                     << "f";
        QTest::newRow("de España") << "Hombre con acento de España"
                                   << "es"
                                   << "m";
        QTest::newRow("español de España") << "Español de España, femenina"
                                           << "es"
                                           << "f";
        QTest::newRow("castellano") << "Narrador castellano"
                                    << "es"
                                    << "";
    }
    void rasgos()
    {
        QFETCH(QString, descripcion);
        QFETCH(QString, region);
        QFETCH(QString, genero);
        arrancada();
        const QJsonObject r = pedir("/disenar", {{"descripcion", descripcion}}).value("rasgos").toObject();
        QCOMPARE(r.value("region").toString(), region);
        QCOMPARE(r.value("genero").toString(), genero);
    }

    // With the speaker model the prints come from it; a print the basic
    // engine made earlier is never compared with them.
    void huellas()
    {
        const QUuid a = QUuid::createUuid();
        const auto pedro = ServicioVozPrueba::decir16k("es-419", "Me llamo Pedro y hoy vengo a revisar las cuentas.");
        QFile::remove(s->voz("natural"));
        arrancada();
        QCOMPARE(voz->estado().motor, MotorVoz::basica);
        QVERIFY(esperar(voz->registrarHuella(a, pedro)));
        QVERIFY(esperar(voz->identificar(pedro, {a})));

        QFile(s->voz("natural")).open(QIODevice::WriteOnly);
        voz->reiniciar();
        QTRY_VERIFY_WITH_TIMEOUT(voz->estado().listaParaHablar(), 15000);
        QCOMPARE(voz->estado().motor, MotorVoz::neural);
        QVERIFY(!esperar(voz->identificar(pedro, {a})));
        QVERIFY(esperar(voz->registrarHuella(a, pedro)));
        const auto otra = ServicioVozPrueba::decir16k("es-419", "Mañana tenemos reunión con el equipo de diseño.");
        const auto r = esperar(voz->identificar(otra, {a}));
        QVERIFY(r);
        QCOMPARE(r->id, a);
        QVERIFY(r->puntaje >= 0.6 && r->puntaje <= 1.0);
    }

    // A first sample slower than half a second is announced once, and the
    // client keeps it for the views.
    void primeraMuestraLenta()
    {
        qputenv("SUSTITUTO_DEMORA_MS", "600");
        arrancada();
        QVERIFY(!voz->estado().lenta);
        QVERIFY(hablar(*voz, "Hola.")->completo);
        QTRY_VERIFY(voz->estado().lenta);
    }

    // The installer's check run: the natural voice loads from its download
    // and speaks, or the run fails with its reason for the log; then it
    // designs the default natural voice once and puts it in place, where
    // memory allows, with the base model freed on the GPU too. A designer
    // that cannot run leaves the default voice installed.
    void comprobar_data()
    {
        QTest::addColumn<QString>("caso");
        QTest::addColumn<int>("salida");
        QTest::addColumn<QString>("linea");
        QTest::newRow("carga y habla") << "" << 0 << "La voz natural habló: la primera muestra tardó ";
        QTest::newRow("diseñar no está disponible")
            << "sin-disenador" << 0
            << "Aviso: diseñar voces no está disponible en este computador; la voz natural usa la voz de "
               "referencia.";
        // The figure is that of an answer: the capture comes before it.
        QTest::newRow("captura lenta") << "captura-lenta" << 0 << "La voz natural habló: la primera muestra tardó ";
        QTest::newRow("captura que falla")
            << "captura-falla" << 0
            << "Aviso: la GPU habla frase a frase: faster-qwen3-tts no pudo capturar sus grafos CUDA "
               "(RuntimeError).\nLa voz natural habló: la primera muestra tardó ";
        QTest::newRow("GPU sin sitio para el diseñador")
            << "gpu-llena" << 0
            << "Aviso: no se diseñó la voz original (No hay memoria suficiente para diseñar la voz: necesita unos "
               "0,4 GB libres en la GPU y hay 0,1 GB.";
        QTest::newRow("sin la descarga")
            << "sin-descarga" << 1
            << "✗ La voz natural no se pudo cargar: falta el modelo Qwen/Qwen3-TTS-12Hz-0.6B-Base en este "
               "computador. Vuelve a instalarla.";
        QTest::newRow("sin pesos") << "sin-pesos" << 1
                                   << "✗ La voz natural no se pudo cargar: el modelo falló al cargar (OSError).";
        QTest::newRow("sin paquetes") << "sin-paquetes" << 1
                                      << "✗ La voz natural no se pudo cargar: faltan sus paquetes de Python (torch).";
    }
    void comprobar()
    {
        QFETCH(QString, caso);
        QFETCH(int, salida);
        QFETCH(QString, linea);
        if (caso == "sin-descarga")
            QDir(ModelosVozPrueba::cache() + "/models--Qwen--Qwen3-TTS-12Hz-0.6B-Base").removeRecursively();
        if (caso == "sin-pesos")
            QFile::remove(s->base + "/model.safetensors");
        if (caso == "sin-paquetes")
            QFile::remove(s->voz("natural"));
        QProcess p;
        QProcessEnvironment entorno = QProcessEnvironment::systemEnvironment();
        entorno.insert("ZUVIIA_VOZ_DIR", VozNeural::carpeta());
        entorno.insert("HF_HUB_OFFLINE", "1");
        if (caso == "sin-disenador")
            entorno.insert("ZUVIIA_DISENO", "0");
        if (caso == "gpu-llena") {
            entorno.insert("SUSTITUTO_CUDA", "1");
            entorno.insert("SUSTITUTO_GPU_LIBRE_MB", "100");
        }
        if (caso.startsWith("captura")) {
            entorno.insert("SUSTITUTO_CUDA", "1");
            entorno.insert(caso == "captura-lenta" ? "SUSTITUTO_CAPTURA_MS" : "SUSTITUTO_CAPTURA_FALLA",
                           caso == "captura-lenta" ? "5000" : "1");
            entorno.insert("ZUVIIA_DISENO", "0");
        }
        p.setProcessEnvironment(entorno);
        p.start(s->voz(".venv/bin/python"), {Carpetas::recursos() + "/Voz/servidor_voz.py", "--comprobar"});
        QVERIFY(p.waitForFinished(20000));
        const QString texto = QString::fromUtf8(p.readAllStandardOutput());
        QCOMPARE(p.exitCode(), salida);
        QVERIFY2(texto.contains(linea), qPrintable(texto));
        if (salida != 0)
            return;
        QVERIFY(texto.contains("Huellas de voz: listas."));
        if (caso.startsWith("captura")) {
            const auto medida = QRegularExpression("la primera muestra tardó (\\d+) ms").match(texto);
            QVERIFY(medida.hasMatch() && medida.captured(1).toInt() < 5000);
            // Measured on the second generation after the warm-up: a
            // first one, unmeasured, paid for what was still to prepare.
            const auto hechas = anotado("generaciones.jsonl");
            QVERIFY(hechas.size() >= 2);
            QCOMPARE(hechas[0]["texto"].toString(), QString("Hola."));
            QCOMPARE(anotado("capturas.jsonl").size(), 1);
            return;
        }
        if (!caso.isEmpty()) {
            QVERIFY(!QFileInfo::exists(s->voz("voz_original.wav")));
            // Freed for the designer and loaded again: the voice still speaks.
            if (caso == "gpu-llena")
                QCOMPARE(s->notas().size(), 2);
            return;
        }
        // The designed voice is the default and the reference, so the
        // natural voice never clones the basic voice's recording.
        const auto leer = [](const QString& ruta) {
            QFile f(ruta);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };
        const QByteArray original = leer(s->voz("voz_original.wav"));
        QVERIFY(!original.isEmpty());
        QCOMPARE(leer(s->voz("referencia.wav")), original);
        QCOMPARE(leer(s->voz("referencia.txt")), leer(s->voz("voz_original.txt")));
        QString instruccion;
        for (const QJsonObject& n : s->notas())
            instruccion += n.value("instruct").toString();
        QVERIFY2(instruccion.contains("Latin American Spanish accent"), qPrintable(instruccion));
        QVERIFY(texto.contains("Huellas de voz: listas."));
    }
};

QTEST_GUILESS_MAIN(TestVozNatural)
#include "TestVozNatural.moc"
