// The local neural voice: install, switch on, start and wait for it.
#include "setup/Instalador.h"

#include "audio/VozNeural.h"
#include "core/Cambiar.h"
#include "core/Futuros.h"
#include "core/Registro.h"
#include "plataforma/Ajustes.h"
#include "plataforma/Reloj.h"
#include "setup/ScriptsInstalador.h"
#include "plataforma/HiloGui.h"

#include <QFile>

#include <signal.h>

namespace {

constexpr int vueltasEspera = 120;
constexpr std::chrono::seconds pausaEspera{1};

}

QFuture<void> Instalador::instalarVozNeural()
{
    auto promesa = std::make_shared<QPromise<void>>();
    promesa->start();
    if (instalandoVoz_) {
        promesa->finish();
        return promesa->future();
    }
    vozCancelada_ = false;
    setInstalandoVoz(true);
    setEstadoVoz(EstadoPaso::trabajando());
    anotar(QStringLiteral("▸ Instalando la voz natural local (Qwen3-TTS)…"));
    anotar(QStringLiteral("Revisando este computador…"));
    // Measured again: memory or disk may have changed since the card said.
    Futuros::luego(planearVoz(), receptor_, [this, promesa](const MaquinaVoz::Plan& plan) {
        if (vozCancelada_) {
            anotar(QStringLiteral("  ✗ Instalación de la voz natural cancelada."));
            terminarVoz(promesa, estadoVozVisto());
            return;
        }
        if (!plan.posible) {
            anotar(QStringLiteral("  ✗ ") + plan.rechazo);
            Registro::anotar(QStringLiteral("Voz natural: ") + plan.rechazo);
            terminarVoz(promesa, EstadoPaso::error(plan.rechazo));
            return;
        }
        anotar(plan.resumen);
        correrScriptVoz(promesa, plan);
    });
    return promesa->future();
}

QFuture<MaquinaVoz::Plan> Instalador::planearVoz()
{
    return Futuros::luego(shellConSalida(MaquinaVoz::sonda(), false, {VozNeural::carpeta()}, bordes_.limites.sonda),
                          receptor_, [this](const ResultadoShell& r) {
                              const MaquinaVoz::Plan plan = MaquinaVoz::planear(MaquinaVoz::leerSonda(r.salida),
                                                                                VozNeural::descargaGB);
                              if (planVoz_ != plan) {
                                  planVoz_ = plan;
                                  emit planVozCambiado();
                              }
                              return plan;
                          });
}

void Instalador::medirMaquinaVoz()
{
    if (planVoz_ || midiendoVoz_)
        return;
    midiendoVoz_ = true;
    Futuros::luego(planearVoz(), receptor_, [this](const MaquinaVoz::Plan&) { midiendoVoz_ = false; });
}

void Instalador::correrScriptVoz(std::shared_ptr<QPromise<void>> promesa, const MaquinaVoz::Plan& plan)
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
    const auto script = shellConSalida(ScriptsInstalador::instalarVoz(), true, argumentos, bordes_.limites.voz,
                                       [this](qint64 grupo) { grupoVoz_ = grupo; });
    Futuros::luego(script, receptor_, [this, promesa](const ResultadoShell& r) { terminarScriptVoz(promesa, r); });
}

void Instalador::terminarScriptVoz(std::shared_ptr<QPromise<void>> promesa, const ResultadoShell& r)
{
    if (vozCancelada_) {
        // A part-downloaded file would pass for a whole one later.
        QFile::remove(VozNeural::carpeta() + QStringLiteral("/modelos/huella_voz.onnx.parte"));
        anotar(QStringLiteral("  ✗ Instalación de la voz natural cancelada."));
        terminarVoz(promesa, estadoVozVisto());
        return;
    }
    if (!r.ok || !VozNeural::instalada()) {
        const QString motivo = ScriptsInstalador::falloVoz(r.salida, r.agotado, bordes_.limites.voz);
        Registro::anotar(QStringLiteral("Voz natural: ") + motivo);
        terminarVoz(promesa, EstadoPaso::error(motivo));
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
        terminarVoz(promesa, estadoVozVisto());
        return;
    }
    ajustes_.escribir(QStringLiteral("vozNeural"), true);
    voz_.reiniciar();
    setEstadoVoz(EstadoPaso::listo(QStringLiteral("Cargando…")));
    esperarVoz(promesa, 0);
}

void Instalador::cancelarVozNeural()
{
    if (!instalandoVoz_ || vozCancelada_)
        return;
    // While the computer is measured there is no script yet: the install
    // stops when the measure comes back.
    vozCancelada_ = true;
    if (grupoVoz_ > 0)
        ::kill(-pid_t(grupoVoz_), SIGKILL);
}

void Instalador::esperarVoz(std::shared_ptr<QPromise<void>> promesa, int vueltas)
{
    const bool apagada = ajustes_.booleanoOpcional(QStringLiteral("vozNeural")) == false;
    if ((voz_.estado().listaParaHablar() && !apagada) || vueltas >= vueltasEspera) {
        terminarVoz(promesa, estadoVozVisto());
        return;
    }
    reloj_.despues(pausaEspera, this, [this, promesa, vueltas] { esperarVoz(promesa, vueltas + 1); }).soltar();
}

void Instalador::terminarVoz(std::shared_ptr<QPromise<void>> promesa, const EstadoPaso& estado)
{
    setEstadoVoz(estado);
    setInstalandoVoz(false);
    promesa->finish();
}

void Instalador::setInstalandoVoz(bool valor)
{
    SOLO_HILO_GUI();
    if (cambiar(instalandoVoz_, valor))
        emit instalandoVozCambiado();
}

bool Instalador::vozNeuralLista() const { return voz_.estado().listaParaHablar() && VozNeural::activada(ajustes_); }

EstadoPaso Instalador::estadoVozVisto() const
{
    const TextosVoz::Vista v = vistaVoz();
    return VozNeural::instalada() ? EstadoPaso::listo(v.insignia) : EstadoPaso{EstadoPaso::Tipo::falta, v.insignia};
}

TextosVoz::Vista Instalador::vistaVoz() const
{
    const QString aqui = !planVoz_ ? QString() : planVoz_->posible ? planVoz_->resumen : planVoz_->rechazo;
    const bool planeada = planVoz_ && planVoz_->posible;
    TextosVoz::Vista v = TextosVoz::vista(VozNeural::instalada(), VozNeural::activada(ajustes_), voz_.estado(), aqui,
                                          TextosVoz::medida(ajustes_),
                                          planeada ? planVoz_->descargaGB : VozNeural::descargaGB);
    // Installed without the designer: the card says what is missing and why.
    if (VozNeural::instalada() && planVoz_ && !planVoz_->sinDisenador.isEmpty())
        v.tarjeta += u' ' + planVoz_->sinDisenador;
    return v;
}

void Instalador::refrescarVozNeural()
{
    if (estadoVoz_.es(EstadoPaso::Tipo::trabajando) && instalandoVoz_)
        return;
    setEstadoVoz(estadoVozVisto());
}
