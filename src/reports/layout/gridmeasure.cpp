/*
 * Measures a table for the page. measureGrid shares the frame's width among the columns in
 * proportion to their widths, first column on the right, then asks measureRow for the heading row,
 * each body row and the closing row. measureRow takes each cell's height from the CellFitter and
 * keeps the tallest.
 */
#include "reports/layout/gridmeasure.h"

#include "kit/progress.h"
#include "reports/layout/pagegeometry.h"

#include <algorithm>

QStringList headings(const ReportBlock &block)
{
    QStringList h;
    for (const ReportColumn &c : block.columns)
        h << c.heading;
    return h;
}

qreal measureRow(const ReportBlock &block, const Grid &grid, const QStringList &cells, bool heading,
                 bool boldRow, const PageFrame &frame, const ReportFonts &fonts, CellFitter &fitter,
                 bool arabicIndic)
{
    qreal tallest = fonts.lineHeight(boldRow, 0);
    // A row with fewer cells than columns is measured in the cells it has; extra cells are
    // ignored.
    for (qsizetype c = 0; c < block.columns.size() && c < cells.size(); ++c) {
        const QString text = cellText(cells.at(c), heading, arabicIndic);
        if (text.isEmpty())
            continue;
        // The text's width is the column's span less the padding on both sides.
        const qreal inner = grid.right[c] - grid.left[c] - 2 * frame.padX;
        tallest = std::max(tallest, fitter.measure(text, boldRow || block.columns.at(c).bold, inner));
    }
    // A body row is at least the section's row height; the heading row only as tall as its text.
    return std::max(tallest + 2 * frame.padY, heading ? 0 : mm(block.rowHeight));
}

Grid measureGrid(const ReportBlock &block, const PageFrame &frame, const ReportFonts &fonts,
                 CellFitter &fitter, bool arabicIndic)
{
    Grid grid;
    double sum = 0;
    for (const ReportColumn &c : block.columns)
        sum += c.width;
    // With a width of 100 and column widths 1 and 3, the first column spans 100 to 75 and the
    // second 75 to 0.
    qreal x = frame.width;
    for (const ReportColumn &c : block.columns) {
        grid.right << x;
        x -= frame.width * c.width / sum;
        grid.left << std::max<qreal>(0, x);
    }
    auto row = [&](const QStringList &cells, bool heading, bool bold) {
        return measureRow(block, grid, cells, heading, bold, frame, fonts, fitter, arabicIndic);
    };
    grid.headerHeight = block.headingRow ? row(headings(block), true, true) : 0;
    grid.heights.reserve(block.rows.size());
    for (const QStringList &cells : block.rows) {
        grid.heights.push_back(float(row(cells, false, false)));
        LongWork::step(qint64(grid.heights.size()), qint64(block.rows.size()));
    }
    if (!block.total.isEmpty())
        grid.totalHeight = row(block.total, false, true);
    return grid;
}
