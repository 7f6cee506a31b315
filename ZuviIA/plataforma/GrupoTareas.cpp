#include "plataforma/GrupoTareas.h"

GrupoTareas::~GrupoTareas()
{
    cancelar();
    esperar();
}

void GrupoTareas::anotar(QFuture<void> futuro)
{
    std::lock_guard g(mutex_);
    std::erase_if(enCurso_, [](const QFuture<void>& f) { return f.isFinished(); });
    enCurso_.push_back(std::move(futuro));
}

void GrupoTareas::cancelar()
{
    std::vector<QFuture<void>> lista;
    {
        std::lock_guard g(mutex_);
        lista = enCurso_;
    }
    for (QFuture<void>& f : lista)
        f.cancel();
}

// A task still queued in the pool runs here (a cancelled one only ends);
// tasks started meanwhile by the ones waited for are waited for too.
void GrupoTareas::esperar()
{
    for (;;) {
        std::vector<QFuture<void>> lista;
        {
            std::lock_guard g(mutex_);
            lista.swap(enCurso_);
        }
        if (lista.empty())
            return;
        for (QFuture<void>& f : lista) {
            try {
                f.waitForFinished();
            } catch (...) {
                // The task's failure is its owner's to see, through its future.
            }
        }
    }
}
