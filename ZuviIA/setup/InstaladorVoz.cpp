#include "setup/InstaladorVoz.h"

#include "audio/VozNeural.h"
#include "core/Cambiar.h"
#include "core/Futuros.h"
#include "core/Registro.h"
#include "plataforma/Ajustes.h"
#include "plataforma/HiloGui.h"
#include "plataforma/Reloj.h"
#include "setup/ScriptsInstalador.h"

#include <QFile>

#include <signal.h>

namespace {

constexpr int vueltasEspera = 120;
constexpr std::chrono::seconds pausaEspera{1};

}

InstaladorVoz::InstaladorVoz(ShellInstalador& shell, Ajustes& ajustes, VozNeural& voz, LimitesInstalador limites,
                             QObject* parent)
    : QObject(parent), shell_(shell), ajustes_(ajustes), voz_(voz), limites_(limites)
{
}

void InstaladorVoz::setEstado(const EstadoPaso& valor)
{
    SOLO_HILO_GUI();
    if (cambiar(estado_, valor))
        emit estadoCambiado();
}

void InstaladorVoz::comprobar() { setEstado(EstadoPaso::refrescado(estado_, estadoVisto())); }

QFuture<void> InstaladorVoz::instalar()
{
    auto promesa = std::make_shared<QPromise<void>>();
    promesa->start();
    if (instalando_) {
        promesa->finish();
        return promesa->future();
    }
    cancelada_ = false;
    setInstalando(true);
    setEstado(EstadoPaso::trabajando());
    shell_.anotar(QStringLiteral("▸ Instalando la voz natural local (Qwen3-TTS)…"));
    shell_.anotar(QStringLiteral("Revisando este computador…"));
    // Measured again: memory or disk may have changed since the card said.
    Futuros::luego(planear(), *receptor_, [this, promesa](const MaquinaVoz::Plan& plan) {
        if (cancelada_) {
            shell_.anotar(QStringLiteral("  ✗ Instalación de la voz natural cancelada."));
            terminar(promesa, estadoVisto());
            return;
        }
        if (!plan.posible) {
            shell_.anotar(QStringLiteral("  ✗ ") + plan.rechazo);
            Registro::anotar(QStringLiteral("Voz natural: ") + plan.rechazo);
            terminar(promesa, EstadoPaso::error(plan.rechazo));
            return;
        }
        shell_.anotar(plan.resumen);
        correrScript(promesa, plan);
    });
    return promesa->future();
}

QFuture<MaquinaVoz::Plan> InstaladorVoz::planear()
{
    return Futuros::luego(shell_.correr(MaquinaVoz::sonda(), false, {VozNeural::carpeta()}, limites_.sonda), *receptor_,
                          [this](const ResultadoShell& r) {
                              const MaquinaVoz::Plan plan = MaquinaVoz::planear(MaquinaVoz::leerSonda(r.salida),
                                                                                VozNeural::descargaGB);
                              if (plan_ != plan) {
                                  plan_ = plan;
                                  emit planCambiado();
                              }
                              return plan;
                          });
}

void InstaladorVoz::medirMaquina()
{
    if (plan_ || midiendo_)
        return;
    midiendo_ = true;
    Futuros::luego(planear(), *receptor_, [this](const MaquinaVoz::Plan&) { midiendo_ = false; });
}

void InstaladorVoz::correrScript(Promesa promesa, const MaquinaVoz::Plan& plan)
{
    // The check run at the end speaks with the reference voice.
    VozNeural::prepararReferencia(false, voz_.recursos());
    const QStringList argumentos{VozNeural::carpeta(),
                                 QString::fromLatin1(VozNeural::modelo),
                                 QString::fromLatin1(VozNeural::marcaInstalada),
                                 QString::fromLatin1(VozNeural::modeloDiseno),
                                 voz_.recursos() + QStringLiteral("/Voz/servidor_voz.py"),
                                 QString::number(VozNeural::descargaGB),
                                 plan.indice,
                                 QString::fromLatin1(MaquinaVoz::torch),
                                 QString::fromLatin1(MaquinaVoz::torchaudio),
                                 plan.disenador ? QStringLiteral("1") : QStringLiteral("0")};
    const auto script = shell_.correr(ScriptsInstalador::instalarVoz(), true, argumentos, limites_.voz,
                                      [receptor = *receptor_](qint64 grupo) {
                                          // The runner outlives the step: it may tell of the end too late.
                                          if (InstaladorVoz* yo = receptor->destino())
                                              yo->grupo_ = grupo;
                                      });
    Futuros::luego(script, *receptor_, [this, promesa](const ResultadoShell& r) { terminarScript(promesa, r); });
}

void InstaladorVoz::terminarScript(Promesa promesa, const ResultadoShell& r)
{
    if (cancelada_) {
        // A part-downloaded file would pass for a whole one later.
        QFile::remove(VozNeural::carpeta() + QStringLiteral("/modelos/huella_voz.onnx.parte"));
        shell_.anotar(QStringLiteral("  ✗ Instalación de la voz natural cancelada."));
        terminar(promesa, estadoVisto());
        return;
    }
    if (!r.ok || !VozNeural::instalada()) {
        const QString motivo = ScriptsInstalador::falloVoz(r.salida, r.agotado, limites_.voz);
        Registro::anotar(QStringLiteral("Voz natural: ") + motivo);
        terminar(promesa, EstadoPaso::error(motivo));
        return;
    }
    // Switched on only where it starts speaking soon enough; otherwise it
    // stays installed, off, and the card says how long it took.
    const std::optional<int> primera = ScriptsInstalador::primeraMuestraMs(r.salida);
    if (primera)
        ajustes_.escribir(TextosVoz::claveMedida, *primera);
    else
        ajustes_.quitar(TextosVoz::claveMedida);
    if (primera && *primera > TextosVoz::maximoPrimeraMs) {
        ajustes_.escribir(QStringLiteral("vozNeural"), false);
        voz_.detener();
        terminar(promesa, estadoVisto());
        return;
    }
    ajustes_.escribir(QStringLiteral("vozNeural"), true);
    voz_.reiniciar();
    setEstado(EstadoPaso::listo(QStringLiteral("Cargando…")));
    esperar(promesa, 0);
}

void InstaladorVoz::cancelar()
{
    if (!instalando_ || cancelada_)
        return;
    // While the computer is measured there is no script yet: the install
    // stops when the measure comes back.
    cancelada_ = true;
    if (grupo_ > 0)
        ::kill(-pid_t(grupo_), SIGKILL);
}

void InstaladorVoz::esperar(Promesa promesa, int vueltas)
{
    const bool apagada = ajustes_.booleanoOpcional(QStringLiteral("vozNeural")) == false;
    if ((voz_.estado().listaParaHablar() && !apagada) || vueltas >= vueltasEspera) {
        terminar(promesa, estadoVisto());
        return;
    }
    shell_.reloj().despues(pausaEspera, this, [this, promesa, vueltas] { esperar(promesa, vueltas + 1); }).soltar();
}

void InstaladorVoz::terminar(Promesa promesa, const EstadoPaso& estado)
{
    setEstado(estado);
    setInstalando(false);
    promesa->finish();
}

void InstaladorVoz::setInstalando(bool valor)
{
    SOLO_HILO_GUI();
    if (cambiar(instalando_, valor))
        emit instalandoCambiado();
}

bool InstaladorVoz::lista() const { return voz_.estado().listaParaHablar() && VozNeural::activada(ajustes_); }

EstadoPaso InstaladorVoz::estadoVisto() const
{
    const TextosVoz::Vista v = vista();
    return VozNeural::instalada() ? EstadoPaso::listo(v.insignia) : EstadoPaso{EstadoPaso::Tipo::falta, v.insignia};
}

TextosVoz::Vista InstaladorVoz::vista() const
{
    const QString aqui = !plan_ ? QString() : plan_->posible ? plan_->resumen : plan_->rechazo;
    const bool planeada = plan_ && plan_->posible;
    TextosVoz::Vista v = TextosVoz::vista(VozNeural::instalada(), VozNeural::activada(ajustes_), voz_.estado(), aqui,
                                          TextosVoz::medida(ajustes_),
                                          planeada ? plan_->descargaGB : VozNeural::descargaGB);
    // Installed without the designer: the card says what is missing and why.
    if (VozNeural::instalada() && plan_ && !plan_->sinDisenador.isEmpty())
        v.tarjeta += u' ' + plan_->sinDisenador;
    return v;
}

void InstaladorVoz::refrescar()
{
    if (estado_.es(EstadoPaso::Tipo::trabajando) && instalando_)
        return;
    setEstado(estadoVisto());
}
