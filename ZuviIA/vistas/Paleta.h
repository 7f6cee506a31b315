#pragma once

class QColor;
class QWidget;

// Colours the views set on their own texts.
namespace Paleta {

// The widget's text in `color`, for plain and editable text alike.
void colorear(QWidget* w, const QColor& color);

// The buttons of a picker as segments: the chosen one filled with the
// accent, its text and symbol white, the others framed on the window,
// so which one is chosen reads in either palette, enabled or not.
void segmentos(QWidget* picker);

}
