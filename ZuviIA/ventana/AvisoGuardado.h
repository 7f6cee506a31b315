#pragma once

#include <QWidget>

#include <optional>

class Almacen;
class Perfiles;
class TarjetaAviso;
class QToolButton;

// Shown while the conversations or the people cannot be written (a full
// disk, say): what could not be saved and why, that the last save is
// intact and that it is tried again. Once for each run of failures: a
// dismissed banner comes back only after a save went through and another
// failed.
class AvisoGuardado : public QWidget {
    Q_OBJECT

public:
    AvisoGuardado(Almacen& almacen, Perfiles& perfiles, QWidget* parent = nullptr);

    // What the banner says for what could not be written, as the user
    // calls it ("tus conversaciones"), and why.
    static QString titulo(const QString& que, const QString& motivo);

    TarjetaAviso* tarjeta() const { return tarjeta_; }
    QToolButton* descartar() const { return descartar_; }

private:
    void seguir();

    Almacen& almacen_;
    Perfiles& perfiles_;
    TarjetaAviso* tarjeta_ = nullptr;
    QToolButton* descartar_ = nullptr;
    bool descartado_ = false;
};
