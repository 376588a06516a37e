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

} // namespace Navigator

// Where a window stands and how big it is.
#include "kit/windowgeometry.h"
