#pragma once

#include "audio/SalidaVoz.h"

#include <QString>

#include <memory>
#include <mutex>
#include <optional>

// The conversation engine's speaking side: speech turns through a player
// of its own, numbered so that only the end of the newest one says the
// engine no longer speaks. Any thread.
class HablaConversacion {
public:
    explicit HablaConversacion(SalidaVoz::Capas capas);
    // Nothing of a speech turn calls in after it.
    ~HablaConversacion();
    HablaConversacion(const HablaConversacion&) = delete;
    HablaConversacion& operator=(const HablaConversacion&) = delete;

    // One speech turn (see SalidaVoz::hablar); hablando() until it ends,
    // unless a newer turn or callar came first.
    void hablar(const QString& texto, const std::optional<QString>& voz, float velocidad,
                SalidaVoz::AlTerminar alTerminar);
    // Stops speaking; every earlier speech turn becomes stale.
    void callar();
    bool hablando() const;

private:
    mutable std::mutex lock_;
    // Guarded by lock_.
    int turno_ = 0;
    bool hablando_ = false;

    // Last, so it goes first: its turns call back into the fields above.
    std::unique_ptr<SalidaVoz> salida_;
};
