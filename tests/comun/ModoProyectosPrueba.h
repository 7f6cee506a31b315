#pragma once

#include "projects/ModoProyectos.h"

// Puts projects mode in the state a view test needs, with its signals, as
// the room's engine would.
struct ModoProyectosPrueba {
    ModoProyectos& m;

    void activo(bool v) { m.setActivo(v); }
    void estado(ModoProyectos::Estado v) { m.setEstado(v); }
    void fase(FaseDialogo v) { m.ruta_.preguntar(v); }
    void transcripcion(const QString& v)
    {
        m.valores_.transcripcion = v;
        emit m.transcripcionCambiada();
    }
    void ultimaFrase(const QString& v)
    {
        m.valores_.ultimaFrase = v;
        emit m.ultimaFraseCambiada();
    }
    void nivel(float v)
    {
        m.valores_.nivel = v;
        emit m.nivelCambiado();
    }
    void aviso(const std::optional<QString>& v)
    {
        m.valores_.aviso = v;
        emit m.avisoCambiado();
    }
    void cancelaEco(bool v)
    {
        m.valores_.cancelaEco = v;
        emit m.cancelaEcoCambiado();
    }
    void musicaDeFondo(bool v)
    {
        m.valores_.musicaDeFondo = v;
        emit m.musicaDeFondoCambiada();
    }
};
