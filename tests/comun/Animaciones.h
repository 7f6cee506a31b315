#pragma once

#include <QAbstractAnimation>
#include <QObject>

// The animations running under `raiz` (real-time ones: fades, springs).
inline int animando(const QObject& raiz, Qt::FindChildOptions donde = Qt::FindChildrenRecursively)
{
    int n = 0;
    for (const auto* a : raiz.findChildren<QAbstractAnimation*>(donde))
        n += a->state() == QAbstractAnimation::Running ? 1 : 0;
    return n;
}
