#include "setup/InstaladorSkills.h"

#include "core/Cambiar.h"
#include "core/Futuros.h"
#include "plataforma/Carpetas.h"
#include "setup/PaqueteSkills.h"
#include "setup/ShellInstalador.h"

#include <QFileInfo>
#include <QPromise>

struct InstaladorSkills::Copia {
    QStringList items;
    int skills = 0; // the first `skills` items are skills, the rest support
    QStringList destinos;
    int hechos = 0;
    QStringList fallos;
    int fallosSkills = 0;
    QPromise<void> promesa;
};

InstaladorSkills::InstaladorSkills(ShellInstalador& shell, QString recursos, std::function<bool()> conCodex,
                                   std::function<QFuture<void>()> trasCopiar, QObject* parent)
    : QObject(parent), shell_(shell), recursos_(std::move(recursos)), conCodex_(std::move(conCodex)),
      trasCopiar_(std::move(trasCopiar))
{
}

void InstaladorSkills::setEstado(const EstadoPaso& e)
{
    if (cambiar(estado_, e))
        emit estadoCambiado();
}

void InstaladorSkills::setProgreso(double p)
{
    if (cambiar(progreso_, p))
        emit progresoCambiado();
}

QString InstaladorSkills::carpetaPack() const
{
    const QString pack = recursos_ + QStringLiteral("/SkillsPack");
    return QFileInfo(pack).isDir() ? pack : QString();
}

QStringList InstaladorSkills::destinos() const
{
    QStringList destinos{shell_.home() + QStringLiteral("/.claude/skills")};
    if (conCodex_())
        destinos << shell_.home() + QStringLiteral("/.codex/skills");
    return destinos;
}

void InstaladorSkills::comprobar()
{
    const QString pack = carpetaPack();
    const PaqueteSkills::Contenido c = PaqueteSkills::listar(pack);
    const QStringList destinos = this->destinos();
    QStringList faltantes;
    for (const QString& s : c.skills)
        for (const QString& d : destinos)
            if (!PaqueteSkills::presente(d, s)) {
                faltantes << s;
                break;
            }
    bool apoyo = false;
    for (const QString& a : c.apoyo)
        for (const QString& d : destinos)
            apoyo = apoyo || !PaqueteSkills::estaCompleta(pack + QLatin1Char('/') + a, d + QLatin1Char('/') + a);

    if (cambiar(pack_, c.skills))
        emit packCambiado();
    if (cambiar(carpetasApoyo_, c.apoyo))
        emit carpetasApoyoCambiadas();
    if (cambiar(faltantes_, faltantes))
        emit faltantesCambiadas();
    if (cambiar(apoyoFaltante_, apoyo))
        emit apoyoFaltanteCambiado();
    EstadoPaso visto = faltantes.isEmpty() && !apoyo
                           ? EstadoPaso::listo(QStringLiteral("%1 skills").arg(c.skills.size()))
                           : EstadoPaso::falta();
    // A missing pack is a broken application, never "listo".
    if (pack.isEmpty())
        visto = EstadoPaso::error(QStringLiteral("La app no incluye el paquete de skills."));
    setEstado(EstadoPaso::refrescado(estado_, visto));
}

QFuture<void> InstaladorSkills::instalar()
{
    if (carpetaPack().isEmpty()) {
        setEstado(EstadoPaso::error(QStringLiteral("La app no incluye el paquete de skills.")));
        return Futuros::hecho();
    }
    shell_.empezarTrabajo();
    setEstado(EstadoPaso::trabajando());
    setProgreso(0);
    auto copia = std::make_shared<Copia>();
    copia->items = faltantes_ + carpetasApoyo_;
    copia->skills = int(faltantes_.size());
    copia->destinos = destinos();
    copia->promesa.start();
    QFuture<void> futuro = copia->promesa.future();
    copiarSiguiente(copia);
    return futuro;
}

void InstaladorSkills::copiarSiguiente(std::shared_ptr<Copia> copia)
{
    if (copia->hechos >= copia->items.size()) {
        terminarCopia(copia);
        return;
    }
    const QString item = copia->items.at(copia->hechos);
    const QString origen = carpetaPack() + QLatin1Char('/') + item;
    const auto copiado = tareas_.lanzar([item, origen, destinos = copia->destinos]() -> std::optional<QString> {
        for (const QString& d : destinos) {
            if (auto fallo = PaqueteSkills::completar(origen, d + QLatin1Char('/') + item))
                return item + QStringLiteral(": ") + *fallo;
        }
        return std::nullopt;
    });
    Futuros::luego(copiado, *receptor_, [this, copia](const std::optional<QString>& fallo) {
        if (fallo) {
            copia->fallos << *fallo;
            if (copia->hechos < copia->skills)
                ++copia->fallosSkills;
        }
        ++copia->hechos;
        setProgreso(double(copia->hechos) / double(std::max<qsizetype>(copia->items.size(), 1)));
        copiarSiguiente(copia);
    });
}

void InstaladorSkills::terminarCopia(std::shared_ptr<Copia> copia)
{
    shell_.anotar(PaqueteSkills::lineaResultado(copia->skills, copia->fallosSkills, carpetasApoyo_));
    for (const QString& f : copia->fallos)
        shell_.anotar(QStringLiteral("  ✗ ") + f);
    // The copy's own result replaces the `trabajando` it set.
    setEstado(EstadoPaso::comprobando());
    comprobar();
    if (!copia->fallos.isEmpty())
        setEstado(EstadoPaso::error(
            PaqueteSkills::textoError(copia->fallosSkills, int(copia->fallos.size()) - copia->fallosSkills)));
    shell_.terminarTrabajo();
    Futuros::luego(trasCopiar_(), *receptor_, [copia] { copia->promesa.finish(); });
}

void InstaladorSkills::actualizarPropias()
{
    PaqueteSkills::actualizarPropias(Carpetas::recursos() + QStringLiteral("/SkillsPack"), Carpetas::inicio());
}
