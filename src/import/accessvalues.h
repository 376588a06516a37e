#pragma once

#include <QByteArrayView>
#include <QString>
#include <optional>

// Text of a Jet 4 text or memo value: UTF-16LE, or, after the marker FF FE,
// runs of one byte a character (the high byte zero) and runs of UTF-16LE
// switched by a zero byte, starting with the one-byte run. Characters
// outside the Basic Multilingual Plane come through as their surrogate pairs.
QString decodeJet4Text(QByteArrayView bytes);

// A Jet Date/Time (days since 1899-12-30, the fraction the time of day, the
// fraction counted forward from the day also for days before 1899-12-30) as
// the employee window shows dates: year/month/day without leading zeros,
// "1995/5/16". The time of day is dropped; a value within half a second of
// midnight counts as the next day. nullopt for a value that is no date
// (not finite, or outside the years 1..9999).
std::optional<QString> jetDateText(double value);

// A number written without exponent and without a trailing fraction of
// zeros: 1001234567 for 1.001234567e9, 1.5 for 1.5, -1 for -1. The
// shortest text that reads back as the same value.
QString plainNumberText(double value);
QString plainNumberText(float value);

// A decimal text ("12.5", "-3", "007") read as a whole number when it is one.
std::optional<qint64> wholeNumber(const QString &text);
