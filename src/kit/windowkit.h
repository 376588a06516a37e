#pragma once

#include "data/recordsource.h"

#include <QColor>
#include <QString>
#include <functional>

class DataControl;
class QWidget;

// Small steps every window of the program takes in the same way.

// Opens a window's first data control on the program's database with the
// password and the given record source.
void openProgramData(DataControl *data, const RecordSource &recordSource);

// Runs a window's load step under the default error handling. When it
// fails (for whatever reason, a locked or read-only file too), the error has
// been shown and the program is ending: the window is hidden and deleted so
// it never appears with a dead connection behind it.
bool runLoadStep(QWidget *window, const std::function<void()> &load);

// Paints a window's (or panel's) background in one colour.
void fillBackground(QWidget *w, const QColor &colour);
