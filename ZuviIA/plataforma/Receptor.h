#pragma once

#include "plataforma/HiloGui.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>

#include <memory>
#include <utility>

template <typename T>
class ReceptorPropio;

// Hands work from any thread to an object of the GUI thread. The callbacks
// of other threads hold the receiver, so it outlives the object; the
// object's ReceptorPropio closes it when the object goes. The object
// pointer is read and cleared only on the GUI thread, and work posted from
// one thread keeps its order.
template <typename T>
class Receptor {
public:
    // GUI thread, for a callback that already runs there: the object, or
    // none once it is gone.
    T* destino() const
    {
        SOLO_HILO_GUI();
        return destino_;
    }

    // Any thread: runs accion(objeto) on the GUI thread, unless the object
    // is gone by then.
    template <typename F>
    static void enviar(const std::shared_ptr<Receptor>& receptor, F accion)
    {
        // After the application object: nothing is left to deliver to.
        if (!QCoreApplication::instance())
            return;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [receptor, accion = std::move(accion)]() mutable {
                SOLO_HILO_GUI();
                if (receptor->destino_)
                    accion(*receptor->destino_);
            },
            Qt::QueuedConnection);
    }

    template <typename F>
    static void enviar(const ReceptorPropio<T>& receptor, F accion)
    {
        enviar(*receptor, std::move(accion));
    }

private:
    friend class ReceptorPropio<T>;
    explicit Receptor(T& destino) : destino_(&destino) {}

    // GUI thread: nothing is delivered after.
    void cerrar()
    {
        SOLO_HILO_GUI();
        destino_ = nullptr;
    }

    T* destino_;
};

// The one way to make a receptor: a member of its object, closed when the
// object's members go, after its destructor's body; nothing to remember.
template <typename T>
class ReceptorPropio {
public:
    explicit ReceptorPropio(T& destino) : receptor_(new Receptor<T>(destino)) {}
    ~ReceptorPropio() { receptor_->cerrar(); }
    ReceptorPropio(const ReceptorPropio&) = delete;
    ReceptorPropio& operator=(const ReceptorPropio&) = delete;

    const std::shared_ptr<Receptor<T>>& operator*() const { return receptor_; }

private:
    std::shared_ptr<Receptor<T>> receptor_;
};
