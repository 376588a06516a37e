#pragma once

#include <QString>
#include <QWidget>
#include <functional>

// Window switching: a window opens another by showing it (creating it and
// running its load step first when it is not open), then closes itself.
// Windows are made by factories registered by main() (and by tests), so no
// window library depends on another.
namespace Navigator {

using Factory = std::function<QWidget *()>;

// Names are the windows' object names: Form1, Form2, Form3, Reportes, form4, Form5, Re.
void registerWindow(const QString &name, Factory factory);
void clearRegistry();

// The open window of that name, or nullptr.
QWidget *find(const QString &name);
// The open window, or a new one (load step run, not yet shown); nullptr when
// no factory is registered.
QWidget *get(const QString &name);
// get() then show and raise.
QWidget *show(const QString &name);
// show(target), then close `from`.
void switchTo(QWidget *from, const QString &target);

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
