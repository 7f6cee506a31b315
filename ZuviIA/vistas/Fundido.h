#pragma once

class QWidget;

// What a view showed, fading out over what it shows now: called just
// before a view's content changes, it lays a picture of the old content
// over it and fades that away with the views' spring. Nothing is laid
// when the view is not on screen or the desktop asked for less motion.
namespace Fundido {

void cruzar(QWidget* vista);
// The picture still fading over `vista`, if any.
QWidget* encima(const QWidget* vista);

}
