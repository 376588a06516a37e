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
        // 100,000 rows does not stay in memory.
        options.constant_memory = LXW_TRUE;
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
        LongWork work(u"كتابة ملف Excel: %1"_s.arg(m_doc.name));
        for (const ReportBlock &b : m_doc.blocks)
            if (b.kind == ReportBlock::Kind::Grid)
                m_totalRows += qint64(b.rows.size()) + 1;

        // The heading of the report (before its first table) stands above
        // every sheet; the lines after a table lead to the next one.
        QList<HeadRow> heading, section;
        bool seenGrid = false;
        int grids = 0;
        for (const ReportBlock &b : m_doc.blocks)
            grids += b.kind == ReportBlock::Kind::Grid;
        for (const ReportBlock &b : m_doc.blocks) {
            if (b.kind == ReportBlock::Kind::Html) {
                const QList<HeadRow> rows = headRows(b.html);
                (seenGrid ? section : heading) << rows;
                continue;
            }
            QList<HeadRow> above = heading;
            above << section;
            QString name = m_doc.name;
            if (grids > 1) {
                // Each table of several is named by the line that leads to it.
                const QList<HeadRow> &lead = seenGrid ? section : heading;
                name = m_doc.name + u' ' + QString::number(m_sheets.size() + 1);
                for (qsizetype i = lead.size() - 1; i >= 0; --i)
                    if (lead[i].pieces.size() == 1 && !lead[i].boxed) {
                        name = lead[i].pieces[0].text;
                        break;
                    }
            }
            gridSheet(name, above, b);
            section.clear();
            seenGrid = true;
        }
        if (!seenGrid)
            linesSheet(m_doc.name, heading);

        const lxw_error err = workbook_close(m_wb.release());
        if (err != LXW_NO_ERROR)
            fail(err);
    }

private:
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
        if (!ws)
            fail(LXW_ERROR_MEMORY_MALLOC_FAILED);
        worksheet_right_to_left(ws);
        worksheet_set_paper(ws, 9); // A4
        if (m_doc.landscape)
            worksheet_set_landscape(ws);
        worksheet_fit_to_pages(ws, 1, 0); // as wide as one page, as long as it takes
        m_row = 0;
        return ws;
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

    // The lines above a table of `columns` columns.
    void headLines(lxw_worksheet *ws, const QList<HeadRow> &rows, int columns,
                   std::vector<int> &widths)
    {
        for (const HeadRow &row : rows) {
            int lines = 1;
            double size = 0;
            for (const Piece &p : row.pieces) {
                lines = std::max(lines, lineCount(p.text));
                size = std::max(size, p.size);
            }
            if (lines > 1 || size > 11)
                check(worksheet_set_row(ws, lxw_row_t(m_row),
                                        lines * std::max(size, 11.0) * 1.4, nullptr));
            const qsizetype n = row.pieces.size();
            if (row.boxed) {
                // A table of the report: a cell in each column; more cells
                // than columns share the last one.
                for (qsizetype i = 0; i < std::min<qsizetype>(n, columns); ++i) {
                    const Piece &p = row.pieces[i];
                    QString text = p.text;
                    if (i == columns - 1)
                        for (qsizetype j = i + 1; j < n; ++j)
                            text += u'\n' + row.pieces[j].text;
                    const int col = int(i);
                    widths[size_t(col)] = std::max(widths[size_t(col)], textWidth(text));
                    span(ws, col, col, text,
                         format(Boxed | Wrap | (p.bold ? Bold : 0) | (p.centre ? Centre : 0), p.size));
                }
            } else {
                // A layout row: each piece its share of the table's width.
                const qsizetype used = std::min<qsizetype>(n, columns);
                for (qsizetype i = 0; i < used; ++i) {
                    QString text = row.pieces[i].text;
                    if (i == used - 1)
                        for (qsizetype j = used; j < n; ++j)
                            text += u'\n' + row.pieces[j].text;
                    if (text.isEmpty())
                        continue;
                    const Piece &p = row.pieces[i];
                    const int first = int(i * columns / used);
                    const int last = int((i + 1) * columns / used) - 1;
                    const unsigned look = Wrap | (p.bold ? Bold : 0)
                        | (p.centre || (used > 1 && i > 0 && i < used - 1) ? Centre : 0);
                    span(ws, first, last, text, format(look, p.size));
                }
            }
            ++m_row;
        }
    }

    void setWidths(lxw_worksheet *ws, const std::vector<int> &widths)
    {
        for (size_t c = 0; c < widths.size(); ++c)
            check(worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c),
                                       std::clamp(widths[c] * 1.15 + 2.0, 5.0, maxColumnWidth),
                                       nullptr));
    }

    void gridSheet(const QString &name, const QList<HeadRow> &above, const ReportBlock &grid)
    {
        lxw_worksheet *ws = newSheet(name);
        const int columns = std::max<int>(1, int(grid.columns.size()));
        std::vector<int> widths(size_t(columns), 0);

        headLines(ws, above, columns, widths);
        if (!above.isEmpty())
            ++m_row; // a blank line between the heading and the table

        const int headerRow = m_row;
        lxw_format *head = format(Bold | Centre | Boxed | Shaded | Wrap);
        int headerLines = 1;
        for (int c = 0; c < int(grid.columns.size()); ++c) {
            const QString &h = grid.columns[c].heading;
            widths[size_t(c)] = std::max(widths[size_t(c)], textWidth(h));
            headerLines = std::max(headerLines, lineCount(h));
            span(ws, c, c, h, head);
        }
        if (headerLines > 1)
            check(worksheet_set_row(ws, lxw_row_t(m_row), headerLines * 15.0, nullptr));
        ++m_row;

        // The table scrolls under its heading row, and every printed page repeats it.
        worksheet_freeze_panes(ws, lxw_row_t(m_row), 0);
        check(worksheet_repeat_rows(ws, lxw_row_t(headerRow), lxw_row_t(headerRow)));

        lxw_format *plain = format(Boxed);
        lxw_format *centred = format(Boxed | Centre);
        for (const QStringList &cells : grid.rows) {
            row(ws, grid, cells, plain, centred, widths);
            LongWork::step(++m_doneRows, m_totalRows);
        }
        if (!grid.total.isEmpty())
            row(ws, grid, grid.total, format(Boxed | Bold | Shaded),
                format(Boxed | Bold | Shaded | Centre), widths);
        LongWork::step(++m_doneRows, m_totalRows);
        setWidths(ws, widths);
    }

    void row(lxw_worksheet *ws, const ReportBlock &grid, const QStringList &cells,
             lxw_format *plain, lxw_format *centred, std::vector<int> &widths)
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
            widths[size_t(c)] = std::max(widths[size_t(c)], textWidth(text));
            if (col.indic) {
                if (const auto v = countValue(text)) {
                    check(worksheet_write_number(ws, r, lxw_col_t(c), *v, f));
                    continue;
                }
            }
            if (text.contains(u'\n'))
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
        headLines(ws, rows, columns, widths);
        // Lines spread over the columns need room too.
        int widest = 0;
        for (const HeadRow &r : rows)
            if (!r.boxed)
                for (const Piece &p : r.pieces)
                    widest = std::max(widest, textWidth(p.text));
        int sum = 0;
        for (int w : widths)
            sum += w;
        if (widest > sum)
            for (int &w : widths)
                w += (widest - sum) / columns + 1;
        setWidths(ws, widths);
    }

    const ReportDocument &m_doc;
    QString m_path;
    std::unique_ptr<lxw_workbook, WorkbookFree> m_wb;
    QByteArray m_title;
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
    engine.setConnect(connectString(folder));
    engine.setReportFileName(ReportEngine::reportPath(folder, file));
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
