#pragma once

#include "comun/BusPropio.h"
#include "comun/HogarTemporal.h"
#include "comun/ServidorPulsePropio.h"

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <memory>

// What the real zuviia needs for its room to listen, all of the test's own:
// a sound server with its pipe microphone fed, a session bus (its intents'
// name is not taken where other tests' applications take it) and a home
// with the Spanish model installed, which the stand-in library `libreria`
// loads when told to, which is at once.
class SalaPropia {
public:
    explicit SalaPropia(QString libreria) : libreria_(std::move(libreria)) {}

    // False when the server or the bus did not start.
    bool preparar()
    {
        if (!servidor.arrancar() || bus.direccion().isEmpty())
            return false;
        alimentador_ = std::make_unique<AlimentadorTuberia>(servidor.tuberia());
        const QString modelo = hogar.en(".local/share/ZuviIA/reconocimiento/vosk-model-small-es-0.42");
        return QDir().mkpath(modelo) && QFile(modelo + "/soltar").open(QIODevice::WriteOnly);
    }

    QProcessEnvironment entorno() const
    {
        QProcessEnvironment e = hogar.entorno(bus.en(QProcessEnvironment::systemEnvironment()), runtime_.path());
        e.insert("PULSE_SERVER", servidor.direccion());
        e.insert("ZUVI_LIBVOSK", libreria_);
        return e;
    }

    ServidorPulsePropio servidor;
    BusPropio bus;
    HogarTemporal hogar;

private:
    QString libreria_;
    QTemporaryDir runtime_;
    std::unique_ptr<AlimentadorTuberia> alimentador_;
};
