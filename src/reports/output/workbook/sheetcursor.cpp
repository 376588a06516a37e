/*
 * Errors from libxlsxwriter become an EngineError that names the file. Formats are made once for
 * each look and size and then reused. Spans of text and row heights are always written at the
 * cursor's current row.
 */
#include "reports/output/workbook/sheetcursor.h"

#include "data/engineerror.h"
#include "reports/output/workbook/cellvalues.h"

#include <QDir>

#include <algorithm>

using namespace Qt::StringLiterals;

double shownWidth(int characters)
{
    // Example: 10 characters gives 10 * 1.15 + 2 = 13.5, and the result is kept between 5 and
    // maxColumnWidth.
    return std::clamp(characters * 1.15 + 2.0, 5.0, maxColumnWidth);
}

void SheetCursor::fail(lxw_error err) const
{
    throw EngineError(u"تعذرت كتابة ملف Excel \"%1\": %2"_s.arg(
        QDir::toNativeSeparators(m_path), QString::fromUtf8(lxw_strerror(err))));
}

void SheetCursor::check(lxw_error err) const
{
    if (err != LXW_NO_ERROR)
        fail(err);
}

lxw_format *SheetCursor::format(unsigned look, double size)
{
    const std::pair<unsigned, double> key{look, size};
    // A missing key yields a null pointer, so a format is made only for a look and size not asked
    // for before.
    if (lxw_format *f = m_formats.value(key))
        return f;
    lxw_format *f = workbook_add_format(m_wb);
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

void SheetCursor::span(int first, int last, const QString &text, lxw_format *f)
{
    // Text above a table loses its direction marks, gets western digits and is cut to the cell
    // limit before it is written.
    const QByteArray t = cellUtf8(plainHeadText(text));
    // A single column is a plain cell; a wider span is a merged range holding the text.
    if (first == last)
        check(worksheet_write_string(sheet, lxw_row_t(row), lxw_col_t(first), t.constData(), f));
    else
        check(worksheet_merge_range(sheet, lxw_row_t(row), lxw_col_t(first), lxw_row_t(row),
                                    lxw_col_t(last), t.constData(), f));
}

void SheetCursor::rowHeight(const QList<TextPiece> &pieces)
{
    int lines = 1;
    double size = 0;
    for (const TextPiece &p : pieces) {
        lines = std::max(lines, lineCount(p.text));
        size = std::max(size, p.size);
    }
    // Example: three lines at 12 points give 3 * 12 * 1.4 = 50.4; one line at 11 points or less
    // keeps the sheet's default height.
    if (lines > 1 || size > 11)
        check(worksheet_set_row(sheet, lxw_row_t(row), lines * std::max(size, 11.0) * 1.4, nullptr));
}
