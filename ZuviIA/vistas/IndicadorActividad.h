#pragma once

#include <QWidget>

class QLabel;
class AnimacionResorte;

// The working indicator under the last answer: a small spinner and the
// assistant's status phrase, the new phrase fading in.
class IndicadorActividad : public QWidget {
    Q_OBJECT

public:
    explicit IndicadorActividad(QWidget* parent = nullptr);

    void setTexto(const QString& texto);
    QString texto() const;
    // The spinner turns only while it is on screen.
    bool girando() const;
    // How far the last phrase has faded in, 0 to 1.
    double opacidadTexto() const;

private:
    QWidget* rueda_ = nullptr;
    QLabel* texto_ = nullptr;
    AnimacionResorte* fundido_ = nullptr;
};
