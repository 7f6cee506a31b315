#include "comun/HogarTemporal.h"
#include "plataforma/Apagado.h"
#include "plataforma/Vosk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QScopeGuard>
#include <QTest>

#include <clocale>

#include <mutex>
#include <thread>

Q_DECLARE_METATYPE(FaltaReconocimiento)

namespace {

// Sets an environment variable for one scope and puts the old value back.
struct VariableTemporal {
    VariableTemporal(const char* n, const QString& valor)
        : nombre(n), antes(qgetenv(n)), habia(qEnvironmentVariableIsSet(n))
    {
        qputenv(nombre, valor.toUtf8());
    }
    ~VariableTemporal()
    {
        if (habia)
            qputenv(nombre, antes);
        else
            qunsetenv(nombre);
    }
    const char* nombre;
    QByteArray antes;
    bool habia;
};

void escribir(const QString& ruta, const QByteArray& contenido)
{
    QDir().mkpath(QFileInfo(ruta).path());
    QFile f(ruta);
    f.open(QIODevice::WriteOnly);
    f.write(contenido);
}

// A model folder in a home of its own, which the slow stand-in of the
// library loads until soltar().
struct CargaLenta {
    HogarTemporal hogar;
    VariableTemporal biblioteca{"ZUVI_LIBVOSK", ZUVI_VOSK_LENTO};
    QString modelo = Vosk::carpetaModelos() + "/vosk-model-small-es-0.42";
    std::shared_ptr<MotorReconocimiento> motor;

    // A new engine, its load under way.
    bool empezar()
    {
        QDir().mkpath(modelo);
        motor = Vosk::motor();
        return motor->disponible() && QTest::qWaitFor([&] { return QFileInfo::exists(modelo + "/cargando"); });
    }
    void soltar() const { QFile(modelo + "/soltar").open(QIODevice::WriteOnly); }
    bool cargado() const { return QFileInfo::exists(modelo + "/cargado"); }
};

} // namespace

class TestVosk : public QObject {
    Q_OBJECT

private slots:
    // Only what the model can write, spelled as it spells it.
    void gramatica_data()
    {
        QTest::addColumn<QStringList>("frases");
        QTest::addColumn<QStringList>("vocabulario");
        QTest::addColumn<QString>("json");
        QTest::addColumn<QStringList>("faltan");
        const QStringList vocabulario = {"<eps>", "hola", "oye", "subí", "su", "vi", "modo", "proyectos", "Sube"};
        QTest::newRow("todas conocidas") << QStringList{"oye su vi", "modo proyectos"} << vocabulario
                                         << R"(["oye su vi","modo proyectos","[unk]"])" << QStringList{};
        QTest::newRow("tilde del modelo")
            << QStringList{"hola subi"} << vocabulario << R"(["hola subí","[unk]"])" << QStringList{};
        QTest::newRow("sin tilde ni con ella")
            << QStringList{"hola subi", "oye vi"} << QStringList{"hola", "oye", "subi", "subí", "vi"}
            << R"(["hola subi","hola subí","oye vi","[unk]"])" << QStringList{};
        // The model's own case: a capital is another word to it.
        QTest::newRow("mayúscula del modelo") << QStringList{"oye sube"} << vocabulario << "" << QStringList{"sube"};
        QTest::newRow("palabra que no conoce") << QStringList{"oye zubi", "hola su vi", "hola zubi ia"} << vocabulario
                                               << R"(["hola su vi","[unk]"])" << QStringList{"zubi", "ia"};
        QTest::newRow("repetidas una vez")
            << QStringList{"oye subi", "oye subí"} << vocabulario << R"(["oye subí","[unk]"])" << QStringList{};
        QTest::newRow("ninguna") << QStringList{"oye zubi"} << vocabulario << "" << QStringList{"zubi"};
        QTest::newRow("sin vocabulario") << QStringList{"oye subi"} << QStringList{} << ""
                                         << QStringList{"oye", "subi"};
    }

    void gramatica()
    {
        QFETCH(QStringList, frases);
        QFETCH(QStringList, vocabulario);
        const auto g = Vosk::gramatica(frases, [&](const QString& w) { return vocabulario.contains(w); });
        QTEST(g.json, "json");
        QTEST(g.faltan, "faltan");
    }

    // The model folder as the small Spanish model ships it (its words live
    // in graph/Gr.fst), and one with graph/words.txt: the wake grammar holds
    // the phrases whose words the model has, and the log says what is left
    // out; with none left, recognition listens openly and says so.
    void gramaticaDelModeloInstalado_data()
    {
        QTest::addColumn<bool>("conWordsTxt");
        QTest::addColumn<QStringList>("palabras");
        QTest::addColumn<QStringList>("gramatica");
        QTest::addColumn<QString>("nota");
        const QStringList espanol{"hola", "modo", "oye", "proyecto", "proyectos", "su", "sube", "subí", "vi"};
        const QStringList esperada{"oye subí", "oye su vi", "hola subí", "hola su vi", "modo proyectos", "[unk]"};
        const QString nota = "Reconocimiento: gramática de 5 frases; el modelo no tiene: zuvi, zubi";
        QTest::newRow("Gr.fst") << false << espanol << esperada << nota;
        QTest::newRow("words.txt") << true << espanol << esperada << nota;
        QTest::newRow("ninguna palabra")
            << false << QStringList{"casa", "perro"} << QStringList{}
            << "Reconocimiento: ninguna frase de activación cabe en el modelo; escucha "
               "abierta; el modelo no tiene: oye, zuvi, subi, su, vi, zubi, hola, modo, proyectos";
    }

    void gramaticaDelModeloInstalado()
    {
        QFETCH(bool, conWordsTxt);
        QFETCH(QStringList, palabras);
        QFETCH(QStringList, gramatica);
        QFETCH(QString, nota);
        HogarTemporal hogar;
        VariableTemporal biblioteca("ZUVI_LIBVOSK", ZUVI_VOSK_VOCABULARIO);
        const QString modelo = Vosk::carpetaModelos() + "/vosk-model-small-es-0.42";
        const QStringList archivos{"README",
                                   "am/final.mdl",
                                   "conf/mfcc.conf",
                                   "conf/model.conf",
                                   "graph/disambig_tid.int",
                                   "graph/phones/word_boundary.int",
                                   "ivector/final.dubm",
                                   "ivector/final.ie",
                                   "ivector/final.mat",
                                   "ivector/global_cmvn.stats",
                                   "ivector/online_cmvn.conf",
                                   "ivector/splice.conf"};
        for (const QString& a : archivos)
            escribir(modelo + "/" + a, "x");
        escribir(modelo + "/graph/HCLr.fst", "x");
        if (conWordsTxt) {
            QByteArray tabla = "<eps> 0\n";
            for (int i = 0; i < palabras.size(); ++i)
                tabla += palabras[i].toUtf8() + " " + QByteArray::number(i + 1) + "\n";
            escribir(modelo + "/graph/words.txt", tabla);
            escribir(modelo + "/graph/Gr.fst", "x");
        } else {
            escribir(modelo + "/graph/Gr.fst", palabras.join("\n").toUtf8());
        }

        QStringList notas;
        std::mutex mutex;
        Vosk::setAnotador([&](const QString& t) {
            std::lock_guard g(mutex);
            notas << t;
        });
        Reconocedor reconocedor(Vosk::motor());
        const QStringList frases{"oye zuvi",  "oye subi",   "oye su vi",     "oye zubi",
                                 "hola subi", "hola su vi", "modo proyectos"};
        // Two segments, as a listener opens them: one grammar, one note.
        for (int i = 0; i < 2; ++i) {
            QFile::remove(modelo + "/gramatica-recibida");
            auto tarea = reconocedor.iniciar(
                "es", [](const QString&, bool) {}, {}, frases);
            QVERIFY(tarea);
            BloqueAudio bloque;
            bloque.frecuencia = 16000;
            bloque.muestras.assign(1600, 0.1f);
            tarea->anadir(bloque);
            tarea->terminar();
            QTRY_VERIFY(QFileInfo::exists(modelo + "/gramatica-recibida"));
            tarea->cancelar();
        }
        Vosk::setAnotador([](const QString& t) { qWarning("%s", qUtf8Printable(t)); });

        QFile recibida(modelo + "/gramatica-recibida");
        QVERIFY(recibida.open(QIODevice::ReadOnly));
        const QByteArray json = recibida.readAll();
        QStringList oida;
        for (const QJsonValue& v : QJsonDocument::fromJson(json).array())
            oida << v.toString();
        QCOMPARE(oida, gramatica);
        QCOMPARE(notas, QStringList{nota + " [vosk-model-small-es-0.42]"});
    }

    void localeDeCarpeta_data()
    {
        QTest::addColumn<QString>("carpeta");
        QTest::addColumn<QString>("locale");
        QTest::newRow("modelo pequeño") << "vosk-model-small-es-0.42"
                                        << "es";
        QTest::newRow("modelo grande") << "vosk-model-es-0.42"
                                       << "es";
        QTest::newRow("con país") << "vosk-model-small-en-us-0.15"
                                  << "en-US";
        QTest::newRow("nombre de locale") << "es-CL"
                                          << "es-CL";
        QTest::newRow("guion bajo") << "es_MX"
                                    << "es-MX";
        QTest::newRow("solo idioma") << "es"
                                     << "es";
        QTest::newRow("sin locale") << "modelos"
                                    << "";
        QTest::newRow("palabra") << "spanish"
                                 << "";
    }

    void localeDeCarpeta()
    {
        QFETCH(QString, carpeta);
        QFETCH(QString, locale);
        QCOMPARE(Vosk::localeDeCarpeta(carpeta), locale);
    }

    void elegirModelo_data()
    {
        QTest::addColumn<QStringList>("locales");
        QTest::addColumn<QString>("pedido");
        QTest::addColumn<int>("indice");
        QTest::newRow("igual") << QStringList{"es", "es-CL"} << "es-CL" << 1;
        QTest::newRow("guion bajo") << QStringList{"en-US", "es-MX"} << "es_MX" << 1;
        QTest::newRow("mismo idioma") << QStringList{"en-US", "es"} << "es-ES" << 1;
        QTest::newRow("otro idioma") << QStringList{"en-US"} << "es-ES" << -1;
        QTest::newRow("ninguno") << QStringList{} << "es-ES" << -1;
    }

    void elegirModelo()
    {
        QFETCH(QStringList, locales);
        QFETCH(QString, pedido);
        QFETCH(int, indice);
        QCOMPARE(Vosk::elegirModelo(locales, pedido), indice);
    }

    void sinBibliotecaNoHayReconocimiento()
    {
        HogarTemporal hogar;
        VariableTemporal sinBiblioteca("ZUVI_LIBVOSK", hogar.en("no-existe/libvosk.so"));
        QDir().mkpath(Vosk::carpetaModelos() + "/vosk-model-small-es-0.42");
        QDir().mkpath(Vosk::carpetaModelos() + "/es-CL");
        auto motor = Vosk::motor();
        QCOMPARE(motor->locales(), (QStringList{"es-CL", "es"}));
        QVERIFY(!motor->disponible());
        QVERIFY2(motor->motivo().contains("no se pudo cargar"), qPrintable(motor->motivo()));
        QVERIFY(!motor->abrir("es-ES"));
    }

    // What is missing is told from what is on disk, never from the words
    // of the loader's message, which glibc translates.
    void faltaSinImportarElIdioma_data()
    {
        QTest::addColumn<QByteArray>("idioma");
        QTest::addColumn<QString>("biblioteca"); // "nombre", "ausente" or "rota"
        QTest::addColumn<bool>("modelo");
        QTest::addColumn<FaltaReconocimiento>("falta");
        using F = FaltaReconocimiento;
        for (const char* idioma : {"C.UTF-8", "es_ES.UTF-8"}) {
            const QByteArray i(idioma);
            QTest::addRow("%s, nada instalado", idioma) << i << "nombre" << false << F::bibliotecaYModelo;
            QTest::addRow("%s, solo el modelo", idioma) << i << "nombre" << true << F::biblioteca;
            QTest::addRow("%s, ruta sin archivo", idioma) << i << "ausente" << false << F::bibliotecaYModelo;
            QTest::addRow("%s, archivo que no es una biblioteca", idioma) << i << "rota" << true << F::bibliotecaRota;
        }
    }

    void faltaSinImportarElIdioma()
    {
        QFETCH(QByteArray, idioma);
        QFETCH(QString, biblioteca);
        QFETCH(bool, modelo);
        HogarTemporal hogar;
        const QByteArray antes = setlocale(LC_ALL, nullptr);
        if (!setlocale(LC_ALL, idioma.constData()))
            QFAIL(qPrintable("Falta el idioma " + idioma + " (locale-gen)"));
        auto devolver = qScopeGuard([&] { setlocale(LC_ALL, antes.constData()); });
        // A name the loader finds nowhere, as "libvosk.so" on a machine
        // without it.
        QString ruta = QStringLiteral("libvosk-zuvi-ausente.so");
        if (biblioteca == "ausente")
            ruta = hogar.en("no-existe/libvosk.so");
        else if (biblioteca == "rota")
            escribir(ruta = hogar.en("rota/libvosk.so"), "no es una biblioteca");
        VariableTemporal libvosk("ZUVI_LIBVOSK", ruta);
        if (modelo)
            QDir().mkpath(Vosk::carpetaModelos() + "/vosk-model-small-es-0.42");
        auto motor = Vosk::motor();
        QVERIFY(!motor->disponible());
        QTEST(motor->falta(), "falta");
    }

    void hayArchivo_data()
    {
        QTest::addColumn<QString>("ruta");
        QTest::addColumn<QStringList>("carpetas");
        QTest::addColumn<bool>("hay");
        QTest::newRow("ruta que existe") << "/bin/sh" << QStringList{} << true;
        QTest::newRow("ruta que no existe") << "/no/existe/libvosk.so" << QStringList{"/bin"} << false;
        QTest::newRow("nombre en una carpeta") << "sh" << QStringList{"/no/existe", "/bin"} << true;
        QTest::newRow("nombre en ninguna") << "libvosk-zuvi-ausente.so" << QStringList{"/bin", "/lib"} << false;
        QTest::newRow("nombre sin carpetas") << "sh" << QStringList{} << false;
    }

    void hayArchivo()
    {
        QFETCH(QString, ruta);
        QFETCH(QStringList, carpetas);
        QTEST(Vosk::hayArchivo(ruta, carpetas), "hay");
    }

    void carpetasConf_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QStringList>("carpetas");
        QTest::newRow("Debian") << "include /etc/ld.so.conf.d/*.conf\n" << QStringList{"[/etc/ld.so.conf.d/*.conf]"};
        QTest::newRow("relativa a /etc") << "include ld.so.conf.d/*.conf" << QStringList{"[/etc/ld.so.conf.d/*.conf]"};
        QTest::newRow("carpetas y comentarios") << "# multiarch\n/usr/local/lib\n  /opt/vosk/lib  # la nuestra\n\n"
                                                << QStringList{"/usr/local/lib", "/opt/vosk/lib"};
        QTest::newRow("varias en una línea, con tipo") << "/usr/X11R6/lib:/usr/lib/libc5=libc5, /opt/a"
                                                       << QStringList{"/usr/X11R6/lib", "/usr/lib/libc5", "/opt/a"};
        QTest::newRow("una carpeta que se llama include") << "/include/lib" << QStringList{"/include/lib"};
    }

    void carpetasConf()
    {
        QFETCH(QString, texto);
        const auto incluir = [](const QString& patron) { return QStringList{"[" + patron + "]"}; };
        QTEST(Vosk::carpetasConf(texto, incluir), "carpetas");
    }

    // The loader's own folders are there: a system library is found.
    void carpetasCargadorHallanLibc()
    {
        const QStringList carpetas = Vosk::carpetasCargador();
        QVERIFY2(Vosk::hayArchivo(QStringLiteral("libc.so.6"), carpetas), qPrintable(carpetas.join(' ')));
    }

    // Binds every function of the real library (CI fetches it with
    // tools/instalar-vosk.sh) and calls into it.
    void bibliotecaRealEnlazaTodo()
    {
        const QString ruta = Vosk::rutaBiblioteca();
        if (!QFileInfo::exists(ruta)) {
            // CI installs it, so there a missing library is a failure.
            if (qEnvironmentVariableIsSet("CI"))
                QFAIL(qPrintable("CI sin libvosk.so en " + ruta));
            QSKIP("libvosk.so no está instalada (tools/instalar-vosk.sh)");
        }
        const BibliotecaVosk* b = nullptr;
        try {
            b = &BibliotecaVosk::cargar(ruta);
        } catch (const ErrorBibliotecaVosk& e) {
            QFAIL(qPrintable(e.motivo()));
        }
        QVERIFY(b->model_new && b->model_free && b->recognizer_new && b->recognizer_free
                && b->recognizer_accept_waveform_f && b->recognizer_result && b->recognizer_partial_result
                && b->recognizer_final_result && b->set_log_level);
        // The wake listener's grammar needs it; the library we ship has it.
        QVERIFY(b->recognizer_new_grm);
        // And the model's own word lookup, to build that grammar.
        QVERIFY(b->model_find_word);
        b->set_log_level(-1);

        // A folder that is no model fails to load: the recognizer says why.
        HogarTemporal hogar;
        VariableTemporal biblioteca("ZUVI_LIBVOSK", ruta);
        QDir().mkpath(Vosk::carpetaModelos() + "/vosk-model-small-es-0.42");
        auto motor = Vosk::motor();
        QTRY_VERIFY(!motor->disponible());
        QVERIFY2(motor->motivo().contains("no se pudo cargar el modelo"), qPrintable(motor->motivo()));
    }

    // The model loads on a worker: asking whether recognition is there, or
    // opening a stream, never waits for it; the stream's first audio does.
    void elModeloSeCargaEnOtroHilo()
    {
        CargaLenta carga;
        QVERIFY(carga.empezar());
        const auto& motor = carga.motor;
        QVERIFY(motor->disponible());
        QCOMPARE(motor->locales(), QStringList{"es"});
        QVERIFY(motor->motivo().isEmpty());

        Reconocedor reconocedor(motor);
        std::mutex mutex;
        QStringList finales;
        auto tarea = reconocedor.iniciar("es-CL",
                                         [&](const QString& t, bool final) {
                                             std::lock_guard g(mutex);
                                             if (final)
                                                 finales << t;
                                         },
                                         {});
        QVERIFY(tarea);
        BloqueAudio bloque;
        bloque.frecuencia = 16000;
        bloque.muestras.assign(1600, 0.1f);
        tarea->anadir(bloque);
        tarea->terminar();
        QTest::qWait(100);
        QVERIFY(!carga.cargado());
        carga.soltar();
        QTRY_VERIFY([&] {
            std::lock_guard g(mutex);
            return finales == QStringList{"hola mundo"};
        }());
    }

    // The end of the engine, or the application's end for the engine the
    // system keeps until exit, waits for the model still loading: the
    // loader uses the engine and the library when it is done, and must not
    // run on into the teardown.
    void elFinEsperaLaCarga_data()
    {
        QTest::addColumn<bool>("apagado");
        QTest::newRow("el motor se destruye") << false;
        QTest::newRow("la aplicación se apaga") << true;
    }

    void elFinEsperaLaCarga()
    {
        QFETCH(bool, apagado);
        CargaLenta carga;
        QVERIFY(carga.empezar());
        // Let go while the end waits, or just before.
        std::thread soltar([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            carga.soltar();
        });
        if (apagado)
            Apagado::apagar();
        else
            carga.motor.reset();
        QVERIFY(carga.cargado());
        soltar.join();
    }

    void bibliotecaQueNoEsVosk()
    {
        try {
            BibliotecaVosk::cargar("libc.so.6");
            QFAIL("libc.so.6 pasó por libvosk");
        } catch (const ErrorBibliotecaVosk& e) {
            QVERIFY2(e.motivo().contains("vosk_model_new"), qPrintable(e.motivo()));
        }
    }
};

QTEST_GUILESS_MAIN(TestVosk)
#include "TestVosk.moc"
