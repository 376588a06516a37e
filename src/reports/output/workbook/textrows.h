#pragma once

#include "reports/model/reportdocument.h"

#include <QList>
#include <QString>

// The text of a report's HTML piece as a reader takes it: its paragraphs
// and the rows of its tables, each piece with its look. What stands above a
// table in a workbook is read from here.

// A piece of a line: one paragraph, or the paragraphs of one cell of
// a layout table, one under the other.
struct TextPiece
{
    QString text;
    bool centre = false;
    bool bold = false;
    double size = 0; // points; 0 for the sheet's own size
};

// One row of the text, its pieces from right to left as on paper. The
// pieces of a layout row share the table's width; the cells of a bordered
// table (a table of the report written in HTML) keep a column each.
struct TextRow
{
    QList<TextPiece> pieces;
    bool boxed = false;
};

// The rows an HTML piece shows, in reading order; none for a table or chart.
QList<TextRow> textRows(const ReportBlock &block);
