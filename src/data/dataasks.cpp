/*
 * Holds the installed DataAsks in one file-level pointer; the two handlers pass messages to it, or
 * log them through qCritical or qWarning when none is installed.
 */
#include "data/dataasks.h"

namespace {
// Null until installDataAsks() is called, and again after installDataAsks(nullptr); never deleted
// here.
DataAsks *g_asks = nullptr;
} // namespace

void installDataAsks(DataAsks *asks)
{
    g_asks = asks;
}

DataAsks *dataAsks()
{
    return g_asks;
}

void defaultErrorHandling(const QString &message)
{
    if (g_asks)
        g_asks->fatalError(message);
    else
        qCritical("%s", qUtf8Printable(message));
}

void noticeHandling(const QString &message)
{
    if (g_asks)
        g_asks->notice(message);
    else
        qWarning("%s", qUtf8Printable(message));
}
