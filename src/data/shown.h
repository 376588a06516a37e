#pragma once

#include <QString>

// How a message names a file, a database or any left-to-right text inside a
// right-to-left sentence.

// A file's path: native separators, kept left to right.
QString shownPath(const QString &path);
// A file's path or a server's database and host.
QString shownLocation(const QString &location);
// Any left-to-right text (a format's name with its brackets) kept in its own
// order.
QString leftToRight(const QString &text);
