#include "reports/output/workbook/workbookheads.h"

#include "reports/output/workbook/cellvalues.h"

#include <algorithm>

namespace {

unsigned lookOf(const TextPiece &p, unsigned more = 0)
{
    return more | SheetCursor::Wrap | (p.bold ? SheetCursor::Bold : 0) | (p.centre ? SheetCursor::Centre : 0);
}

} // namespace

QStringList boxedCells(const TextRow &row, int columns)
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

void measureBoxed(const QList<TextRow> &rows, std::vector<int> &widths)
{
    for (const TextRow &row : rows)
        if (row.boxed) {
            const QStringList cells = boxedCells(row, int(widths.size()));
            for (qsizetype c = 0; c < cells.size(); ++c)
                widths[size_t(c)] = std::max(widths[size_t(c)], textWidth(cells[c]));
        }
}

std::vector<std::pair<int, int>> spread(const std::vector<int> &widths, int n)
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

void headLines(SheetCursor &sheet, const QList<TextRow> &rows, const std::vector<int> &widths)
{
    const int columns = int(widths.size());
    for (const TextRow &row : rows) {
        if (row.boxed) {
            // A table of the report: a cell in each column.
            sheet.rowHeight(row.pieces);
            const QStringList cells = boxedCells(row, columns);
            for (qsizetype c = 0; c < cells.size(); ++c)
                sheet.span(int(c), int(c), cells[c],
                           sheet.format(lookOf(row.pieces[c], SheetCursor::Boxed), row.pieces[c].size));
            ++sheet.row;
            continue;
        }
        const auto groups = spread(widths, int(row.pieces.size()));
        if (groups.empty()) {
            // One line, or pieces too many for the table's width: each
            // across the whole table, one under the other.
            for (const TextPiece &p : row.pieces) {
                if (p.text.isEmpty())
                    continue;
                sheet.rowHeight({p});
                sheet.span(0, columns - 1, p.text, sheet.format(lookOf(p), p.size));
                ++sheet.row;
            }
            continue;
        }
        // A layout row (the directorate on the right, the list's name in
        // the middle, the year on the left): side by side, as on paper.
        sheet.rowHeight(row.pieces);
        for (size_t i = 0; i < groups.size(); ++i) {
            const TextPiece &p = row.pieces[qsizetype(i)];
            if (p.text.isEmpty())
                continue;
            const bool middle = i > 0 && i + 1 < groups.size();
            sheet.span(groups[i].first, groups[i].second, p.text,
                       sheet.format(lookOf(p, middle ? SheetCursor::Centre : 0), p.size));
        }
        ++sheet.row;
    }
}
