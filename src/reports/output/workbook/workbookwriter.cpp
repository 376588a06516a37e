#include "reports/output/workbook/workbookwriter.h"

#include "data/engineerror.h"
#include "kit/progress.h"
#include "reports/output/workbook/cellvalues.h"
#include "reports/output/workbook/workbook.h"
#include "reports/output/workbook/workbookheads.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

// The side margins the sheet prints with, inches (Excel's own).
constexpr double sideMargin = 0.7;

// The sheet's columns, in Excel's units, that one printed page holds at a
// scale that keeps the body's 11 points at 8 or more: A4 between the
// margins, a unit being 7 pixels of 96 to the inch and each column 5
// pixels more (and half a pixel that the file's rounding may add). A
// spreadsheet fits the page at a whole percentage, rounded down: 72% would
// print 7.92 points, so 73% it is.
double readableWidth(bool landscape, int columns)
{
    const double leastScale = std::ceil(100 * 8.0 / 11.0) / 100;
    const double inches = (landscape ? 297.0 : 210.0) / 25.4 - 2 * sideMargin;
    return (inches * 96 / leastScale - 5.5 * columns) / 7.0;
}

// Widths that fit `room` together: the widest columns (a name stretched by
// kashidas) are narrowed to one common width and wrap their text, the
// others keep theirs. A column is never made narrower than a short word.
std::vector<double> narrowedTo(std::vector<double> widths, double room)
{
    constexpr double narrowest = 12;
    double sum = 0;
    for (double w : widths)
        sum += w;
    if (sum <= room)
        return widths;
    std::vector<double> sorted = widths;
    std::sort(sorted.begin(), sorted.end(), std::greater<>());
    // The cap c with sum(min(w, c)) == room, found from the widest down.
    double above = 0, cap = narrowest;
    for (size_t k = 0; k < sorted.size(); ++k) {
        above += sorted[k];
        const double below = sum - above;
        const double c = (room - below) / double(k + 1);
        if (k + 1 == sorted.size() || c >= sorted[k + 1]) {
            cap = std::max(c, narrowest);
            break;
        }
    }
    double narrowed = 0;
    for (double &w : widths) {
        w = std::min(w, cap);
        narrowed += w;
    }
    // So many columns that even the narrowest do not fit: all give way
    // alike, and their text wraps.
    if (narrowed > room)
        for (double &w : widths)
            w *= room / narrowed;
    return widths;
}
}

WorkbookWriter::WorkbookWriter(const ReportDocument &doc, const QString &path)
    : m_doc(doc), m_path(path), m_sheet(nullptr, path)
{
    lxw_workbook_options options{};
    // Rows go to a temporary file as they are written, so a list of
    // 100,000 rows does not stay in memory; that file lies beside the
    // workbook, on the disk the workbook goes to.
    options.constant_memory = LXW_TRUE;
    m_tmpdir = QFile::encodeName(QFileInfo(path).absolutePath());
    options.tmpdir = m_tmpdir.data();
    m_wb.reset(workbook_new_opt(QFile::encodeName(path).constData(), &options));
    if (!m_wb)
        m_sheet.fail(LXW_ERROR_MEMORY_MALLOC_FAILED);
    m_sheet = SheetCursor(m_wb.get(), path);
    m_title = m_doc.name.toUtf8();
    lxw_doc_properties props{};
    props.title = m_title.data();
    workbook_set_properties(m_wb.get(), &props);
}

void WorkbookWriter::write()
{
    LongWork work(m_doc.name + u"\nكتابة ملف Excel..."_s);
    for (const ReportBlock &b : m_doc.blocks)
        if (b.kind == ReportBlock::Kind::Grid)
            m_totalRows += qint64(b.rows.size()) + 1;

    // The report's heading (before its first table) stands above every
    // sheet, followed by the lines that lead to that sheet's table. What
    // follows the last table (the signatures) belongs to paper only.
    struct Part
    {
        const ReportBlock *grid;
        QList<TextRow> lead;
    };
    QList<TextRow> heading, pending;
    std::vector<Part> parts;
    for (const ReportBlock &b : m_doc.blocks) {
        if (b.kind == ReportBlock::Kind::Html) {
            (parts.empty() ? heading : pending) << textRows(b);
        } else if (b.kind == ReportBlock::Kind::Grid) { // charts are for paper
            parts.push_back({&b, parts.empty() ? QList<TextRow>() : pending});
            pending.clear();
        }
    }
    if (parts.empty()) {
        linesSheet(m_doc.name, heading);
    } else if (parts.size() == 1) {
        gridSheet(m_doc.name, heading, *parts.front().grid);
    } else {
        // Of several tables, the heading's last line is the first one's
        // own title ("أولاً: ..."), as the lines between tables are the
        // titles of the next; each sheet is named by its title.
        const qsizetype first = lastTitle(heading);
        if (first >= 0)
            parts.front().lead << heading.takeAt(first);
        for (const Part &part : parts) {
            const qsizetype t = lastTitle(part.lead);
            const QString name = t >= 0 ? part.lead[t].pieces.first().text
                                        : m_doc.name + u' ' + QString::number(m_sheets.size() + 1);
            gridSheet(name, heading + part.lead, *part.grid);
        }
    }

    const lxw_error err = workbook_close(m_wb.release());
    if (err != LXW_NO_ERROR)
        m_sheet.fail(err);
}

// The last line standing alone across the page; -1 when none.
qsizetype WorkbookWriter::lastTitle(const QList<TextRow> &rows)
{
    for (qsizetype i = rows.size() - 1; i >= 0; --i)
        if (!rows[i].boxed && rows[i].pieces.size() == 1 && !rows[i].pieces[0].text.isEmpty())
            return i;
    return -1;
}

void WorkbookWriter::newSheet(const QString &name)
{
    const QString sheet = workbookSheetName(name, m_sheets);
    m_sheets << sheet;
    lxw_worksheet *ws = workbook_add_worksheet(m_wb.get(), sheet.toUtf8().constData());
    if (!ws) // its rows' temporary file could not be made
        m_sheet.fail(LXW_ERROR_CREATING_TMPFILE);
    worksheet_right_to_left(ws);
    worksheet_set_paper(ws, 9); // A4
    if (m_doc.landscape)
        worksheet_set_landscape(ws);
    worksheet_fit_to_pages(ws, 1, 0); // as wide as one page, as long as it takes
    worksheet_set_margins(ws, sideMargin, sideMargin, -1, -1);
    m_sheet.sheet = ws;
    m_sheet.row = 0;
}

void WorkbookWriter::setWidths(const std::vector<int> &widths)
{
    // Sized to their content, as long as the page stays readable when it
    // is printed one page wide; beyond that the widest columns wrap.
    std::vector<double> shown;
    for (int w : widths)
        shown.push_back(shownWidth(w));
    shown = narrowedTo(shown, readableWidth(m_doc.landscape, int(widths.size())));
    for (size_t c = 0; c < shown.size(); ++c)
        m_sheet.check(worksheet_set_column(m_sheet.sheet, lxw_col_t(c), lxw_col_t(c), shown[c], nullptr));
    m_sheet.shown = std::move(shown);
}

void WorkbookWriter::gridSheet(const QString &name, const QList<TextRow> &above, const ReportBlock &grid)
{
    newSheet(name);
    lxw_worksheet *ws = m_sheet.sheet;
    const int columns = std::max<int>(1, int(grid.columns.size()));

    // Widths first: the lines above share the table's width.
    std::vector<int> widths(size_t(columns), 0);
    auto measure = [&](const QStringList &cells) {
        for (qsizetype c = 0; c < std::min<qsizetype>(cells.size(), columns); ++c)
            widths[size_t(c)] = std::max(widths[size_t(c)], textWidth(cells[c]));
    };
    QStringList headings, headingWords;
    for (const ReportColumn &c : grid.columns) {
        headings << c.heading;
        // A heading wraps in its cell: its longest word is what it needs.
        QString word;
        for (const QString &w : c.heading.split(QRegularExpression(u"\\s+"_s)))
            if (textWidth(w) > textWidth(word))
                word = w;
        headingWords << word;
    }
    measure(headingWords);
    for (const QStringList &cells : grid.rows)
        measure(cells);
    measure(grid.total);
    measureBoxed(above, widths);
    setWidths(widths);

    headLines(m_sheet, above, widths);
    if (!above.isEmpty())
        ++m_sheet.row; // a blank line between the heading and the table

    // A table without a heading row (the statement: a label beside each
    // value) has nothing to freeze or repeat.
    if (grid.headingRow) {
        const int headerRow = m_sheet.row;
        lxw_format *head = m_sheet.format(SheetCursor::Bold | SheetCursor::Centre | SheetCursor::Boxed
                                          | SheetCursor::Shaded | SheetCursor::Wrap);
        int headerLines = 1;
        for (int c = 0; c < int(headings.size()); ++c) {
            // Its own lines, or as many as it wraps to in its column.
            const double wraps = std::ceil(shownWidth(textWidth(headings[c])) / std::max(1.0, m_sheet.shown.at(size_t(c)) - 1));
            headerLines = std::max({headerLines, lineCount(headings[c]), int(wraps)});
            m_sheet.span(c, c, headings[c], head);
        }
        if (headerLines > 1)
            m_sheet.check(worksheet_set_row(ws, lxw_row_t(m_sheet.row), headerLines * 15.0, nullptr));
        ++m_sheet.row;

        // The table scrolls under its heading row, and every printed page repeats it.
        worksheet_freeze_panes(ws, lxw_row_t(m_sheet.row), 0);
        m_sheet.check(worksheet_repeat_rows(ws, lxw_row_t(headerRow), lxw_row_t(headerRow)));
    }

    // Cells wrap: a wish on each line of the desires form, a name longer
    // than its narrowed column.
    using L = SheetCursor::Look;
    lxw_format *plain = m_sheet.format(L::Boxed | L::Wrap);
    lxw_format *centred = m_sheet.format(L::Boxed | L::Centre | L::Wrap);
    for (const QStringList &cells : grid.rows) {
        row(grid, cells, plain, centred);
        LongWork::step(++m_doneRows, m_totalRows);
    }
    if (!grid.total.isEmpty())
        row(grid, grid.total, m_sheet.format(L::Boxed | L::Bold | L::Shaded | L::Wrap),
            m_sheet.format(L::Boxed | L::Bold | L::Shaded | L::Centre | L::Wrap));
    LongWork::step(++m_doneRows, m_totalRows);
}

void WorkbookWriter::row(const ReportBlock &grid, const QStringList &cells, lxw_format *plain, lxw_format *centred)
{
    lxw_worksheet *ws = m_sheet.sheet;
    const auto r = lxw_row_t(m_sheet.row++);
    int lines = 1;
    for (int c = 0; c < int(grid.columns.size()); ++c) {
        const ReportColumn &col = grid.columns[c];
        const QString text = c < cells.size() ? cells[c] : QString();
        lxw_format *f = col.centre ? centred : plain;
        if (text.isEmpty()) {
            m_sheet.check(worksheet_write_blank(ws, r, lxw_col_t(c), f));
            continue;
        }
        if (col.indic) {
            if (const auto v = countValue(text)) {
                m_sheet.check(worksheet_write_number(ws, r, lxw_col_t(c), *v, f));
                continue;
            }
        }
        lines = std::max(lines, lineCount(text));
        const QByteArray t = cellUtf8(text);
        m_sheet.check(worksheet_write_string(ws, r, lxw_col_t(c), t.constData(), f));
    }
    if (lines > 1)
        m_sheet.check(worksheet_set_row(ws, r, lines * 15.0, nullptr));
}

// A report without a table: its lines, one sheet.
void WorkbookWriter::linesSheet(const QString &name, const QList<TextRow> &rows)
{
    newSheet(name);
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
    setWidths(widths);
    headLines(m_sheet, rows, widths);
}
