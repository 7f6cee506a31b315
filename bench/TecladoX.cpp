#include "TecladoX.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

TecladoX::TecladoX() : d_(XOpenDisplay(nullptr))
{
    int evento, error, mayor, menor;
    xtest_ = d_ && XTestQueryExtension(d_, &evento, &error, &mayor, &menor);
}

TecladoX::~TecladoX()
{
    if (d_)
        XCloseDisplay(d_);
}

bool TecladoX::disponible() const { return xtest_; }

std::optional<QRect> TecladoX::ventana(qint64 pid) const
{
    const Atom atomoPid = XInternAtom(d_, "_NET_WM_PID", True);
    Window raiz, padre, *hijas = nullptr;
    unsigned int n = 0;
    if (atomoPid == None || !XQueryTree(d_, DefaultRootWindow(d_), &raiz, &padre, &hijas, &n))
        return std::nullopt;
    std::optional<QRect> hallada;
    for (unsigned int i = 0; i < n && !hallada; ++i) {
        XWindowAttributes a;
        // The main window, not a tray icon or a tooltip of the same process.
        if (!XGetWindowAttributes(d_, hijas[i], &a) || a.map_state != IsViewable || a.width < 600)
            continue;
        Atom tipo;
        int formato;
        unsigned long cuantos, quedan;
        unsigned char* valor = nullptr;
        if (XGetWindowProperty(d_, hijas[i], atomoPid, 0, 1, False, XA_CARDINAL, &tipo, &formato, &cuantos, &quedan,
                               &valor)
                == Success
            && valor && cuantos == 1 && qint64(*reinterpret_cast<unsigned long*>(valor)) == pid) {
            int x = 0, y = 0;
            Window hija;
            XTranslateCoordinates(d_, hijas[i], DefaultRootWindow(d_), 0, 0, &x, &y, &hija);
            hallada = QRect(x, y, a.width, a.height);
        }
        if (valor)
            XFree(valor);
    }
    if (hijas)
        XFree(hijas);
    return hallada;
}

void TecladoX::clic(QPoint punto)
{
    XTestFakeMotionEvent(d_, -1, punto.x(), punto.y(), CurrentTime);
    XTestFakeButtonEvent(d_, 1, True, CurrentTime);
    XTestFakeButtonEvent(d_, 1, False, CurrentTime);
    XSync(d_, False);
}

void TecladoX::tecla(unsigned long simbolo)
{
    const KeyCode codigo = XKeysymToKeycode(d_, simbolo);
    XTestFakeKeyEvent(d_, codigo, True, CurrentTime);
    XTestFakeKeyEvent(d_, codigo, False, CurrentTime);
    XFlush(d_);
}

void TecladoX::escribir(const QString& texto)
{
    for (QChar c : texto)
        tecla(c == QLatin1Char(' ') ? XK_space : KeySym(c.unicode()));
    XSync(d_, False);
}

void TecladoX::enter() { tecla(XK_Return); }
