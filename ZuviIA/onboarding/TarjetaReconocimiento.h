#pragma once

#include "plataforma/Reconocedor.h"

#include <QWidget>

#include <optional>

class ComprobacionPermisos;
class InsigniaEstado;
class InstaladorReconocimiento;
class QProgressBar;
class QPushButton;
class Tarjeta;

// The speech recognizer's card: what it lacks (the library, the Spanish
// model, or both) in the words of the window's banner, the one install
// that mends it with its progress, and a cancel while it downloads.
class TarjetaReconocimiento : public QWidget {
    Q_OBJECT

public:
    // `comprobacion` says whether the library loads; without it only the
    // model on disk counts.
    TarjetaReconocimiento(InstaladorReconocimiento& instalador, ComprobacionPermisos* comprobacion,
                          QWidget* parent = nullptr);

    // What the card shows as missing: what the recognizer said it lacks,
    // else the model when it is not on disk.
    static FaltaReconocimiento pieza(bool modeloEnDisco, std::optional<FaltaReconocimiento> respuesta);
    // The card's text: what it is once nothing is missing, else what the
    // banner says is missing.
    static QString texto(FaltaReconocimiento pieza, qint64 bytes);

    Tarjeta* tarjeta() const { return tarjeta_; }
    InsigniaEstado* insignia() const { return insignia_; }
    QPushButton* instalar() const { return instalar_; }
    QPushButton* cancelar() const { return cancelar_; }
    QProgressBar* avance() const { return avance_; }

private:
    void mostrar();

    FaltaReconocimiento pieza() const;

    InstaladorReconocimiento& instalador_;
    ComprobacionPermisos* comprobacion_;
    Tarjeta* tarjeta_ = nullptr;
    InsigniaEstado* insignia_ = nullptr;
    QPushButton* instalar_ = nullptr;
    QPushButton* cancelar_ = nullptr;
    QProgressBar* avance_ = nullptr;
};
