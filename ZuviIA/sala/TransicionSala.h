#pragma once

#include <QObject>
#include <QList>
#include <QPixmap>
#include <QPointer>

class AnimacionResorte;
class QWidget;

// The full-screen room coming in over the window and going away: it grows
// from 1.02 times its size to its own about the centre while it fades in,
// and back while it fades out. Between moves the room carries no effect.
// On the way out it is one still picture: what changes in the room as it
// leaves (a title fading into another) is not seen.
class TransicionSala : public QObject {
    Q_OBJECT

public:
    explicit TransicionSala(QWidget* sala);

    // Shows the room and brings it in, or takes it out and then hides it,
    // from wherever it is now.
    void entrar();
    void salir();
    bool enCurso() const;
    // 0 out, 1 in.
    double presencia() const;

signals:
    // The room has come all the way in and covers the window.
    void dentro();

private:
    void seguir(double presencia);

    QPointer<QWidget> sala_;
    QList<QPointer<QWidget>> opacas_;
    AnimacionResorte* animacion_;
    bool saliendo_ = false;
    // The room as it was when it began to leave, for the fade to show.
    QPixmap quieta_;
};
