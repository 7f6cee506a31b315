#pragma once

#include "plataforma/GrupoTareas.h"
#include "plataforma/Permisos.h"
#include "plataforma/Receptor.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>

// The microphone and speech answers of Permisos, asked off the GUI thread
// (listing devices and loading the model take a while) and kept, so views
// show the last answer at once and ask again when it may have changed.
class ComprobacionPermisos : public QObject {
    Q_OBJECT

public:
    struct Respuesta {
        bool microfono = false;
        bool voz = false;
        FaltaReconocimiento falta = FaltaReconocimiento::nada;
        bool listos() const { return microfono && voz; }
        // What recognition lacks; an answer without a piece blames the model.
        FaltaReconocimiento pieza() const
        {
            if (voz)
                return FaltaReconocimiento::nada;
            return falta == FaltaReconocimiento::nada ? FaltaReconocimiento::modelo : falta;
        }
        bool operator==(const Respuesta&) const = default;
    };

    // The questions run in `tareas`.
    ComprobacionPermisos(Permisos& permisos, GrupoTareas& tareas, QObject* parent = nullptr);
    ~ComprobacionPermisos() override;

    // None until the first answer arrives.
    std::optional<Respuesta> ultima() const { return ultima_; }

    // Asks again; `alResponder` runs on `contexto`'s thread with the fresh
    // answer, unless `contexto` is gone. Overlapping questions share one
    // answer: only the latest question's answer is kept.
    void comprobar(QObject* contexto = nullptr, std::function<void(Respuesta)> alResponder = {});

signals:
    void respondida();

private:
    Permisos& permisos_;
    GrupoTareas& tareas_;
    std::optional<Respuesta> ultima_;
    quint64 pregunta_ = 0;
    // Answers reach this object only through it.
    ReceptorPropio<ComprobacionPermisos> receptor_{*this};
};
