#pragma once

#include "settings/EntornoAjustes.h"
#include "settings/FormularioAjustes.h"
#include "plataforma/ComprobacionPermisos.h"

#include <optional>

class QCheckBox;
class QLabel;
class QPushButton;

// When the zuvi listens and what wakes it: always-on listening, "Oye
// Zuvi", group mode, opening at login and the "Modo proyectos" launcher.
// The switches show what was stored when the section was shown and act
// only on the user's hand.
class SeccionEscucha : public FormularioAjustes {
    Q_OBJECT

public:
    static constexpr const char* atajoListo = "Listo: búscalo como «Modo proyectos» entre tus aplicaciones.";

    SeccionEscucha(const EntornoAjustes& entorno, QWidget* parent = nullptr);

    // What the user reads when the login item could not be changed.
    static QString mensajeInicio(bool on);
    // Why listening is off whatever the switches hold; empty when it can listen.
    static QString textoSinEscucha(const std::optional<ComprobacionPermisos::Respuesta>& r);

    QCheckBox* siempre() const { return siempre_; }
    QCheckBox* oye() const { return oye_; }
    QCheckBox* grupo() const { return grupo_; }
    QCheckBox* alEncender() const { return alEncender_; }
    QLabel* errorInicio() const { return errorInicio_; }
    QLabel* atajo() const { return atajo_; }
    QPushButton* crearAtajo() const { return crearAtajo_; }
    QLabel* sinEscucha() const { return sinEscucha_; }

private:
    void cambiarSiempre(bool on);
    void cambiarInicio(bool on);
    void crear();
    void seguirPermisos();
    void seguirLanzador();

    EntornoAjustes entorno_;
    QCheckBox* siempre_ = nullptr;
    QCheckBox* oye_ = nullptr;
    QCheckBox* grupo_ = nullptr;
    QCheckBox* alEncender_ = nullptr;
    QLabel* errorInicio_ = nullptr;
    QLabel* atajo_ = nullptr;
    QLabel* sinEscucha_ = nullptr;
    QPushButton* crearAtajo_ = nullptr;
};
