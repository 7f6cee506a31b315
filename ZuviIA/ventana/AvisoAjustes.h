#pragma once

#include "ventana/AvisoAlmacen.h"

#include <QWidget>

#include <optional>

class Ajustes;
class TarjetaAviso;
class QToolButton;

// Shown when the settings file of this start could not be read: where its
// copy is, or which file could not be read and why; shows the file in the
// file manager, and goes away when dismissed.
class AvisoAjustes : public QWidget {
    Q_OBJECT

public:
    // `mostrar` defaults to the desktop's file manager.
    AvisoAjustes(Ajustes& ajustes, AvisoAlmacen::Mostrar mostrar = {}, QWidget* parent = nullptr);

    // What the banner says; none when the file was fine.
    static std::optional<QString> titulo(const Ajustes& ajustes, const QString& casa);

    TarjetaAviso* tarjeta() const { return tarjeta_; }
    QToolButton* descartar() const { return descartar_; }

private:
    void seguir();
    QString rutaMostrada() const;

    Ajustes& ajustes_;
    AvisoAlmacen::Mostrar mostrar_;
    TarjetaAviso* tarjeta_ = nullptr;
    QToolButton* descartar_ = nullptr;
};
