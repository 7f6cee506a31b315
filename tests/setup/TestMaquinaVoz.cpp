#include "setup/MaquinaVoz.h"

#include <QTest>

#include <cmath>

using MaquinaVoz::Gpu;
using MaquinaVoz::Maquina;

class TestMaquinaVoz : public QObject {
    Q_OBJECT

private slots:
    // What runs where, decided before any download; a refusal compares
    // the figures it shows. A model is planned only where it fits: before
    // Ampere in float32, at twice the size, and the designer only on the
    // card that speaks (or on the CPU with its memory), so nothing is
    // downloaded that cannot run.
    void planear_data()
    {
        QTest::addColumn<double>("memoria");
        QTest::addColumn<double>("disco");
        QTest::addColumn<QList<Gpu>>("gpus");
        QTest::addColumn<QString>("indice"); // empty: refused
        QTest::addColumn<QString>("gpu");
        QTest::addColumn<bool>("disenador");
        QTest::addColumn<QString>("aviso"); // a part of the refusal or the summary

        const Gpu gtx1050ti{"NVIDIA GeForce GTX 1050 Ti", 4096, "535.183.01", 6, 1};
        const Gpu gtx1650{"NVIDIA GeForce GTX 1650", 4096, "550.54.14", 7, 5};
        const Gpu gtx1060{"NVIDIA GeForce GTX 1060 6GB", 6144, "535.183.01", 6, 1};
        const Gpu rtx2060{"NVIDIA GeForce RTX 2060", 6144, "535.183.01", 7, 5};
        const Gpu rtx3060{"NVIDIA GeForce RTX 3060", 12288, "535.183.01", 8, 6};
        const Gpu rtx4090{"NVIDIA GeForce RTX 4090", 24564, "570.86.15", 8, 9};
        const Gpu rtx5090{"NVIDIA GeForce RTX 5090", 32607, "575.57.08", 12, 0};
        const Gpu gtx1080{"NVIDIA GeForce GTX 1080", 8192, "580.65.06", 6, 1};
        const Gpu k40{"Tesla K40m", 11441, "470.256.02", 3, 5};
        const Gpu gt1030{"NVIDIA GeForce GT 1030", 2048, "535.183.01", 6, 1};
        const Gpu viejo{"NVIDIA GeForce RTX 3060", 12288, "520.61.05", 8, 6};

        QTest::newRow("sin GPU, 8 GB") << 8.2 << 200.0 << QList<Gpu>{} << "cpu"
                                       << "" << false
                                       << "Diseñar voces no está disponible en este computador: necesita 16 GB de "
                                          "memoria y tiene 8 GB.";
        QTest::newRow("sin GPU, 32 GB") << 33.6 << 200.0 << QList<Gpu>{} << "cpu"
                                        << "" << true << "Correrá en la CPU";
        QTest::newRow("sin GPU, 4 GB") << 4.1 << 200.0 << QList<Gpu>{} << ""
                                       << "" << false
                                       << "La voz natural necesita al menos 6 GB de memoria y este computador tiene "
                                          "4 GB; seguirá hablando la voz básica.";
        QTest::newRow("5,6 GB se muestra y cuenta como 6") << 5.6 << 200.0 << QList<Gpu>{} << "cpu"
                                                           << "" << false << "CPU";
        QTest::newRow("5,4 GB") << 5.4 << 200.0 << QList<Gpu>{} << ""
                                << "" << false << "tiene 5 GB;";
        // 4 GB before Ampere: the base model in float32 does not fit.
        QTest::newRow("GTX 1050 Ti 4 GB") << 8.2 << 200.0 << QList<Gpu>{gtx1050ti} << "cpu"
                                          << "" << false
                                          << "La GPU NVIDIA GeForce GTX 1050 Ti no se usará: tiene 4 GB de memoria y "
                                             "la voz necesita 6 GB en ella, porque en las GPU anteriores a la serie "
                                             "RTX 30 el modelo ocupa el doble.";
        QTest::newRow("GTX 1650 4 GB") << 16.4 << 200.0 << QList<Gpu>{gtx1650} << "cpu"
                                       << "" << true
                                       << "La GPU NVIDIA GeForce GTX 1650 no se usará: tiene 4 GB de memoria y la voz "
                                          "necesita 6 GB en ella";
        // The memory of the computer does not design on the card.
        QTest::newRow("GTX 1060 6 GB y 16 GB de memoria")
            << 16.4 << 200.0 << QList<Gpu>{gtx1060} << "cu126" << gtx1060.nombre << false
            << "Diseñar voces no está disponible en este computador: necesita una GPU de 11 GB y la NVIDIA GeForce "
               "GTX 1060 6GB tiene 6 GB.";
        QTest::newRow("RTX 2060 6 GB") << 8.2 << 200.0 << QList<Gpu>{rtx2060} << "cu129" << rtx2060.nombre << false
                                       << "Correrá en la GPU NVIDIA GeForce RTX 2060 (6 GB)";
        QTest::newRow("RTX 3060 12 GB") << 16.4 << 200.0 << QList<Gpu>{rtx3060} << "cu129" << rtx3060.nombre << true
                                        << "Correrá en la GPU NVIDIA GeForce RTX 3060 (12 GB) y hablará por trozos";
        QTest::newRow("RTX 4090 24 GB") << 64.0 << 200.0 << QList<Gpu>{rtx4090} << "cu129" << rtx4090.nombre << true
                                        << "(24 GB)";
        QTest::newRow("RTX 5090 32 GB") << 64.0 << 200.0 << QList<Gpu>{rtx5090} << "cu129" << rtx5090.nombre << true
                                        << "(32 GB)";
        const Gpu rtx3050Portatil{"NVIDIA GeForce RTX 3050 Laptop GPU", 4096, "550.54.14", 8, 6};
        QTest::newRow("Ampere de 4 GB, 8 GB de memoria")
            << 8.2 << 200.0 << QList<Gpu>{rtx3050Portatil} << "cu129" << rtx3050Portatil.nombre << false
            << "necesita una GPU de 6 GB y la NVIDIA GeForce RTX 3050 Laptop GPU tiene 4 GB.";
        const Gpu rtx3050{"NVIDIA GeForce RTX 3050", 6144, "535.183.01", 8, 6};
        QTest::newRow("Ampere de 6 GB") << 8.2 << 200.0 << QList<Gpu>{rtx3050} << "cu129" << rtx3050.nombre << true
                                        << "(6 GB)";
        const Gpu t4{"Tesla T4", 15360, "535.183.01", 7, 5};
        QTest::newRow("sin la marca en el nombre")
            << 16.4 << 200.0 << QList<Gpu>{t4} << "cu129" << t4.nombre << true << "Correrá en la GPU NVIDIA Tesla T4";
        QTest::newRow("Pascal de 8 GB") << 16.4 << 200.0 << QList<Gpu>{gtx1080} << "cu126" << gtx1080.nombre << false
                                        << "necesita una GPU de 11 GB y la NVIDIA GeForce GTX 1080 tiene 8 GB.";
        QTest::newRow("Kepler") << 16.4 << 200.0 << QList<Gpu>{k40} << "cpu"
                                << "" << true
                                << "La GPU Tesla K40m no se usará: su controlador (470.256.02) es anterior al 525.60";
        QTest::newRow("arquitectura que las ruedas no traen")
            << 16.4 << 200.0 << QList<Gpu>{{"Tesla K80", 11441, "535.183.01", 3, 7}} << "cpu"
            << "" << true
            << "La GPU Tesla K80 no se usará: PyTorch ya no trae código para su arquitectura (capacidad 3.7).";
        QTest::newRow("controlador 520") << 16.4 << 200.0 << QList<Gpu>{viejo} << "cpu"
                                         << "" << true << "anterior al 525.60 que pide PyTorch; actualízalo";
        QTest::newRow("tarjeta de 2 GB") << 16.4 << 200.0 << QList<Gpu>{gt1030} << "cpu"
                                         << "" << true << "tiene 2 GB de memoria y la voz necesita 6 GB en ella";
        QTest::newRow("la mayor de dos") << 16.4 << 200.0 << QList<Gpu>{gtx1650, rtx3060} << "cu129" << rtx3060.nombre
                                         << true << "(12 GB)";
        QTest::newRow("poco disco") << 16.4 << 11.9 << QList<Gpu>{rtx3060} << ""
                                    << "" << true
                                    << "No hay espacio suficiente: la voz natural necesita unos 12 GB libres y "
                                       "quedan 11 GB.";
        QTest::newRow("sin diseñador basta menos disco") << 8.2 << 9.0 << QList<Gpu>{} << "cpu"
                                                         << "" << false << "CPU";
    }
    void planear()
    {
        QFETCH(double, memoria);
        QFETCH(double, disco);
        QFETCH(QList<Gpu>, gpus);
        QFETCH(QString, indice);
        QFETCH(QString, gpu);
        QFETCH(bool, disenador);
        QFETCH(QString, aviso);
        const MaquinaVoz::Plan p = MaquinaVoz::planear(Maquina{memoria, disco, gpus}, 8);
        QCOMPARE(p.posible, !indice.isEmpty());
        if (!p.posible) {
            QVERIFY2(p.rechazo.contains(aviso), qPrintable(p.rechazo));
            return;
        }
        QCOMPARE(p.indice, indice);
        QCOMPARE(p.gpu, gpu);
        QCOMPARE(p.disenador, disenador);
        // The designer is downloaded only where it was planned.
        QCOMPARE(p.descargaGB, disenador ? 8 : 4);
        QCOMPARE(p.sinDisenador.isEmpty(), disenador);
        QCOMPARE(p.apagadaProbable, gpu.isEmpty());
        QVERIFY2(p.resumen.contains(aviso), qPrintable(p.resumen));
        QVERIFY(!p.resumen.contains("NVIDIA NVIDIA"));
        QVERIFY(p.resumen.contains("si tarda más de 3 s queda instalada pero apagada"));
    }

    // What the measuring script printed; a figure it could not read is
    // unknown, never zero, so it refuses nothing.
    void leerSonda()
    {
        const Maquina m = MaquinaVoz::leerSonda("== memoria\n16318412\n== disco\n52428800\n== gpus\n"
                                                "NVIDIA GeForce RTX 3060, 12288, 535.183.01, 8.6\n");
        QVERIFY(std::abs(m.memoriaGB - 16.71) < 0.01);
        QVERIFY(std::abs(m.discoLibreGB - 53.69) < 0.01);
        QCOMPARE(m.gpus.size(), 1);
        const Maquina nada = MaquinaVoz::leerSonda("== memoria\n== disco\n== gpus\n");
        QVERIFY(nada.memoriaGB < 0 && nada.discoLibreGB < 0 && nada.gpus.isEmpty());
        const MaquinaVoz::Plan p = MaquinaVoz::planear(nada, 8);
        QVERIFY(p.posible);
        QCOMPARE(p.indice, QString("cpu"));
    }

    void leerGpus()
    {
        const QString csv = "NVIDIA GeForce RTX 3060, 12288, 535.183.01, 8.6\n"
                            "[N/A], [N/A]\n"
                            "Tesla K40m, 11441, 470.256.02, 3.5\n"
                            "NVIDIA GeForce GTX 1080, [N/A], 580.65.06, 6.1\n";
        QCOMPARE(MaquinaVoz::leerGpus(csv), (QList<Gpu>{{"NVIDIA GeForce RTX 3060", 12288, "535.183.01", 8, 6},
                                                        {"Tesla K40m", 11441, "470.256.02", 3, 5}}));
    }
};

QTEST_GUILESS_MAIN(TestMaquinaVoz)
#include "TestMaquinaVoz.moc"
