#include "setup/MaquinaVoz.h"

#include <QTest>

#include <cmath>

using MaquinaVoz::Gpu;
using MaquinaVoz::Maquina;

class TestMaquinaVoz : public QObject {
    Q_OBJECT

private slots:
    // What runs where, decided before any download; a refusal compares
    // the figures it shows.
    void planear_data()
    {
        QTest::addColumn<double>("memoria");
        QTest::addColumn<double>("disco");
        QTest::addColumn<QList<Gpu>>("gpus");
        QTest::addColumn<QString>("indice"); // empty: refused
        QTest::addColumn<QString>("gpu");
        QTest::addColumn<bool>("disenador");
        QTest::addColumn<QString>("aviso"); // a part of the refusal or the summary

        const Gpu rtx3060{"NVIDIA GeForce RTX 3060", 12288, "535.183.01", 8, 6};
        const Gpu rtx4090{"NVIDIA GeForce RTX 4090", 24564, "570.86.15", 8, 9};
        const Gpu gtx1650{"NVIDIA GeForce GTX 1650", 4096, "550.54.14", 7, 5};
        const Gpu rtx2060{"NVIDIA GeForce RTX 2060", 6144, "535.183.01", 7, 5};
        const Gpu gtx1080{"NVIDIA GeForce GTX 1080", 8192, "580.65.06", 6, 1};
        const Gpu k40{"Tesla K40m", 11441, "470.256.02", 3, 5};
        const Gpu gt1030{"NVIDIA GeForce GT 1030", 2048, "535.183.01", 6, 1};
        const Gpu viejo{"NVIDIA GeForce RTX 3060", 12288, "520.61.05", 8, 6};

        QTest::newRow("sin GPU, 8 GB") << 8.2 << 200.0 << QList<Gpu>{} << "cpu"
                                       << "" << false
                                       << "Diseñar voces necesita 16 GB de memoria y este computador tiene 8 GB.";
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
        QTest::newRow("tarjeta de 4 GB") << 16.4 << 200.0 << QList<Gpu>{gtx1650} << "cu129" << gtx1650.nombre << true
                                         << "GPU NVIDIA NVIDIA GeForce GTX 1650 (4 GB)";
        QTest::newRow("tarjeta de 4 GB, 8 GB de memoria")
            << 8.2 << 200.0 << QList<Gpu>{gtx1650} << "cu129" << gtx1650.nombre << false
            << "Diseñar voces necesita una GPU de 10 GB o 16 GB de memoria, y aquí hay 4 GB en la GPU y 8 GB en el "
               "computador.";
        const Gpu rtx3050Portatil{"NVIDIA GeForce RTX 3050 Laptop GPU", 4096, "550.54.14", 8, 6};
        QTest::newRow("Ampere de 4 GB, 8 GB de memoria")
            << 8.2 << 200.0 << QList<Gpu>{rtx3050Portatil} << "cu129" << rtx3050Portatil.nombre << false
            << "Diseñar voces necesita una GPU de 6 GB o 16 GB";
        const Gpu rtx3050{"NVIDIA GeForce RTX 3050", 6144, "535.183.01", 8, 6};
        QTest::newRow("tarjeta de 6 GB") << 8.2 << 200.0 << QList<Gpu>{rtx3050} << "cu129" << rtx3050.nombre << true
                                         << "(6 GB)";
        // Turing has no real bfloat16: the models go in float32.
        QTest::newRow("tarjeta de 6 GB anterior a Ampere")
            << 8.2 << 200.0 << QList<Gpu>{rtx2060} << "cu129" << rtx2060.nombre << false
            << "Diseñar voces necesita una GPU de 10 GB o 16 GB de memoria, y aquí hay 6 GB en la GPU";
        QTest::newRow("controlador 535, Ampere")
            << 16.4 << 200.0 << QList<Gpu>{rtx3060} << "cu129" << rtx3060.nombre << true << "RTX 3060";
        QTest::newRow("24 GB") << 64.0 << 200.0 << QList<Gpu>{rtx4090} << "cu129" << rtx4090.nombre << true
                               << "(24 GB)";
        QTest::newRow("Pascal") << 16.4 << 200.0 << QList<Gpu>{gtx1080} << "cu126" << gtx1080.nombre << true
                                << "GTX 1080";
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
                                         << "" << true << "tiene 2 GB de memoria y la voz necesita 4 GB.";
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
        QVERIFY2(p.resumen.contains(aviso), qPrintable(p.resumen));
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
