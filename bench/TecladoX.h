#pragma once
// Clicks and keys sent to another process's window on the X display
// through XTest, as a user's would arrive. Kept apart from Qt code: Xlib's
// macros clash with Qt's names.
#include <QPoint>
#include <QRect>
#include <QString>

#include <optional>

class TecladoX {
public:
    TecladoX();
    ~TecladoX();
    TecladoX(const TecladoX&) = delete;
    TecladoX& operator=(const TecladoX&) = delete;

    // A display with XTest.
    bool disponible() const;
    // The viewable top-level window of process `pid`, in screen coordinates.
    std::optional<QRect> ventana(qint64 pid) const;
    void clic(QPoint punto);
    // Plain ASCII letters and spaces only: the server's keymap may lack the rest.
    void escribir(const QString& texto);
    // Returns once the press and release have been sent.
    void enter();

private:
    void tecla(unsigned long simbolo);

    struct _XDisplay* d_ = nullptr;
    bool xtest_ = false;
};
