#pragma once

#include <QString>

// What leaving the qualification box Text2 writes: the box trimmed, the year
// (last four characters, trimmed) for Text12 and the probe (last five,
// trimmed) for Text16.
struct Qualification
{
    QString text;
    QString year;
    QString probe;
    bool operator==(const Qualification &) const = default;
};

Qualification qualificationRule(const QString &text);
