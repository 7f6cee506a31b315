#include "setup/MaquinaVoz.h"

#include <algorithm>
#include <cmath>

namespace MaquinaVoz {

namespace {

struct Arq {
    int mayor, menor;
    bool ptx = false;
};

// The architectures PyTorch 2.8.0's CUDA wheels carry, from its build
// script: CUDA 12.9 dropped Maxwell and Pascal, 12.6 still has them.
struct Indice {
    const char* nombre;
    QList<Arq> arquitecturas;
};
const QList<Indice> indices = {
    {"cu129", {{7, 0}, {7, 5}, {8, 0}, {8, 6}, {9, 0}, {10, 0}, {12, 0}, {12, 0, true}}},
    {"cu126", {{5, 0}, {6, 0}, {7, 0}, {7, 5}, {8, 0}, {8, 6}, {9, 0}}},
};

// CUDA 12.x runs on any driver from 525.60 on (minor-version
// compatibility).
constexpr int controladorMinimo[] = {525, 60};

// What each model takes on a card, in GB as nvidia-smi counts them: the
// weights (bfloat16 on disk: about 2.5 GB the base with its speech
// tokenizer, 4.5 GB the designer) and room for CUDA, the static cache and
// the generation. Before Ampere there is no real bfloat16 and the service
// loads the models in float32, twice the weights.
bool float32(const Gpu& g) { return g.ccMayor < 8; }
int baseGpuGB(const Gpu& g) { return float32(g) ? 6 : 3; }
int disenoGpuGB(const Gpu& g) { return float32(g) ? 11 : 6; }
constexpr int memoriaCpuGB = 6;
constexpr int memoriaConGpuGB = 4;
constexpr int disenoCpuGB = 16;
// Python, PyTorch and the packages besides the models.
constexpr int entornoGB = 4;

// "NVIDIA GeForce RTX 3060", also where the driver leaves the maker out.
QString nombre(const Gpu& g)
{
    return g.nombre.startsWith(QLatin1String("NVIDIA")) ? g.nombre : QStringLiteral("NVIDIA ") + g.nombre;
}

// A cubin runs on its own major version from its minor on; PTX on
// anything newer.
bool lleva(const Indice& i, const Gpu& g)
{
    return std::any_of(i.arquitecturas.cbegin(), i.arquitecturas.cend(), [&g](const Arq& a) {
        if (a.ptx)
            return std::pair(g.ccMayor, g.ccMenor) >= std::pair(a.mayor, a.menor);
        return g.ccMayor == a.mayor && g.ccMenor >= a.menor;
    });
}

bool controladorSirve(const QString& version)
{
    const QStringList partes = version.split(u'.');
    const int mayor = partes.value(0).toInt();
    const int menor = partes.value(1).toInt();
    return std::pair(mayor, menor) >= std::pair(controladorMinimo[0], controladorMinimo[1]);
}

int gb(double valor) { return int(std::lround(valor)); }
int gbDe(int mib) { return int(std::lround(mib / 1024.0)); }

QString cc(const Gpu& g) { return QString::number(g.ccMayor) + u'.' + QString::number(g.ccMenor); }

// Why the voice cannot use this card, or nothing when it can.
QString motivoGpu(const Gpu& g, QString* indice)
{
    if (!controladorSirve(g.controlador))
        return QStringLiteral("su controlador (%1) es anterior al 525.60 que pide PyTorch; actualízalo para usarla")
            .arg(g.controlador);
    for (const Indice& i : indices)
        if (lleva(i, g)) {
            *indice = QString::fromLatin1(i.nombre);
            break;
        }
    if (indice->isEmpty())
        return QStringLiteral("PyTorch ya no trae código para su arquitectura (capacidad %1)").arg(cc(g));
    if (gbDe(g.memoriaMiB) < baseGpuGB(g))
        return (float32(g) ? QStringLiteral("tiene %1 GB de memoria y la voz necesita %2 GB en ella, porque en las "
                                            "GPU anteriores a la serie RTX 30 el modelo ocupa el doble")
                           : QStringLiteral("tiene %1 GB de memoria y la voz necesita %2 GB"))
            .arg(gbDe(g.memoriaMiB))
            .arg(baseGpuGB(g));
    return {};
}

}

QList<Gpu> leerGpus(const QString& csv)
{
    QList<Gpu> gpus;
    for (const QString& linea : csv.split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList c = linea.split(u',');
        if (c.size() != 4)
            continue;
        bool okMemoria = false, okMayor = false, okMenor = false;
        Gpu g{c[0].trimmed(), c[1].trimmed().toInt(&okMemoria), c[2].trimmed()};
        const QStringList capacidad = c[3].trimmed().split(u'.');
        g.ccMayor = capacidad.value(0).toInt(&okMayor);
        g.ccMenor = capacidad.value(1).toInt(&okMenor);
        if (okMemoria && okMayor && okMenor && !g.nombre.isEmpty())
            gpus << g;
    }
    return gpus;
}

Plan planear(const Maquina& m, int descargaGB)
{
    Plan p;
    // Compared as shown, so a refusal never reads "needs 5, has 5".
    const int disco = int(std::floor(m.discoLibreGB));
    const int memoria = gb(m.memoriaGB);

    // The card with the most memory among those the wheels can use.
    const Gpu* elegida = nullptr;
    QStringList descartadas;
    for (const Gpu& g : m.gpus) {
        QString indice;
        const QString motivo = motivoGpu(g, &indice);
        if (!motivo.isEmpty()) {
            descartadas << QStringLiteral("La GPU %1 no se usará: %2.").arg(g.nombre, motivo);
            continue;
        }
        if (!elegida || g.memoriaMiB > elegida->memoriaMiB) {
            elegida = &g;
            p.indice = indice;
        }
    }
    if (!elegida)
        p.indice = QStringLiteral("cpu");
    else
        p.gpu = elegida->nombre;
    p.avisoGpu = elegida ? QString() : descartadas.join(u' ');

    const bool memoriaSabida = m.memoriaGB >= 0;
    const int memoriaMinima = elegida ? memoriaConGpuGB : memoriaCpuGB;
    if (memoriaSabida && memoria < memoriaMinima) {
        p.rechazo = QStringLiteral("La voz natural necesita al menos %1 GB de memoria y este computador tiene %2 GB; "
                                   "seguirá hablando la voz básica.")
                        .arg(memoriaMinima)
                        .arg(memoria);
        return p;
    }

    // The designer runs where the voice does: on the card, whatever the
    // computer's memory, or on the CPU.
    if (elegida ? gbDe(elegida->memoriaMiB) >= disenoGpuGB(*elegida) : !memoriaSabida || memoria >= disenoCpuGB)
        p.disenador = true;
    else
        p.sinDisenador = elegida ? QStringLiteral("Diseñar voces no está disponible en este computador: necesita una "
                                                  "GPU de %1 GB y la %2 tiene %3 GB.")
                                       .arg(disenoGpuGB(*elegida))
                                       .arg(nombre(*elegida))
                                       .arg(gbDe(elegida->memoriaMiB))
                                 : QStringLiteral("Diseñar voces no está disponible en este computador: necesita %1 "
                                                  "GB de memoria y tiene %2 GB.")
                                       .arg(disenoCpuGB)
                                       .arg(memoria);

    // The designer's download is skipped where it cannot run.
    p.descargaGB = p.disenador ? descargaGB : descargaGB / 2;
    const int necesita = p.descargaGB + entornoGB;
    if (m.discoLibreGB >= 0 && disco < necesita) {
        p.rechazo = QStringLiteral(
                        "No hay espacio suficiente: la voz natural necesita unos %1 GB libres y quedan %2 GB.")
                        .arg(necesita)
                        .arg(disco);
        return p;
    }
    p.posible = true;
    p.apagadaProbable = !elegida;

    QStringList texto;
    if (elegida)
        texto << QStringLiteral("Correrá en la GPU %1 (%2 GB) y hablará por trozos: en las GPU recientes cada "
                                "respuesta empieza a sonar en menos de medio segundo.")
                     .arg(nombre(*elegida))
                     .arg(gbDe(elegida->memoriaMiB));
    else
        texto << QStringLiteral("Correrá en la CPU, sin GPU NVIDIA que pueda usar: cada respuesta puede tardar "
                                "varios segundos en empezar a sonar.");
    texto << QStringLiteral("Al instalarla se mide; si tarda más de 3 s queda instalada pero apagada.");
    if (!p.avisoGpu.isEmpty())
        texto << p.avisoGpu;
    if (!p.sinDisenador.isEmpty())
        texto << p.sinDisenador;
    p.resumen = texto.join(u' ');
    return p;
}

QString sonda()
{
    return QStringLiteral(R"SH(D="$1"
while [ ! -d "$D" ]; do D="$(dirname "$D")"; done
echo "== memoria"
sed -n 's/^MemTotal: *\([0-9]*\) kB.*/\1/p' /proc/meminfo
echo "== disco"
df -Pk "$D" | awk 'NR==2 {print $4}'
echo "== gpus"
if command -v nvidia-smi >/dev/null 2>&1; then
  nvidia-smi --query-gpu=name,memory.total,driver_version,compute_cap --format=csv,noheader,nounits 2>/dev/null || true
fi
)SH");
}

Maquina leerSonda(const QString& salida)
{
    Maquina m;
    QString seccion;
    QString gpus;
    for (const QString& linea : salida.split(u'\n')) {
        if (linea.startsWith(QLatin1String("== "))) {
            seccion = linea.mid(3).trimmed();
            continue;
        }
        bool ok = false;
        const double kb = linea.trimmed().toDouble(&ok);
        if (seccion == QLatin1String("memoria") && ok && m.memoriaGB < 0)
            m.memoriaGB = kb * 1024 / 1e9;
        else if (seccion == QLatin1String("disco") && ok && m.discoLibreGB < 0)
            m.discoLibreGB = kb * 1024 / 1e9;
        else if (seccion == QLatin1String("gpus"))
            gpus += linea + u'\n';
    }
    m.gpus = leerGpus(gpus);
    return m;
}

}
