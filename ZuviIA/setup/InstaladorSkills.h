#pragma once

#include "plataforma/GrupoTareas.h"
#include "plataforma/Receptor.h"
#include "setup/EstadoPaso.h"

#include <QFuture>
#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>

class ShellInstalador;

// The skills pack's step: what of the application's pack is missing in the
// agents' skill folders, and the copy, one item at a time on a worker.
// GUI thread only.
class InstaladorSkills : public QObject {
    Q_OBJECT

public:
    // `conCodex` says whether Codex is installed, so that its folder is
    // filled too; `trasCopiar` runs once a copy ended, before its future
    // does (what depends on the skills checks again).
    InstaladorSkills(ShellInstalador& shell, QString recursos, std::function<bool()> conCodex,
                     std::function<QFuture<void>()> trasCopiar, QObject* parent = nullptr);

    const QStringList& pack() const { return pack_; }
    const QStringList& faltantes() const { return faltantes_; }
    const EstadoPaso& estado() const { return estado_; }
    double progreso() const { return progreso_; }
    const QStringList& carpetasApoyo() const { return carpetasApoyo_; }
    bool apoyoFaltante() const { return apoyoFaltante_; }

    void comprobar();
    QFuture<void> instalar();
    // At launch: refreshes the application's own skills in the agents'
    // skill folders that already exist.
    static void actualizarPropias();

signals:
    void packCambiado();
    void faltantesCambiadas();
    void estadoCambiado();
    void progresoCambiado();
    void carpetasApoyoCambiadas();
    void apoyoFaltanteCambiado();

private:
    struct Copia;
    QString carpetaPack() const;
    QStringList destinos() const;
    void setEstado(const EstadoPaso& e);
    void setProgreso(double p);
    void copiarSiguiente(std::shared_ptr<Copia> copia);
    void terminarCopia(std::shared_ptr<Copia> copia);

    ShellInstalador& shell_;
    const QString recursos_;
    std::function<bool()> conCodex_;
    std::function<QFuture<void>()> trasCopiar_;

    QStringList pack_;
    QStringList faltantes_;
    EstadoPaso estado_ = EstadoPaso::comprobando();
    double progreso_ = 0;
    QStringList carpetasApoyo_;
    bool apoyoFaltante_ = false;
    ReceptorPropio<InstaladorSkills> receptor_{*this};
    // The copies; they end before the members above go.
    GrupoTareas tareas_;
};
