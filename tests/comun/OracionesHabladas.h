#pragma once

#include <QStringList>
#include <QTest>

// How an agent's streamed answer is cut into the sentences the room says:
// the fragments as they arrive and what is heard. Shared by the speech
// queue's own test and the room's, which runs the same answers end to end.
// Adds the columns "fragmentos" and "dichos".
inline void filasDeOracionesHabladas()
{
    QTest::addColumn<QStringList>("fragmentos");
    QTest::addColumn<QStringList>("dichos");
    const QString s200 = QString(199, QLatin1Char('a')) + QLatin1Char('.');
    const QString s50 = QString(49, QLatin1Char('b')) + QLatin1Char('.');
    QTest::newRow("punto temprano no corta") << QStringList{"Hola. Esto es una prueba", " larga. Y sigue"}
                                             << QStringList{"Hola. Esto es una prueba larga.", "Y sigue"};
    QTest::newRow("coma de la primera oración")
        << QStringList{"Primero reviso los archivos del proyecto, después te cuento, si puedo"}
        << QStringList{"Primero reviso los archivos del proyecto,", "después te cuento, si puedo"};
    QTest::newRow("bloque de código callado")
        << QStringList{"Mira:\n```\ncodigo();\n```\nListo el cambio."} << QStringList{"Mira:", "Listo el cambio."};
    QTest::newRow("enlace y marcas") << QStringList{
        "Está en https://x.cl/a ahora.\n", "**Negrita** y `código` | tabla.\n",
        "- una viñeta\n"} << QStringList{"Está en el enlace ahora.", "Negrita y código   tabla.", "una viñeta"};
    QTest::newRow("sin letras") << QStringList{"Esto sí se dice.\n", "... ---\n", "(ignorado)\n"}
                                << QStringList{"Esto sí se dice."};
    QTest::newRow("cuatro oraciones")
        << QStringList{"Oración número uno. Oración número dos. Oración número tres. Oración número cuatro. "
                       "Oración número cinco. Oración número seis."}
        << QStringList{"Oración número uno.", "Oración número dos.", "Oración número tres.", "Oración número cuatro.",
                       "Te dejo el resto en pantalla."};
    QTest::newRow("519 letras") << QStringList{s200 + " " + s200 + " " + s200 + " " + s50}
                                << QStringList{s200, s200, "Te dejo el resto en pantalla.", s50};
}
