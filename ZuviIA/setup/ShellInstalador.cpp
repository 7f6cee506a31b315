#include "setup/ShellInstalador.h"

#include "core/DetectorIA.h"
#include "core/EjecutorProceso.h"
#include "core/Registro.h"
#include "plataforma/HiloGui.h"
#include "plataforma/Reloj.h"
#include "setup/ScriptsInstalador.h"
#include "setup/Segador.h"

#include <QDir>
#include <QFile>
#include <QPromise>
#include <QTemporaryDir>
#include <QUuid>

#include <signal.h>

namespace {

// Queued chunks of a finished script land before its result.
constexpr std::chrono::milliseconds asentar{80};

}

struct ShellInstalador::Ejecucion {
    QPromise<ResultadoShell> promesa;
    QString texto;
    QString soloSalida;
    bool agotado = false;
    Temporizador limite;
    std::shared_ptr<ProcesoEnMarcha> proceso;
    pid_t grupo = 0;
    std::unique_ptr<QTemporaryDir> temporal;
    // The reaper's record of its group, in case it never gets to remove it.
    QString registro;
};

ShellInstalador::ShellInstalador(Reloj& reloj, QString home, QObject* parent)
    : QObject(parent), reloj_(reloj), home_(std::move(home))
{
}

ShellInstalador::~ShellInstalador()
{
    for (const auto& ej : ejecuciones_) {
        ej->limite.cancelar();
        if (ej->grupo > 0)
            ::kill(-ej->grupo, SIGKILL);
        ej->temporal.reset();
        if (!ej->registro.isEmpty())
            QFile::remove(ej->registro);
    }
}

// A script's end: what it left in its group goes, and so does its folder.
void ShellInstalador::cerrar(const std::shared_ptr<Ejecucion>& ej)
{
    ej->limite.cancelar();
    ej->proceso.reset();
    if (ej->grupo > 0)
        ::kill(-ej->grupo, SIGKILL);
    ej->grupo = 0;
    ej->temporal.reset();
    if (!ej->registro.isEmpty())
        QFile::remove(ej->registro);
    std::erase(ejecuciones_, ej);
}

void ShellInstalador::anotar(const QString& linea) { agregar(linea + QLatin1Char('\n')); }

void ShellInstalador::agregar(const QString& texto)
{
    SOLO_HILO_GUI();
    if (texto.isEmpty())
        return;
    registro_ += texto;
    emit registroCambiado();
}

void ShellInstalador::empezarTrabajo()
{
    SOLO_HILO_GUI();
    if (++trabajos_ == 1)
        emit trabajandoCambiado();
}

void ShellInstalador::terminarTrabajo()
{
    SOLO_HILO_GUI();
    if (trabajos_ > 0 && --trabajos_ == 0)
        emit trabajandoCambiado();
}

QFuture<ResultadoShell> ShellInstalador::correr(const QString& comando, bool registrar, const QStringList& parametros,
                                                ms limite, std::function<void(qint64)> alLanzar)
{
    auto ej = std::make_shared<Ejecucion>();
    ej->promesa.start();
    QFuture<ResultadoShell> futuro = ej->promesa.future();
    const auto entregar = [ej](bool ok) {
        ej->promesa.addResult(ResultadoShell{ok, ej->texto, ej->soloSalida, ej->agotado});
        ej->promesa.finish();
    };

    // The script's handle is dropped either way.
    const auto receptor = *receptor_;
    const auto alTexto = [receptor, ej, registrar](const QString& trozo) {
        Receptor<ShellInstalador>::enviar(receptor, [ej, registrar, trozo](ShellInstalador& yo) {
            ej->texto += trozo;
            if (registrar)
                yo.agregar(trozo);
        });
    };
    const auto alSalida = [receptor, ej, alTexto](const QString& trozo) {
        alTexto(trozo);
        Receptor<ShellInstalador>::enviar(receptor, [ej, trozo](ShellInstalador&) { ej->soloSalida += trozo; });
    };
    const auto alFin = [receptor, ej, entregar, registrar, limite, alLanzar](int estado) {
        Receptor<ShellInstalador>::enviar(receptor, [ej, entregar, estado, registrar, limite,
                                                     alLanzar](ShellInstalador& yo) {
            yo.cerrar(ej);
            if (alLanzar)
                alLanzar(0);
            if (ej->agotado && registrar)
                yo.anotar(QStringLiteral("  ✗ ") + ScriptsInstalador::agotado(limite));
            yo.reloj_.despues(asentar, &yo, [ej, entregar, estado] { entregar(estado == 0 && !ej->agotado); }).soltar();
        });
    };

    // mktemp and the tools' own temporary files land here, so they go on
    // every path, a killed script's too.
    ej->temporal = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/zuviia-instalador-XXXXXX"));
    EjecutorProceso::Opciones opciones;
    opciones.entorno = EjecutorProceso::entorno(DetectorIA::shellDelUsuario());
    if (ej->temporal->isValid())
        opciones.entorno->insert(QStringLiteral("TMPDIR"), ej->temporal->path());
    // The script runs under the reaper, which the application's death
    // reaches as SIGTERM, so that nothing it started outlives a crash.
    const QString grupos = Segador::carpeta();
    QDir().mkpath(grupos);
    const QString nombre = QStringLiteral("grupo-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    ej->registro = grupos + QLatin1Char('/') + nombre;
    opciones.entorno->insert(QString::fromLatin1(Segador::variable), nombre);
    opciones.senalHuerfano = SIGTERM;
    const QStringList argumentos = QStringList{QStringLiteral("-c"),
                                               Segador::script(),
                                               QStringLiteral("zuviia-segador"),
                                               ej->registro,
                                               ej->temporal->isValid() ? ej->temporal->path() : QString(),
                                               DetectorIA::shellDelUsuario(),
                                               QStringLiteral("-l"),
                                               QStringLiteral("-c"),
                                               ScriptsInstalador::completo(comando),
                                               QStringLiteral("zuviia")}
                                   + parametros;
    try {
        ej->proceso = EjecutorProceso::lanzar(QStringLiteral("/bin/sh"), argumentos, home_, alSalida, alTexto, alFin,
                                              opciones);
    } catch (const ErrorProceso& e) {
        Registro::anotar(QStringLiteral("Instalador: ") + e.mensaje());
        entregar(false);
        return futuro;
    }
    // The group id is the reaper's pid: the script, and curl, npm or an
    // agent it started, go too.
    const qint64 grupo = ej->proceso->pid();
    ej->grupo = pid_t(grupo);
    ejecuciones_.push_back(ej);
    if (alLanzar)
        alLanzar(grupo);
    ej->limite = reloj_.despues(limite, this, [debil = std::weak_ptr<Ejecucion>(ej), grupo] {
        const auto viva = debil.lock();
        if (!viva)
            return;
        viva->agotado = true;
        if (grupo > 0)
            ::kill(-pid_t(grupo), SIGKILL);
    });
    return futuro;
}
