#include "plataforma/Apagado.h"

#include "plataforma/FlujoPulse.h"

#include <QCoreApplication>

#include <mutex>
#include <vector>

namespace Apagado {

namespace {

struct Pasos {
    std::mutex mutex;
    std::vector<std::function<void()>> lista;
    // The application object whose end runs what is left.
    const QCoreApplication* vigilada = nullptr;
};

// Never destroyed: a step may be registered during exit.
Pasos& pasos()
{
    static auto* p = new Pasos;
    return *p;
}

}

void alApagar(std::function<void()> paso)
{
    Pasos& p = pasos();
    std::lock_guard g(p.mutex);
    // Without an explicit apagar(), the application object's end runs it.
    const QCoreApplication* app = QCoreApplication::instance();
    if (app && app != std::exchange(p.vigilada, app))
        qAddPostRoutine(&apagar);
    p.lista.push_back(std::move(paso));
}

void apagar()
{
    Pasos& p = pasos();
    std::vector<std::function<void()>> lista;
    {
        std::lock_guard g(p.mutex);
        lista.swap(p.lista);
        // A step registered after this one needs the hook again.
        p.vigilada = nullptr;
    }
    for (auto it = lista.rbegin(); it != lista.rend(); ++it)
        (*it)();
    FlujoPulse::cerrarTodos();
}

}
