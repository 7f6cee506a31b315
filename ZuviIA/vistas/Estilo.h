#pragma once

#include <QProxyStyle>

// The desktop's style, with radio and check boxes drawn so that their
// frame and their mark read on either palette: the style's own frame is
// a shade of the window, invisible on a dark one.
class Estilo : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    void drawPrimitive(PrimitiveElement elemento, const QStyleOption* opcion, QPainter* p,
                       const QWidget* w = nullptr) const override;

    // Once, after the QApplication exists.
    static void instalar();
};
