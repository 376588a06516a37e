#pragma once

#include <QSize>

class QWidget;

// The size and place of a window shown by the navigator.
namespace Navigator {

// Sets a window's outer size (twips, frame and title bar included) and
// centres the window by it on the screen; both are set again whenever the
// window system shows what frame it gives the window. The inside is never
// made smaller than the window's visible controls need: a tall title bar
// makes the window taller, not its controls cut off. The window stays within
// the screen's free area. A frameless window keeps the size exactly.
void sizeAndCentre(QWidget *w, int widthTwips, int heightTwips);

// The room a widget's visible controls take from its top-left corner (a
// main window's: its menu bar and what its central widget holds).
QSize roomForControls(const QWidget *w);

// A control that runs across its window on purpose (a moving caption) needs
// room for its height only.
void setTravelling(QWidget *control);
bool isTravelling(const QWidget *control);

} // namespace Navigator
