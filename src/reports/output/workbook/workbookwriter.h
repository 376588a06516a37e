#pragma once

#include "reports/model/reportdocument.h"
#include "reports/output/workbook/textrows.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <xlsxwriter.h>

#include <memory>
#include <utility>
#include <vector>

struct WorkbookFree
{
    void operator()(lxw_workbook *wb) const { lxw_workbook_free(wb); }
};

// Writes one report into one workbook: a sheet per table, the lines above
// each (workbookheads.cpp), the table's rows (workbookwriter.cpp).
class WorkbookWriter
{
public:
    WorkbookWriter(const ReportDocument &doc, const QString &path);
    void write();

private:
    enum Look : unsigned {
        Bold = 1, Centre = 2, Boxed = 4, Shaded = 8, Wrap = 16,
    };

    // The last line standing alone across the page; -1 when none.
    static qsizetype lastTitle(const QList<TextRow> &rows);

    [[noreturn]] void fail(lxw_error err) const;

    void check(lxw_error err) const;

    lxw_format *format(unsigned look, double size = 0);

    lxw_worksheet *newSheet(const QString &name);

    // A column's width in Excel's units (about one character each) for
    // its widest text.
    static double shownWidth(int characters);

    void setWidths(lxw_worksheet *ws, const std::vector<int> &widths);

    // The cells of a bordered table above: a column each, more cells than
    // columns sharing the last one.
    static QStringList boxedCells(const TextRow &row, int columns);

    static void measureBoxed(const QList<TextRow> &rows, std::vector<int> &widths);

    // The columns [first, last] each of n pieces of a layout row takes,
    // each about an equal share of the width, from the right; empty when a
    // piece would get too narrow a share to be read, and the pieces then
    // stand one under the other.
    static std::vector<std::pair<int, int>> spread(const std::vector<int> &widths, int n);

    // Writes `text` over columns [first, last] of the current row.
    void span(lxw_worksheet *ws, int first, int last, const QString &text, lxw_format *f);

    void rowHeight(lxw_worksheet *ws, const QList<TextPiece> &pieces);

    static unsigned lookOf(const TextPiece &p, unsigned more = 0);

    // The lines above a table whose columns are this wide.
    void headLines(lxw_worksheet *ws, const QList<TextRow> &rows, const std::vector<int> &widths);

    void gridSheet(const QString &name, const QList<TextRow> &above, const ReportBlock &grid);

    void row(lxw_worksheet *ws, const ReportBlock &grid, const QStringList &cells,
             lxw_format *plain, lxw_format *centred);

    // A report without a table: its lines, one sheet.
    void linesSheet(const QString &name, const QList<TextRow> &rows);

    const ReportDocument &m_doc;
    QString m_path;
    std::unique_ptr<lxw_workbook, WorkbookFree> m_wb;
    QByteArray m_title, m_tmpdir;
    // Formats by their look and size; the workbook owns them.
    QHash<std::pair<unsigned, double>, lxw_format *> m_formats;
    QStringList m_sheets;
    std::vector<double> m_shown; // the columns' widths of the sheet being written
    int m_row = 0;
    qint64 m_doneRows = 0, m_totalRows = 0;
};
