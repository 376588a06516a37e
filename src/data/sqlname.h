#pragma once

#include <QString>

// A table's or a field's name as both engines read it, whatever it holds:
// in double quotes, a double quote inside it doubled. Names never come from
// the user; quoting keeps odd ones (spaces, Arabic, a quote) harmless.
inline QString sqlName(const QString &name)
{
    QString q = name;
    q.replace(u'"', QStringLiteral("\"\""));
    return u'"' + q + u'"';
}
