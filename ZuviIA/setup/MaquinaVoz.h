#pragma once

#include <QList>
#include <QString>

// What this computer can run of the natural voice, decided before anything
// is downloaded: the memory, the free disk and each NVIDIA card.
namespace MaquinaVoz {

struct Gpu {
    QString nombre;
    int memoriaMiB = 0;
    QString controlador; // driver version, "535.183.01"
    int ccMayor = 0;     // compute capability
    int ccMenor = 0;
    bool operator==(const Gpu&) const = default;
};

// Negative: not known; the install then decides without it.
struct Maquina {
    double memoriaGB = -1;    // MemTotal
    double discoLibreGB = -1; // where the voice and the models go
    QList<Gpu> gpus;
};

// The PyTorch wheels the install pins: the same versions on every index.
inline constexpr const char* torch = "2.8.0";
inline constexpr const char* torchaudio = "2.8.0";

struct Plan {
    bool posible = false;
    QString rechazo; // why nothing can run here, when not possible
    QString indice;  // the wheel index: "cpu", "cu126", "cu129"
    QString gpu;     // the card the voice runs on; empty: the CPU
    bool disenador = false;
    QString sinDisenador; // why voices cannot be designed here
    int descargaGB = 0;   // what the install downloads here
    // On the CPU the first sound usually comes after the 3 s the install
    // allows, and the voice stays off.
    bool apagadaProbable = false;
    QString avisoGpu; // a card left unused, and why
    QString resumen;  // what runs here and how soon an answer sounds
    bool operator==(const Plan&) const = default;
};

// The rows of `nvidia-smi --query-gpu=name,memory.total,driver_version,
// compute_cap --format=csv,noheader,nounits`; unreadable rows are skipped.
QList<Gpu> leerGpus(const QString& csv);

// The shell script that measures this computer ($1: the voice folder),
// and what it printed, read back.
QString sonda();
Maquina leerSonda(const QString& salida);

Plan planear(const Maquina& m, int descargaGB);

}
