#pragma once

#include <QProcessEnvironment>
#include <QString>

// The environment of a zuviia started in a fresh home at `raiz`: its data,
// settings, state and runtime folders inside it, on the X display when
// there is one.
inline QProcessEnvironment entornoHogar(const QString& raiz)
{
    auto e = QProcessEnvironment::systemEnvironment();
    e.insert("HOME", raiz);
    e.insert("XDG_DATA_HOME", raiz + "/datos");
    e.insert("XDG_CONFIG_HOME", raiz + "/config");
    e.insert("XDG_STATE_HOME", raiz + "/estado");
    e.insert("XDG_RUNTIME_DIR", raiz + "/runtime");
    e.insert("QT_QPA_PLATFORM", qEnvironmentVariableIsSet("DISPLAY") ? "xcb" : "offscreen");
    return e;
}
