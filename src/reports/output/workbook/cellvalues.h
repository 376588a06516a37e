#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// What a workbook cell holds and how much room it takes.

// Excel's limit of characters in a cell.
constexpr qsizetype maxCellText = 32767;

// The width a text takes in a column, in characters: its longest line,
// marks that sit on a letter not counted.
int textWidth(const QString &text);

int lineCount(const QString &text);

// A running number or a count as printed ("١٢", "12"): its value. IDs,
// telephones and other long digit strings are not counts, and a leading
// zero is kept as written, so both stay text.
std::optional<double> countValue(const QString &text);

// A line above a table as a sheet holds it: plain text without the marks
// that keep a value's direction on paper (a sheet's cell is one paragraph
// of its own), and with western digits, as in the cells of the table.
QString plainHeadText(const QString &text);

// A cell's text as the file takes it, cut at Excel's limit.
QByteArray cellUtf8(const QString &text);
