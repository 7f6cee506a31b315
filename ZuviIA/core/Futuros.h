#pragma once

#include "plataforma/Receptor.h"

#include <QFuture>
#include <QList>
#include <QPromise>

#include <exception>
#include <memory>
#include <type_traits>
#include <utility>

// Small helpers to chain work on the GUI thread without blocking it.
//
// Continuations come back through the owner's Receptor, never through
// Qt's then(context, …): Qt 6.4 asserts (and in release builds drops the
// continuation) when that context goes before its future ends, and runs
// it inside the call when the future has already ended.
namespace Futuros {

inline QFuture<void> hecho() { return QtFuture::makeReadyFuture(); }

namespace detalle {

// fn with the future itself, when it takes it; else with its value, which
// rethrows the future's failure before fn runs.
template <typename X, typename F>
auto llamar(F& fn, QFuture<X> hecho)
{
    if constexpr (std::is_invocable_v<F&, QFuture<X>>) {
        return fn(hecho);
    } else if constexpr (std::is_void_v<X>) {
        hecho.waitForFinished();
        return fn();
    } else {
        return fn(hecho.result());
    }
}

template <typename X, typename F>
using Resultado = decltype(llamar<X>(std::declval<F&>(), std::declval<QFuture<X>>()));

template <typename X, typename F, typename R>
void entregar(F& fn, const QFuture<X>& hecho, QPromise<R>& promesa)
{
    try {
        if constexpr (std::is_void_v<R>)
            llamar<X>(fn, hecho);
        else
            promesa.addResult(llamar<X>(fn, hecho));
    } catch (...) {
        promesa.setException(std::current_exception());
    }
    promesa.finish();
}

}

// fn(value), or fn(future) when fn takes the future (to see its failure),
// on the GUI thread once `f` has ended, always after this call returns:
// Qt's own then(context, …) runs it inside the call when `f` has already
// ended. Nothing runs once the receptor's object is gone, nor for a
// cancelled `f`; the returned future then ends cancelled, as does a chain
// that follows it.
template <typename X, typename T, typename F>
auto luego(QFuture<X> f, std::shared_ptr<Receptor<T>> dueno, F fn)
{
    using R = detalle::Resultado<X, F>;
    auto promesa = std::make_shared<QPromise<R>>();
    promesa->start();
    QFuture<R> resultado = promesa->future();
    f.then(QtFuture::Launch::Sync, [dueno = std::move(dueno), fn = std::move(fn), promesa](QFuture<X> hecho) {
        Receptor<T>::enviar(dueno, [fn, promesa, hecho](T&) mutable { detalle::entregar<X>(fn, hecho, *promesa); });
    });
    return resultado;
}

template <typename X, typename T, typename F>
auto luego(QFuture<X> f, const ReceptorPropio<T>& dueno, F fn)
{
    return luego(std::move(f), *dueno, std::move(fn));
}

// Runs `paso` for each item, the next one only once the previous ended;
// every step starts on the GUI thread, none once the object is gone.
template <typename T, typename I, typename F>
QFuture<void> enSerie(const std::shared_ptr<Receptor<T>>& dueno, const QList<I>& items, F paso)
{
    if (items.isEmpty())
        return hecho();
    // The first step starts within this call, as its caller expects.
    QFuture<void> f(paso(items.first()));
    for (qsizetype i = 1; i < items.size(); ++i)
        f = luego(f, dueno, [paso, item = items.at(i)] { return QFuture<void>(paso(item)); }).unwrap();
    return f;
}

template <typename T, typename I, typename F>
QFuture<void> enSerie(const ReceptorPropio<T>& dueno, const QList<I>& items, F paso)
{
    return enSerie(*dueno, items, std::move(paso));
}

}
