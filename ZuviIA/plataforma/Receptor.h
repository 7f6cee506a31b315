#pragma once

#include "plataforma/HiloGui.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>

#include <memory>
#include <type_traits>

// Hands work from any thread to an object of the GUI thread. The callbacks
// of other threads hold the receiver, so it outlives the object; the object
// closes it when it goes. The object pointer is read and cleared only on
// the GUI thread, and work posted from one thread keeps its order.
template <typename T>
class Receptor {
public:
    static std::shared_ptr<Receptor> para(T& destino) { return std::make_shared<Receptor>(destino); }
    explicit Receptor(T& destino) : destino_(&destino) {}

    // For an object with no receptor of its own: one that closes when the
    // object is destroyed.
    static std::shared_ptr<Receptor> mientrasViva(T& destino) requires std::is_base_of_v<QObject, T>
    {
        auto receptor = para(destino);
        QObject::connect(&destino, &QObject::destroyed, [receptor] { receptor->cerrar(); });
        return receptor;
    }

    // GUI thread, from the object's destructor: nothing is delivered after.
    void cerrar()
    {
        SOLO_HILO_GUI();
        destino_ = nullptr;
    }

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

private:
    T* destino_;
};

// The receptor as a member: it closes when its object goes, for an object
// with nothing else to do in its destructor.
template <typename T>
class ReceptorPropio {
public:
    explicit ReceptorPropio(T& destino) : receptor_(Receptor<T>::para(destino)) {}
    ~ReceptorPropio() { receptor_->cerrar(); }
    ReceptorPropio(const ReceptorPropio&) = delete;
    ReceptorPropio& operator=(const ReceptorPropio&) = delete;

    const std::shared_ptr<Receptor<T>>& operator*() const { return receptor_; }

private:
    std::shared_ptr<Receptor<T>> receptor_;
};
