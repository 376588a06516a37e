/*
 * Gives the employee rules a shared space trim and numeric test. isNumeric trims with trimSpaces
 * before matching, so outer spaces never fail it.
 */
#include "employees/rules.h"

#include <QRegularExpression>

QString trimSpaces(const QString &text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text.at(first) == QLatin1Char(' '))
        ++first;
    while (last > first && text.at(last - 1) == QLatin1Char(' '))
        --last;
    return text.mid(first, last - first);
}

bool isNumeric(const QString &text)
{
    static const QRegularExpression number(
        QStringLiteral("^[+-]?([0-9]+(\\.[0-9]*)?|\\.[0-9]+)([eE][+-]?[0-9]+)?$"));
    const QString core = trimSpaces(text);
    // Text of spaces only trims to empty, e.g. "   ", and counts as no number.
    if (core.isEmpty())
        return false;
    return number.match(core).hasMatch();
}
