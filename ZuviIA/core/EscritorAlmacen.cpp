#include "core/EscritorAlmacen.h"

#include "core/ArchivoLista.h"
#include "core/Registro.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

struct EscritorAlmacen::Estado {
    QString archivo;
    AlCambiarFallo alCambiarFallo;
    std::optional<Instantanea> pendiente;
    bool escribiendo = false;
    // The thread still shares the store's list it was handed.
    bool copiando = false;
    bool fin = false;
    // Touched only by the thread.
    bool fallando = false;
    // Its copy under the lock, for the readers of esperarArchivo.
    bool fallo = false;

    bool ocupado() const { return pendiente.has_value() || escribiendo; }
};

namespace {

// Every writer of the process shares one lock: there are one or two of
// them, and a reader may wait for all that write its file.
struct Comun {
    std::mutex mutex;
    std::condition_variable cambio;
    std::vector<EscritorAlmacen::Estado*> vivos;
};

Comun& comun()
{
    // Never destroyed: a writer owned by a static object may end after
    // this file's statics.
    static Comun* c = new Comun;
    return *c;
}

void codificarYEscribir(EscritorAlmacen::Estado& e, const EscritorAlmacen::Instantanea& x)
{
    std::vector<QByteArray> partes;
    partes.reserve(static_cast<size_t>(x.conversaciones.size()));
    for (const Conversacion& c : x.conversaciones)
        partes.push_back(Codificacion::codificar(c));
    const auto error = ArchivoLista::escribir(e.archivo, Codificacion::unir(std::move(partes), x.ilegibles));
    // Once per run of failures: every change retries, and the log must not
    // fill with the same line.
    if (error && !e.fallando)
        Registro::anotar(QStringLiteral("No se pudo guardar %1: %2; se volverá a intentar con el próximo cambio")
                             .arg(e.archivo, *error));
    else if (!error && e.fallando)
        Registro::anotar(QStringLiteral("Se volvió a guardar %1").arg(e.archivo));
    if (error.has_value() != e.fallando && e.alCambiarFallo)
        e.alCambiarFallo(error);
    e.fallando = error.has_value();
}

void trabajar(const std::shared_ptr<EscritorAlmacen::Estado>& e)
{
    Comun& c = comun();
    std::unique_lock cerrojo(c.mutex);
    for (;;) {
        c.cambio.wait(cerrojo, [&] { return e->pendiente || e->fin; });
        if (!e->pendiente)
            break;
        std::optional<EscritorAlmacen::Instantanea> compartida = std::move(e->pendiente);
        e->pendiente.reset();
        e->escribiendo = true;
        e->copiando = true;
        cerrojo.unlock();
        // The store's next change would copy its whole list on the GUI
        // thread while this one still shares it: the copy is made here,
        // and the shared list let go, before the long encoding.
        const EscritorAlmacen::Instantanea x{
            QList<Conversacion>(compartida->conversaciones.cbegin(), compartida->conversaciones.cend()),
            compartida->ilegibles};
        compartida.reset();
        cerrojo.lock();
        e->copiando = false;
        c.cambio.notify_all();
        cerrojo.unlock();
        codificarYEscribir(*e, x);
        cerrojo.lock();
        e->fallo = e->fallando;
        e->escribiendo = false;
        c.cambio.notify_all();
    }
    std::erase(c.vivos, e.get());
    c.cambio.notify_all();
}

}

EscritorAlmacen::EscritorAlmacen(const QString& archivo, AlCambiarFallo alCambiarFallo)
    : estado_(std::make_shared<Estado>())
{
    estado_->archivo = archivo;
    estado_->alCambiarFallo = std::move(alCambiarFallo);
    {
        std::lock_guard cerrojo(comun().mutex);
        comun().vivos.push_back(estado_.get());
    }
    hilo_ = std::thread([e = estado_] { trabajar(e); });
}

EscritorAlmacen::~EscritorAlmacen()
{
    Comun& c = comun();
    std::unique_lock cerrojo(c.mutex);
    estado_->fin = true;
    c.cambio.notify_all();
    // The thread is gone from `vivos` once it has written what waited.
    const Estado* e = estado_.get();
    const bool hecho = c.cambio.wait_for(cerrojo, std::chrono::seconds(5),
                                         [&] { return std::find(c.vivos.begin(), c.vivos.end(), e) == c.vivos.end(); });
    cerrojo.unlock();
    // Left behind, the thread would write on into the log's and Qt's
    // teardown; a disk that never answers holds the process's end in the
    // kernel all the same. The owner goes after the windows have closed.
    if (!hecho)
        Registro::anotar(QStringLiteral("Todavía se guarda %1; se espera a que termine").arg(estado_->archivo));
    hilo_.join();
}

void EscritorAlmacen::pedir(Instantanea instantanea)
{
    Comun& c = comun();
    std::lock_guard cerrojo(c.mutex);
    estado_->pendiente = std::move(instantanea);
    c.cambio.notify_all();
}

bool EscritorAlmacen::retirar()
{
    Comun& c = comun();
    std::unique_lock cerrojo(c.mutex);
    c.cambio.wait(cerrojo, [&] { return !estado_->copiando; });
    if (!estado_->pendiente)
        return false;
    estado_->pendiente.reset();
    return true;
}

void EscritorAlmacen::esperar()
{
    Comun& c = comun();
    std::unique_lock cerrojo(c.mutex);
    c.cambio.wait(cerrojo, [&] { return !estado_->ocupado(); });
}

bool EscritorAlmacen::esperar(std::chrono::milliseconds limite)
{
    Comun& c = comun();
    std::unique_lock cerrojo(c.mutex);
    return c.cambio.wait_for(cerrojo, limite, [&] { return !estado_->ocupado(); });
}

bool EscritorAlmacen::esperarArchivo(const QString& archivo)
{
    Comun& c = comun();
    std::unique_lock cerrojo(c.mutex);
    c.cambio.wait(cerrojo, [&] {
        return std::none_of(c.vivos.begin(), c.vivos.end(),
                            [&](const Estado* e) { return e->archivo == archivo && e->ocupado(); });
    });
    return std::none_of(c.vivos.begin(), c.vivos.end(),
                        [&](const Estado* e) { return e->archivo == archivo && e->fallo; });
}
