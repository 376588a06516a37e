#include "reports/output/workbook/workbookwriter.h"

#include "reports/output/workbook/cellvalues.h"

#include <algorithm>

// The lines above a table: the report's heading and the titles that lead
// to it, side by side as on paper where the table is wide enough; and the
// sheet of a report without a table.

// The cells of a bordered table above: a column each, more cells than
// columns sharing the last one.
QStringList WorkbookWriter::boxedCells(const TextRow &row, int columns)
{
    QStringList cells;
    for (qsizetype i = 0; i < row.pieces.size(); ++i) {
        if (i < columns)
            cells << row.pieces[i].text;
        else
            cells.last() += u'\n' + row.pieces[i].text;
    }
    return cells;
}

void WorkbookWriter::measureBoxed(const QList<TextRow> &rows, std::vector<int> &widths)
{
    for (const TextRow &row : rows)
        if (row.boxed) {
            const QStringList cells = boxedCells(row, int(widths.size()));
            for (qsizetype c = 0; c < cells.size(); ++c)
                widths[size_t(c)] = std::max(widths[size_t(c)], textWidth(cells[c]));
        }
}

// The columns [first, last] each of n pieces of a layout row takes,
// each about an equal share of the width, from the right; empty when a
// piece would get too narrow a share to be read, and the pieces then
// stand one under the other.
std::vector<std::pair<int, int>> WorkbookWriter::spread(const std::vector<int> &widths, int n)
{
    constexpr double narrowest = 20;
    const int columns = int(widths.size());
    std::vector<std::pair<int, int>> groups;
    if (n < 2 || n > columns)
        return groups;
    double total = 0;
    for (int w : widths)
        total += shownWidth(w);
    double reached = 0;
    int first = 0;
    for (int k = 0; k < n; ++k) {
        const double goal = total * (k + 1) / n;
        int last = first;
        double width = shownWidth(widths[size_t(first)]);
        reached += width;
        // Leave a column for each piece still to come; the last takes the rest.
        while (last + 1 < columns - (n - 1 - k)
               && (k == n - 1 || reached + shownWidth(widths[size_t(last + 1)]) / 2 < goal)) {
            ++last;
            width += shownWidth(widths[size_t(last)]);
            reached += shownWidth(widths[size_t(last)]);
        }
        if (width < narrowest)
            return {};
        groups.emplace_back(first, last);
        first = last + 1;
    }
    return groups;
}

// Writes `text` over columns [first, last] of the current row.
void WorkbookWriter::span(lxw_worksheet *ws, int first, int last, const QString &text, lxw_format *f)
{
    const QByteArray t = cellUtf8(plainHeadText(text));
    if (first == last)
        check(worksheet_write_string(ws, lxw_row_t(m_row), lxw_col_t(first), t.constData(), f));
    else
        check(worksheet_merge_range(ws, lxw_row_t(m_row), lxw_col_t(first), lxw_row_t(m_row),
                                    lxw_col_t(last), t.constData(), f));
}

void WorkbookWriter::rowHeight(lxw_worksheet *ws, const QList<TextPiece> &pieces)
{
    int lines = 1;
    double size = 0;
    for (const TextPiece &p : pieces) {
        lines = std::max(lines, lineCount(p.text));
        size = std::max(size, p.size);
    }
    if (lines > 1 || size > 11)
        check(worksheet_set_row(ws, lxw_row_t(m_row), lines * std::max(size, 11.0) * 1.4, nullptr));
}

unsigned WorkbookWriter::lookOf(const TextPiece &p, unsigned more)
{
    return more | Wrap | (p.bold ? Bold : 0) | (p.centre ? Centre : 0);
}

// The lines above a table whose columns are this wide.
void WorkbookWriter::headLines(lxw_worksheet *ws, const QList<TextRow> &rows, const std::vector<int> &widths)
{
    const int columns = int(widths.size());
    for (const TextRow &row : rows) {
        if (row.boxed) {
            // A table of the report: a cell in each column.
            rowHeight(ws, row.pieces);
            const QStringList cells = boxedCells(row, columns);
            for (qsizetype c = 0; c < cells.size(); ++c)
                span(ws, int(c), int(c), cells[c], format(lookOf(row.pieces[c], Boxed), row.pieces[c].size));
            ++m_row;
            continue;
        }
        const auto groups = spread(widths, int(row.pieces.size()));
        if (groups.empty()) {
            // One line, or pieces too many for the table's width: each
            // across the whole table, one under the other.
            for (const TextPiece &p : row.pieces) {
                if (p.text.isEmpty())
                    continue;
                rowHeight(ws, {p});
                span(ws, 0, columns - 1, p.text, format(lookOf(p), p.size));
                ++m_row;
            }
            continue;
        }
        // A layout row (the directorate on the right, the list's name in
        // the middle, the year on the left): side by side, as on paper.
        rowHeight(ws, row.pieces);
        for (size_t i = 0; i < groups.size(); ++i) {
            const TextPiece &p = row.pieces[qsizetype(i)];
            if (p.text.isEmpty())
                continue;
            const bool middle = i > 0 && i + 1 < groups.size();
            span(ws, groups[i].first, groups[i].second, p.text,
                 format(lookOf(p, middle ? Centre : 0), p.size));
        }
        ++m_row;
    }
}

// A report without a table: its lines, one sheet.
void WorkbookWriter::linesSheet(const QString &name, const QList<TextRow> &rows)
{
    lxw_worksheet *ws = newSheet(name);
    int columns = 1;
    for (const TextRow &r : rows)
        if (r.boxed)
            columns = std::max(columns, int(r.pieces.size()));
    std::vector<int> widths(size_t(columns), 0);
    measureBoxed(rows, widths);
    // Lines across the sheet need room too.
    int widest = 0, sum = 0;
    for (const TextRow &r : rows)
        if (!r.boxed)
            for (const TextPiece &p : r.pieces)
                widest = std::max(widest, textWidth(p.text));
    for (int w : widths)
        sum += w;
    if (widest > sum)
        for (int &w : widths)
            w += (widest - sum) / columns + 1;
    setWidths(ws, widths);
    headLines(ws, rows, widths);
}
