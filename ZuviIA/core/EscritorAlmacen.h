#pragma once

#include "core/Codificacion.h"
#include "core/Modelos.h"

#include <QList>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

// Writes the conversation store on a thread of its own, in order. A
// request made while another is being written replaces the one still
// waiting, so a burst of saves ends in one write of the newest state.
// Messages still held as the file's bytes are written from those bytes,
// so a save encodes only what was decoded.
class EscritorAlmacen {
public:
    struct Instantanea {
        // Copies that share their data with the store's list.
        QList<Conversacion> conversaciones;
        QList<Codificacion::Ilegible> ilegibles;
    };

    // The thread's side.
    struct Estado;

    // Why the last write failed, or none once one succeeds again.
    using AlCambiarFallo = std::function<void(const std::optional<QString>& motivo)>;

    // `alCambiarFallo` runs on the writing thread each time a run of
    // failures starts or ends.
    explicit EscritorAlmacen(const QString& archivo, AlCambiarFallo alCambiarFallo = {});
    // Writes what is still waiting, however long the disk takes (a line in
    // the log says so after a few seconds).
    ~EscritorAlmacen();
    EscritorAlmacen(const EscritorAlmacen&) = delete;
    EscritorAlmacen& operator=(const EscritorAlmacen&) = delete;

    // Returns at once.
    void pedir(Instantanea instantanea);
    // Takes back the request the thread has not begun, after the copy it
    // may be making of an earlier one: from then on the store's list is
    // shared with nothing here. True when a request was taken back, to be
    // asked for again.
    bool retirar();
    // Until every request so far has been written or has failed.
    void esperar();
    // As esperar, up to `limite`; false when a write is still under way.
    bool esperar(std::chrono::milliseconds limite);

    // Until every writer of `archivo` in this process has done what it
    // was asked: a reader of the file sees the last save. False when one
    // of them failed its last write.
    static bool esperarArchivo(const QString& archivo);

private:
    std::shared_ptr<Estado> estado_;
    std::thread hilo_;
};
