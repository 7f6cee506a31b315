#include "audio/HablaConversacion.h"

HablaConversacion::HablaConversacion(SalidaVoz::Capas capas) : salida_(std::make_unique<SalidaVoz>(std::move(capas))) {}

HablaConversacion::~HablaConversacion() { salida_.reset(); }

void HablaConversacion::hablar(const QString& texto, const std::optional<QString>& voz, float velocidad,
                               SalidaVoz::AlTerminar alTerminar)
{
    int turno;
    {
        std::lock_guard g(lock_);
        turno = ++turno_;
        hablando_ = true;
    }
    salida_->hablar(texto, voz, velocidad, [this, turno, alTerminar = std::move(alTerminar)](FinHabla fin) {
        {
            std::lock_guard g(lock_);
            if (turno == turno_)
                hablando_ = false;
        }
        if (alTerminar)
            alTerminar(fin);
    });
}

void HablaConversacion::callar()
{
    {
        std::lock_guard g(lock_);
        ++turno_;
        hablando_ = false;
    }
    salida_->callar();
}

bool HablaConversacion::hablando() const
{
    std::lock_guard g(lock_);
    return hablando_;
}
