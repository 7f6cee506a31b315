#pragma once

#include <QTest>
#include <QtGlobal>

// What a test needs and cannot reach (a sound server, an X server, a
// program): on a developer's machine it skips, saying why; under CI it
// fails, so a run never passes what it did not test.
namespace Requisitos {

inline bool enCi() { return qEnvironmentVariable("CI") == QLatin1String("true"); }

} // namespace Requisitos

#define EXIGIR(condicion, motivo)                                                                                      \
    do {                                                                                                               \
        if (!(condicion)) {                                                                                            \
            if (Requisitos::enCi())                                                                                    \
                QFAIL(motivo);                                                                                         \
            QSKIP(motivo);                                                                                             \
        }                                                                                                              \
    } while (false)
