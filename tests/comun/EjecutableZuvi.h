#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTest>

#ifndef ZUVI_EJECUTABLE
#error "The test needs ZUVI_EJECUTABLE, the path of the built zuviia"
#endif

// Runs a later start of the real zuviia to its end and returns its exit
// code, or -1 when it crashed or outlived `plazo` (then it is killed).
// The events keep flowing meanwhile, so an instance in this process can
// answer it.
inline int ejecutarZuvi(const QProcessEnvironment& entorno, const QStringList& argumentos,
                        QByteArray* errores = nullptr, int plazo = 15000)
{
    QProcess p;
    p.setProcessEnvironment(entorno);
    p.start(QStringLiteral(ZUVI_EJECUTABLE), argumentos);
    if (!QTest::qWaitFor([&] { return p.state() == QProcess::NotRunning; }, plazo)) {
        p.kill();
        p.waitForFinished();
        return -1;
    }
    if (errores)
        *errores = p.readAllStandardError();
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// Asks a running zuviia to end as the session would (SIGTERM) and waits for
// it; one that does not end within 30 s is killed. True when it ended by
// itself.
inline bool terminarZuvi(QProcess& app)
{
    if (app.state() == QProcess::NotRunning)
        return true;
    app.terminate();
    if (app.waitForFinished(30000))
        return true;
    app.kill();
    app.waitForFinished();
    return false;
}
