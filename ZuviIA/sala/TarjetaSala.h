#pragma once

#include <QFrame>
#include <QPixmap>

// The full-screen room's soft rounded panel under the last answer, drawn
// once per size and copied at each redraw of the room.
class TarjetaSala : public QFrame {
public:
    using QFrame::QFrame;

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QPixmap copia_;
};
