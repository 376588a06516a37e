#pragma once

#include <QString>
#include <QStringView>

// The rules for digits in a report: how a number is printed and what counts
// as a number. One copy each, for paper and workbook alike.

// 0-9 as Arabic-Indic digits.
QString arabicIndicDigits(const QString &text);
// Arabic-Indic digits as 0-9.
QString westernDigits(const QString &text);

// Embeddings, overrides and isolates: characters that open a level of
// direction of their own.
bool opensDirectionLevel(QChar c);
// Those and the marks of direction (LRM, RLM, ALM): what steers the layout
// and means nothing to a reader of the text.
bool steersDirection(QChar c);

// A value as the report prints it: digits in the report's style, and a value
// made only of digits and separators (a date, an ID, "2026 / 2027") kept
// reading left to right inside right-to-left text.
QString printedValue(const QString &value, bool arabicIndic);

// Whether `text` holds at least one digit (western or Arabic-Indic) and
// nothing else but digits and characters of `separators`; `separated` tells
// whether a separator was among them.
bool digitsOnly(QStringView text, QStringView separators, bool *separated = nullptr);

// A number, a date or an ID as printed in a cell: digits and separators
// only, set left to right without shaping (the embedding marks printedValue
// puts round it included).
bool plainNumber(QStringView text);
