#pragma once

#include "reports/output/workbook/sheetcursor.h"
#include "reports/output/workbook/textrows.h"

#include <QList>
#include <QStringList>

#include <utility>
#include <vector>

// The lines above a table: the report's heading and the titles that lead
// to it, side by side as on paper where the table is wide enough.

// The cells of a bordered table above: a column each, more cells than
// columns sharing the last one.
QStringList boxedCells(const TextRow &row, int columns);

// Widens `widths` (characters, a column each) to the bordered tables' cells.
void measureBoxed(const QList<TextRow> &rows, std::vector<int> &widths);

// The columns [first, last] each of n pieces of a layout row takes,
// each about an equal share of the width, from the right; empty when a
// piece would get too narrow a share to be read, and the pieces then
// stand one under the other.
std::vector<std::pair<int, int>> spread(const std::vector<int> &widths, int n);

// The lines above a table whose columns are this wide, from the cursor's row on.
void headLines(SheetCursor &sheet, const QList<TextRow> &rows, const std::vector<int> &widths);
