#include "setup/InstaladorConexiones.h"

#include "core/Cambiar.h"
#include "core/Futuros.h"
#include "plataforma/EntradaEscritorio.h"
#include "plataforma/Permisos.h"
#include "setup/InstaladorSkills.h"
#include "setup/ScriptsInstalador.h"

#include <QFileInfo>

namespace {

QString skillDe(Conexion c)
{
    switch (c) {
    case Conexion::mac:
        return QStringLiteral("zuvi-ia-control-mac");
    case Conexion::office:
        return QStringLiteral("zuvi-ia-office");
    case Conexion::impresora:
        return QStringLiteral("zuvi-ia-impresion-3d");
    case Conexion::blender:
        break;
    }
    return {};
}

void agregarUnico(QStringList& lista, const QString& nombre)
{
    if (!lista.contains(nombre))
        lista << nombre;
}

}

InstaladorConexiones::InstaladorConexiones(ShellInstalador& shell, Permisos& permisos, InstaladorSkills& skills,
                                           LimitesInstalador limites, QObject* parent)
    : QObject(parent), shell_(shell), permisos_(permisos), skills_(skills), limites_(limites)
{
}

void InstaladorConexiones::fijar(Conexion c, const EstadoPaso& e)
{
    if (cambiar(estados_, c, e))
        emit estadosCambiados();
}

QStringList InstaladorConexiones::buscarApps(Conexion c) const
{
    QStringList nombres;
    for (const QString& archivo : Conexiones::apps(c)) {
        const auto ruta = EntradaEscritorio::buscar(archivo);
        if (!ruta)
            continue;
        const auto claves = EntradaEscritorio::leerArchivo(*ruta);
        const QString nombre = claves ? claves->value(QStringLiteral("Name")) : QString();
        agregarUnico(nombres, nombre.isEmpty() ? QFileInfo(*ruta).completeBaseName() : nombre);
    }
    return nombres;
}

bool InstaladorConexiones::skillInstalada(const QString& skill) const
{
    return QFileInfo::exists(shell_.home() + QStringLiteral("/.claude/skills/") + skill + QStringLiteral("/SKILL.md"));
}

QFuture<EstadoPaso> InstaladorConexiones::estado(Conexion c)
{
    const QStringList apps = apps_.value(c);
    const auto porSkill = [this, c] {
        return QtFuture::makeReadyFuture(skillInstalada(skillDe(c)) ? EstadoPaso::listo() : EstadoPaso::falta());
    };
    switch (c) {
    case Conexion::mac: {
        QStringList faltan;
        if (!permisos_.accesibilidad())
            faltan << QStringLiteral("Accesibilidad");
        if (!permisos_.grabacionPantalla())
            faltan << QStringLiteral("Grabación de pantalla");
        if (!skillInstalada(skillDe(c)))
            faltan << QStringLiteral("skill de control");
        if (cambiar(faltaControlEquipo_, faltan))
            emit faltaControlEquipoCambiada();
        // No setting grants the rest on Wayland: what Linux allows is done
        // once the skill is there.
        if (faltan.contains(QStringLiteral("skill de control")))
            return QtFuture::makeReadyFuture(EstadoPaso::falta());
        return QtFuture::makeReadyFuture(faltan.isEmpty() ? EstadoPaso::listo()
                                                          : EstadoPaso::listo(QStringLiteral("Limitado en Wayland")));
    }
    case Conexion::office:
        if (apps.isEmpty())
            return QtFuture::makeReadyFuture(EstadoPaso::error(QStringLiteral("LibreOffice no está instalado")));
        return porSkill();
    case Conexion::impresora:
        if (apps.isEmpty())
            return QtFuture::makeReadyFuture(
                EstadoPaso::error(QStringLiteral("No hay laminador (Bambu Studio, Orca, Prusa o Cura)")));
        return porSkill();
    case Conexion::blender:
        if (apps.isEmpty())
            return QtFuture::makeReadyFuture(EstadoPaso::error(QStringLiteral("Blender no está instalado")));
        return shell_.correr(QStringLiteral("claude mcp get blender >/dev/null 2>&1"), false, {}, limites_.sonda)
            .then([](const ResultadoShell& r) { return r.ok ? EstadoPaso::listo() : EstadoPaso::falta(); });
    }
    return QtFuture::makeReadyFuture(EstadoPaso::falta());
}

QFuture<void> InstaladorConexiones::comprobar()
{
    return Futuros::enSerie(*receptor_, Conexiones::todas(), [this](Conexion c) {
        QFuture<QStringList> apps = QtFuture::makeReadyFuture(buscarApps(c));
        // Blender also comes as a program on PATH, a flatpak or a snap.
        if (c == Conexion::blender)
            apps = Futuros::luego(shell_.correr(ScriptsInstalador::sondaBlender(), false, {}, limites_.sonda),
                                  *receptor_, [this](const ResultadoShell& r) {
                                      QStringList nombres = buscarApps(Conexion::blender);
                                      if (r.ok && !r.salida.trimmed().isEmpty())
                                          agregarUnico(nombres, QStringLiteral("Blender"));
                                      return nombres;
                                  });
        auto visto = Futuros::luego(apps, *receptor_, [this, c](const QStringList& nombres) {
            if (!apps_.contains(c) || apps_.value(c) != nombres) {
                apps_.insert(c, nombres);
                emit appsCambiadas();
            }
            return estado(c);
        });
        return Futuros::luego(visto.unwrap(), *receptor_, [this, c](const EstadoPaso& e) {
            // A configuration still running keeps its state.
            const bool enCurso = estados_.value(c, e).es(EstadoPaso::Tipo::trabajando);
            fijar(c, enCurso ? estados_.value(c) : e);
        });
    });
}

QFuture<std::optional<QString>> InstaladorConexiones::accion(Conexion c)
{
    using Fallo = std::optional<QString>;
    switch (c) {
    case Conexion::mac:
        if (!permisos_.accesibilidad() || !permisos_.grabacionPantalla())
            shell_.anotar(
                QStringLiteral("▸ En Wayland ninguna aplicación puede controlar el escritorio ni ver la pantalla "
                               "por su cuenta: para el control del computador entra con una sesión X11 (Xorg)."));
        break;
    case Conexion::blender: {
        shell_.anotar(QStringLiteral("▸ Conectando Blender (Blender Lab MCP)…"));
        const auto limite = limites_.blender;
        return shell_
            .correr(ScriptsInstalador::conectarBlender(), true,
                    {QString::fromLatin1(ScriptsInstalador::repositorioBlenderMcp),
                     QString::fromLatin1(ScriptsInstalador::etiquetaBlenderMcp)},
                    limite)
            .then([limite](const ResultadoShell& r) -> Fallo {
                if (r.ok)
                    return std::nullopt;
                if (r.agotado)
                    return QStringLiteral("No se pudo conectar Blender. ") + ScriptsInstalador::agotado(limite);
                return QStringLiteral("No se pudo conectar Blender. Revisa el registro.");
            });
    }
    case Conexion::office:
    case Conexion::impresora:
        // LibreOffice and the slicers ask for no permission: the skills do it all.
        break;
    }
    return QtFuture::makeReadyFuture(Fallo());
}

QFuture<void> InstaladorConexiones::configurar(Conexion conexion)
{
    shell_.empezarTrabajo();
    fijar(conexion, EstadoPaso::trabajando());
    QFuture<void> antes = skills_.estado().es(EstadoPaso::Tipo::falta) ? skills_.instalar() : Futuros::hecho();
    const auto hecho = Futuros::luego(antes, *receptor_, [this, conexion] { return accion(conexion); }).unwrap();
    auto visto = Futuros::luego(hecho, *receptor_, [this, conexion](const std::optional<QString>& fallo) {
        return estado(conexion).then([fallo](const EstadoPaso& e) {
            return fallo && !e.es(EstadoPaso::Tipo::listo) ? EstadoPaso::error(*fallo) : e;
        });
    });
    return Futuros::luego(visto.unwrap(), *receptor_, [this, conexion](const EstadoPaso& e) {
        fijar(conexion, e);
        shell_.terminarTrabajo();
    });
}
