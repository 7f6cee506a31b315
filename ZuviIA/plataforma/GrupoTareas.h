#pragma once

#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <mutex>
#include <utility>
#include <vector>

// Background work with an owner, on Qt's shared pool. A task started here
// has ended once esperar() returns or the group is gone; cancelar() keeps
// the tasks not yet begun from running (their futures end cancelled). Any
// thread may start a task; cancelar() and esperar() belong to the owner.
class GrupoTareas {
public:
    GrupoTareas() = default;
    ~GrupoTareas();
    GrupoTareas(const GrupoTareas&) = delete;
    GrupoTareas& operator=(const GrupoTareas&) = delete;

    template <typename F, typename... A>
    auto lanzar(F&& funcion, A&&... argumentos)
    {
        auto futuro = QtConcurrent::run(std::forward<F>(funcion), std::forward<A>(argumentos)...);
        anotar(QFuture<void>(futuro));
        return futuro;
    }

    void cancelar();
    void esperar();

private:
    void anotar(QFuture<void> futuro);

    std::mutex mutex_;
    std::vector<QFuture<void>> enCurso_;
};
