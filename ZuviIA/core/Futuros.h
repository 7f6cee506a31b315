#pragma once

#include "plataforma/Receptor.h"

#include <QCoreApplication>
#include <QFuture>
#include <QList>
#include <QObject>

#include <memory>
#include <utility>

// Small helpers to chain work on the GUI thread without blocking it.
//
// Qt 6.4 asserts (and in release builds drops the continuation) when a
// `then(context, …)` continuation's context is destroyed before its future
// ends, which happens whenever a view or an installer goes while a script it
// started still runs. So continuations hop through one object that lives as
// long as the process, and skip their work once their owner has closed its
// Receptor.
namespace Futuros {

inline QFuture<void> hecho() { return QtFuture::makeReadyFuture(); }

// The GUI thread's object that outlives every future.
inline QObject* vigia()
{
    static QObject* const objeto = [] {
        static QObject o;
        if (QCoreApplication* app = QCoreApplication::instance())
            o.moveToThread(app->thread());
        return &o;
    }();
    return objeto;
}

template <typename T, typename F, typename Firma = decltype(&F::operator())>
struct SiVive;

// Qt reads the continuation's argument from its call operator, so it must
// not be a template: the lambda's own signature is copied.
template <typename T, typename F, typename C, typename R, typename... A>
struct SiVive<T, F, R (C::*)(A...) const> {
    std::shared_ptr<Receptor<T>> dueno;
    F fn;
    R operator()(A... a) const
    {
        if (!dueno->destino())
            return R();
        return fn(std::forward<A>(a)...);
    }
};

// `fn` for `f.then(vigia(), siVive(receptor, fn))`: it neither asserts nor
// runs once the receptor's object is gone; a value-returning `fn` then
// yields a default value (a cancelled future for a future), which ends the
// chains that follow.
template <typename T, typename F>
SiVive<T, F> siVive(std::shared_ptr<Receptor<T>> dueno, F fn)
{
    return SiVive<T, F>{std::move(dueno), std::move(fn)};
}

template <typename X, typename T, typename F>
auto luego(QFuture<X> f, std::shared_ptr<Receptor<T>> dueno, F fn)
{
    return f.then(vigia(), siVive(std::move(dueno), std::move(fn)));
}

// Runs `paso` for each item, the next one only once the previous ended;
// every step starts on the GUI thread, none once the object is gone.
template <typename T, typename I, typename F>
QFuture<void> enSerie(const std::shared_ptr<Receptor<T>>& dueno, const QList<I>& items, F paso)
{
    QFuture<void> f = hecho();
    for (const I& item : items)
        f = luego(f, dueno, [paso, item] { return QFuture<void>(paso(item)); }).unwrap();
    return f;
}

}
