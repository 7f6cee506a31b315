#pragma once

#include <QCoreApplication>
#include <QThread>

// The threading rule: model objects live on the window's thread, and
// other threads reach them only through a Receptor. Without an
// application object (a pure test) every thread counts as that thread.
inline bool enHiloGui()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

// In a debug build a call from another thread stops the program where
// it was made, instead of racing the window's thread unseen.
#define SOLO_HILO_GUI() Q_ASSERT_X(enHiloGui(), Q_FUNC_INFO, "fuera del hilo de la ventana")
