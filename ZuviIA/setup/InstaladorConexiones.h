#pragma once

#include "plataforma/Receptor.h"
#include "setup/EstadoPaso.h"
#include "setup/ShellInstalador.h"

#include <QFuture>
#include <QObject>
#include <QStringList>

#include <optional>

class InstaladorSkills;
class Permisos;

// The connections' step: desktop control, LibreOffice, Blender and the
// slicers; the applications found for each, its state, and configuring it
// (the skills pack first, when it is missing). GUI thread only.
class InstaladorConexiones : public QObject {
    Q_OBJECT

public:
    InstaladorConexiones(ShellInstalador& shell, Permisos& permisos, InstaladorSkills& skills,
                         LimitesInstalador limites, QObject* parent = nullptr);

    const EstadosConexiones& estados() const { return estados_; }
    const AppsConexiones& apps() const { return apps_; }
    // What desktop control still lacks ("Accesibilidad", "skill de control"...).
    const QStringList& faltaControlEquipo() const { return faltaControlEquipo_; }

    QFuture<void> comprobar();
    QFuture<void> configurar(Conexion conexion);

signals:
    void estadosCambiados();
    void appsCambiadas();
    void faltaControlEquipoCambiada();

private:
    void fijar(Conexion c, const EstadoPaso& e);
    QStringList buscarApps(Conexion c) const;
    bool skillInstalada(const QString& skill) const;
    QFuture<EstadoPaso> estado(Conexion c);
    // Empty when it went well, else the sentence the connection shows.
    QFuture<std::optional<QString>> accion(Conexion c);

    ShellInstalador& shell_;
    Permisos& permisos_;
    InstaladorSkills& skills_;
    const LimitesInstalador limites_;

    EstadosConexiones estados_;
    AppsConexiones apps_;
    QStringList faltaControlEquipo_;
    ReceptorPropio<InstaladorConexiones> receptor_{*this};
};
