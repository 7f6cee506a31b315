#pragma once

#include <QEvent>
#include <QList>
#include <QObject>

// How many events of `tipos` reach what it watches, from installEventFilter
// on (an object, or the whole application) until it is removed.
struct ContadorEventos : QObject {
    explicit ContadorEventos(QList<QEvent::Type> t) : tipos(std::move(t)) {}

    QList<QEvent::Type> tipos;
    int cuantos = 0;

    bool eventFilter(QObject*, QEvent* e) override
    {
        cuantos += tipos.contains(e->type());
        return false;
    }
};
