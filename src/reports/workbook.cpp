#include "reports/workbook.h"

#include "data/database.h"
#include "data/engineerror.h"
#include "data/outputtarget.h"
#include "kit/progress.h"
#include "reports/reportengine.h"

#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextFrame>
#include <QTextTable>

#include <xlsxwriter.h>

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Excel's limits: characters in a cell, in a sheet name, and a column's width.
constexpr qsizetype maxCellText = 32767;
constexpr qsizetype maxSheetName = 31;
constexpr double maxColumnWidth = 80;

// --- the lines above a table ------------------------------------------------

// A piece of a heading line: one paragraph, or the paragraphs of one cell of
// a layout table, one under the other.
struct Piece
{
    QString text;
    bool centre = false;
    bool bold = false;
    double size = 0; // points; 0 for the sheet's own size
};

// One row above the table, its pieces from right to left as on paper. The
// pieces of a layout row share the table's width; the cells of a bordered
// table (a table of the report written in HTML) keep a column each.
struct HeadRow
{
    QList<Piece> pieces;
    bool boxed = false;
};

QString cleanLines(const QString &text)
{
    QStringList lines;
    for (QString line : QString(text).replace(QChar::LineSeparator, u'\n')
                            .replace(QChar::ParagraphSeparator, u'\n')
                            .split(u'\n')) {
        line = line.trimmed();
        if (!line.isEmpty())
            lines << line;
    }
    return lines.join(u'\n');
}

// The look of a paragraph: its alignment and its first written characters.
void lookOf(const QTextBlock &block, Piece &piece)
{
    piece.centre = block.blockFormat().alignment() & Qt::AlignHCenter;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment f = it.fragment();
        if (f.isValid() && !f.text().trimmed().isEmpty()) {
            const QTextCharFormat cf = f.charFormat();
            piece.bold = cf.fontWeight() >= QFont::Bold;
            piece.size = cf.hasProperty(QTextFormat::FontPointSize) ? cf.fontPointSize() : 0;
            return;
        }
    }
}

Piece cellPiece(const QTextTableCell &cell)
{
    Piece piece;
    QTextCursor c = cell.firstCursorPosition();
    c.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
    piece.text = cleanLines(c.selection().toPlainText());
    for (auto it = cell.begin(); !it.atEnd(); ++it) {
        const QTextBlock b = it.currentBlock();
        if (b.isValid() && !b.text().trimmed().isEmpty()) {
            lookOf(b, piece);
            break;
        }
    }
    return piece;
}

void tableRows(QTextDocument &doc, QTextTable *table, QList<HeadRow> &out)
{
    const bool boxed = table->format().border() > 0;
    for (int r = 0; r < table->rows(); ++r) {
        // Cells in the order they stand on paper from right to left, found
        // by their place on the page, whichever way the table was written.
        QList<std::pair<qreal, Piece>> cells;
        for (int c = 0; c < table->columns(); ++c) {
            const QTextTableCell cell = table->cellAt(r, c);
            if (!cell.isValid() || cell.row() != r || cell.column() != c)
                continue; // covered by a spanning cell
            const qreal x = doc.documentLayout()
                                ->blockBoundingRect(cell.firstCursorPosition().block())
                                .center()
                                .x();
            cells.append({x, cellPiece(cell)});
        }
        std::stable_sort(cells.begin(), cells.end(),
                         [](const auto &a, const auto &b) { return a.first > b.first; });
        HeadRow row;
        row.boxed = boxed;
        bool any = false;
        for (const auto &[x, piece] : std::as_const(cells)) {
            row.pieces << piece;
            any = any || !piece.text.isEmpty();
        }
        if (any)
            out << row;
    }
}

// The rows an HTML piece of the report shows, in reading order.
QList<HeadRow> headRows(const QString &html)
{
    QTextDocument doc;
    doc.setHtml(html);
    doc.setTextWidth(1000);
    QList<HeadRow> out;
    QTextFrame *root = doc.rootFrame();
    for (auto it = root->begin(); !it.atEnd(); ++it) {
        if (auto *table = qobject_cast<QTextTable *>(it.currentFrame())) {
            tableRows(doc, table, out);
        } else if (const QTextBlock block = it.currentBlock(); block.isValid()) {
            Piece piece;
            piece.text = cleanLines(block.text());
            if (piece.text.isEmpty())
                continue;
            lookOf(block, piece);
            out << HeadRow{{piece}, false};
        }
    }
    return out;
}

// --- values ---------------------------------------------------------------

// The width a text takes in a column, in characters: its longest line,
// marks that sit on a letter not counted.
int textWidth(const QString &text)
{
    int widest = 0, line = 0;
    for (QChar c : text) {
        if (c == u'\n') {
            widest = std::max(widest, line);
            line = 0;
        } else if (!c.isMark() && c.category() != QChar::Other_Format) {
            ++line;
        }
    }
    return std::max(widest, line);
}

int lineCount(const QString &text)
{
    return int(text.count(u'\n')) + 1;
}

// A running number or a count as printed ("١٢", "12"): its value. IDs,
// telephones and other long digit strings are not counts, and a leading
// zero is kept as written, so both stay text.
std::optional<double> countValue(const QString &text)
{
    if (text.isEmpty() || text.size() > 9)
        return std::nullopt;
    qint64 v = 0;
    for (QChar c : text) {
        int d;
        if (c >= u'0' && c <= u'9')
            d = c.unicode() - u'0';
        else if (c.unicode() >= 0x0660 && c.unicode() <= 0x0669)
            d = c.unicode() - 0x0660;
        else
            return std::nullopt;
        v = v * 10 + d;
    }
    if (text.size() > 1 && (text[0] == u'0' || text[0] == QChar(0x0660)))
        return std::nullopt; // a leading zero is part of what was written
    return double(v);
}

QByteArray utf8(const QString &text)
{
    return (text.size() > maxCellText ? text.left(maxCellText) : text).toUtf8();
}

// --- the workbook ---------------------------------------------------------

struct WorkbookFree
{
    void operator()(lxw_workbook *wb) const { lxw_workbook_free(wb); }
};

class Writer
{
public:
    Writer(const ReportDocument &doc, const QString &path) : m_doc(doc), m_path(path)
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
            fail(LXW_ERROR_MEMORY_MALLOC_FAILED);
        m_title = m_doc.name.toUtf8();
        lxw_doc_properties props{};
        props.title = m_title.data();
        workbook_set_properties(m_wb.get(), &props);
    }

    void write()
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
            QList<HeadRow> lead;
        };
        QList<HeadRow> heading, pending;
        std::vector<Part> parts;
        for (const ReportBlock &b : m_doc.blocks) {
            if (b.kind == ReportBlock::Kind::Html) {
                (parts.empty() ? heading : pending) << headRows(b.html);
            } else if (b.kind == ReportBlock::Kind::Grid) { // charts are for paper
                parts.push_back({&b, parts.empty() ? QList<HeadRow>() : pending});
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
            fail(err);
    }

private:
    // The last line standing alone across the page; -1 when none.
    static qsizetype lastTitle(const QList<HeadRow> &rows)
    {
        for (qsizetype i = rows.size() - 1; i >= 0; --i)
            if (!rows[i].boxed && rows[i].pieces.size() == 1 && !rows[i].pieces[0].text.isEmpty())
                return i;
        return -1;
    }

    [[noreturn]] void fail(lxw_error err) const
    {
        throw EngineError(u"تعذرت كتابة ملف Excel \"%1\": %2"_s.arg(
            QDir::toNativeSeparators(m_path), QString::fromUtf8(lxw_strerror(err))));
    }

    void check(lxw_error err) const
    {
        if (err != LXW_NO_ERROR)
            fail(err);
    }

    enum Look : unsigned {
        Bold = 1, Centre = 2, Boxed = 4, Shaded = 8, Wrap = 16,
    };

    lxw_format *format(unsigned look, double size = 0)
    {
        const QString key = QString::number(look) + u'/' + QString::number(size);
        if (lxw_format *f = m_formats.value(key))
            return f;
        lxw_format *f = workbook_add_format(m_wb.get());
        format_set_reading_order(f, 2); // right to left
        format_set_align(f, LXW_ALIGN_VERTICAL_CENTER);
        if (look & Bold)
            format_set_bold(f);
        if (look & Centre)
            format_set_align(f, LXW_ALIGN_CENTER);
        if (look & Boxed)
            format_set_border(f, LXW_BORDER_THIN);
        if (look & Shaded)
            format_set_bg_color(f, 0xE6E6E6);
        if (look & Wrap)
            format_set_text_wrap(f);
        if (size > 0)
            format_set_font_size(f, size);
        m_formats.insert(key, f);
        return f;
    }

    lxw_worksheet *newSheet(const QString &name)
    {
        const QString sheet = workbookSheetName(name, m_sheets);
        m_sheets << sheet;
        lxw_worksheet *ws = workbook_add_worksheet(m_wb.get(), sheet.toUtf8().constData());
        if (!ws) // its rows' temporary file could not be made
            fail(LXW_ERROR_CREATING_TMPFILE);
        worksheet_right_to_left(ws);
        worksheet_set_paper(ws, 9); // A4
        if (m_doc.landscape)
            worksheet_set_landscape(ws);
        worksheet_fit_to_pages(ws, 1, 0); // as wide as one page, as long as it takes
        m_row = 0;
        return ws;
    }

    // A column's width in Excel's units (about one character each) for
    // its widest text.
    static double shownWidth(int characters)
    {
        return std::clamp(characters * 1.15 + 2.0, 5.0, maxColumnWidth);
    }

    void setWidths(lxw_worksheet *ws, const std::vector<int> &widths)
    {
        for (size_t c = 0; c < widths.size(); ++c)
            check(worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c), shownWidth(widths[c]), nullptr));
    }

    // The cells of a bordered table above: a column each, more cells than
    // columns sharing the last one.
    static QStringList boxedCells(const HeadRow &row, int columns)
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

    static void measureBoxed(const QList<HeadRow> &rows, std::vector<int> &widths)
    {
        for (const HeadRow &row : rows)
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
    static std::vector<std::pair<int, int>> spread(const std::vector<int> &widths, int n)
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
    void span(lxw_worksheet *ws, int first, int last, const QString &text, lxw_format *f)
    {
        const QByteArray t = utf8(text);
        if (first == last)
            check(worksheet_write_string(ws, lxw_row_t(m_row), lxw_col_t(first), t.constData(), f));
        else
            check(worksheet_merge_range(ws, lxw_row_t(m_row), lxw_col_t(first), lxw_row_t(m_row),
                                        lxw_col_t(last), t.constData(), f));
    }

    void rowHeight(lxw_worksheet *ws, const QList<Piece> &pieces)
    {
        int lines = 1;
        double size = 0;
        for (const Piece &p : pieces) {
            lines = std::max(lines, lineCount(p.text));
            size = std::max(size, p.size);
        }
        if (lines > 1 || size > 11)
            check(worksheet_set_row(ws, lxw_row_t(m_row), lines * std::max(size, 11.0) * 1.4, nullptr));
    }

    static unsigned lookOf(const Piece &p, unsigned more = 0)
    {
        return more | Wrap | (p.bold ? Bold : 0) | (p.centre ? Centre : 0);
    }

    // The lines above a table whose columns are this wide.
    void headLines(lxw_worksheet *ws, const QList<HeadRow> &rows, const std::vector<int> &widths)
    {
        const int columns = int(widths.size());
        for (const HeadRow &row : rows) {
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
                for (const Piece &p : row.pieces) {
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
                const Piece &p = row.pieces[qsizetype(i)];
                if (p.text.isEmpty())
                    continue;
                const bool middle = i > 0 && i + 1 < groups.size();
                span(ws, groups[i].first, groups[i].second, p.text,
                     format(lookOf(p, middle ? Centre : 0), p.size));
            }
            ++m_row;
        }
    }

    void gridSheet(const QString &name, const QList<HeadRow> &above, const ReportBlock &grid)
    {
        lxw_worksheet *ws = newSheet(name);
        const int columns = std::max<int>(1, int(grid.columns.size()));

        // Widths first: the lines above share the table's width.
        std::vector<int> widths(size_t(columns), 0);
        auto measure = [&](const QStringList &cells) {
            for (qsizetype c = 0; c < std::min<qsizetype>(cells.size(), columns); ++c)
                widths[size_t(c)] = std::max(widths[size_t(c)], textWidth(cells[c]));
        };
        QStringList headings;
        for (const ReportColumn &c : grid.columns)
            headings << c.heading;
        measure(headings);
        for (const QStringList &cells : grid.rows)
            measure(cells);
        measure(grid.total);
        measureBoxed(above, widths);
        setWidths(ws, widths);

        headLines(ws, above, widths);
        if (!above.isEmpty())
            ++m_row; // a blank line between the heading and the table

        // A table without a heading row (the statement: a label beside each
        // value) has nothing to freeze or repeat.
        if (grid.headingRow) {
            const int headerRow = m_row;
            lxw_format *head = format(Bold | Centre | Boxed | Shaded | Wrap);
            int headerLines = 1;
            for (int c = 0; c < int(headings.size()); ++c) {
                headerLines = std::max(headerLines, lineCount(headings[c]));
                span(ws, c, c, headings[c], head);
            }
            if (headerLines > 1)
                check(worksheet_set_row(ws, lxw_row_t(m_row), headerLines * 15.0, nullptr));
            ++m_row;

            // The table scrolls under its heading row, and every printed page repeats it.
            worksheet_freeze_panes(ws, lxw_row_t(m_row), 0);
            check(worksheet_repeat_rows(ws, lxw_row_t(headerRow), lxw_row_t(headerRow)));
        }

        lxw_format *plain = format(Boxed);
        lxw_format *centred = format(Boxed | Centre);
        for (const QStringList &cells : grid.rows) {
            row(ws, grid, cells, plain, centred);
            LongWork::step(++m_doneRows, m_totalRows);
        }
        if (!grid.total.isEmpty())
            row(ws, grid, grid.total, format(Boxed | Bold | Shaded), format(Boxed | Bold | Shaded | Centre));
        LongWork::step(++m_doneRows, m_totalRows);
    }

    void row(lxw_worksheet *ws, const ReportBlock &grid, const QStringList &cells,
             lxw_format *plain, lxw_format *centred)
    {
        const auto r = lxw_row_t(m_row++);
        int lines = 1;
        for (int c = 0; c < int(grid.columns.size()); ++c) {
            const ReportColumn &col = grid.columns[c];
            const QString text = c < cells.size() ? cells[c] : QString();
            lxw_format *f = col.centre ? centred : plain;
            if (text.isEmpty()) {
                check(worksheet_write_blank(ws, r, lxw_col_t(c), f));
                continue;
            }
            if (col.indic) {
                if (const auto v = countValue(text)) {
                    check(worksheet_write_number(ws, r, lxw_col_t(c), *v, f));
                    continue;
                }
            }
            lines = std::max(lines, lineCount(text));
            const QByteArray t = utf8(text);
            check(worksheet_write_string(ws, r, lxw_col_t(c), t.constData(), f));
        }
        if (lines > 1)
            check(worksheet_set_row(ws, r, lines * 15.0, nullptr));
    }

    // A report without a table: its lines, one sheet.
    void linesSheet(const QString &name, const QList<HeadRow> &rows)
    {
        lxw_worksheet *ws = newSheet(name);
        int columns = 1;
        for (const HeadRow &r : rows)
            if (r.boxed)
                columns = std::max(columns, int(r.pieces.size()));
        std::vector<int> widths(size_t(columns), 0);
        measureBoxed(rows, widths);
        // Lines across the sheet need room too.
        int widest = 0, sum = 0;
        for (const HeadRow &r : rows)
            if (!r.boxed)
                for (const Piece &p : r.pieces)
                    widest = std::max(widest, textWidth(p.text));
        for (int w : widths)
            sum += w;
        if (widest > sum)
            for (int &w : widths)
                w += (widest - sum) / columns + 1;
        setWidths(ws, widths);
        headLines(ws, rows, widths);
    }

    const ReportDocument &m_doc;
    QString m_path;
    std::unique_ptr<lxw_workbook, WorkbookFree> m_wb;
    QByteArray m_title, m_tmpdir;
    QHash<QString, lxw_format *> m_formats;
    QStringList m_sheets;
    int m_row = 0;
    qint64 m_doneRows = 0, m_totalRows = 0;
};

} // namespace

QString workbookSheetName(const QString &text, const QStringList &taken)
{
    QString name;
    for (QChar c : text) {
        if (c == u'/' || c == u'\\')
            name += u'-';
        else if (QStringView(u"[]:*?").contains(c))
            continue;
        else if (c.isSpace())
            name += u' ';
        else
            name += c;
    }
    name = name.simplified();
    // Excel refuses a name that begins or ends with an apostrophe.
    while (name.startsWith(u'\'') || name.endsWith(u'\'')) {
        name = name.startsWith(u'\'') ? name.mid(1) : name.chopped(1);
        name = name.trimmed();
    }
    auto cut = [](QString s, qsizetype max) {
        if (s.size() <= max)
            return s;
        const qsizetype space = s.lastIndexOf(u' ', max);
        s = space >= max * 2 / 3 ? s.left(space) : s.left(max);
        return s.trimmed();
    };
    name = cut(name, maxSheetName);
    if (name.isEmpty())
        name = u"ورقة"_s;

    auto isTaken = [&](const QString &n) {
        for (const QString &t : taken)
            if (t.compare(n, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    };
    if (!isTaken(name))
        return name;
    for (int n = 2;; ++n) {
        const QString suffix = u" (%1)"_s.arg(n);
        const QString candidate = cut(name, maxSheetName - suffix.size()) + suffix;
        if (!isTaken(candidate))
            return candidate;
    }
}

void writeWorkbook(const ReportDocument &doc, const QString &path)
{
    Writer(doc, path).write();
}

void saveWorkbook(const ReportDocument &doc, const QString &target, const QStringList &protectedFiles)
{
    OutputTarget out(target, QByteArray(workbookKind), workbookKindName(), protectedFiles);
    out.open();
    writeWorkbook(doc, out.temporaryPath());
    out.commit();
}

void runToWorkbook(const QString &folder, const QString &file, const std::optional<QString> &title,
                   const QString &xlsx)
{
    ReportEngine engine(nullptr, QStringLiteral("rt"));
    engine.useReport(folder, file);
    engine.prepare();
    if (title) {
        engine.setSelectionFormula(QString());
        engine.setSelectionFormula(u"{Sery1.Titel}='"_s + *title + u"'"_s);
        engine.prepare();
    }
    // Refused before the report is read: a wrong target costs nothing.
    OutputTarget out(xlsx, QByteArray(workbookKind), workbookKindName(), {databasePath(folder)});
    out.open();
    writeWorkbook(engine.build(), out.temporaryPath());
    out.commit();
}
