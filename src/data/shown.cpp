#include "data/shown.h"

#include "data/serverlocation.h"

#include <QChar>
#include <QDir>

QString shownPath(const QString &path)
{
    // LEFT-TO-RIGHT EMBEDDING ... POP DIRECTIONAL FORMATTING: a path's
    // slashes and dots keep their places in an Arabic sentence. (Qt 6.4's
    // text layout does not honour the newer isolates: a leading slash still
    // moved to the far end of the path in a message box.)
    return leftToRight(QDir::toNativeSeparators(path));
}

QString shownLocation(const QString &location)
{
    return isServerLocation(location) ? serverAddress(location).shown() : shownPath(location);
}

QString leftToRight(const QString &text)
{
    return QChar(0x202A) + text + QChar(0x202C);
}
