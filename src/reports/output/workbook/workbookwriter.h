#pragma once

#include "reports/model/reportdocument.h"
#include "reports/output/workbook/sheetcursor.h"
#include "reports/output/workbook/textrows.h"

#include <QByteArray>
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
// each (workbookheads.cpp), the table's rows.
class WorkbookWriter
{
public:
    WorkbookWriter(const ReportDocument &doc, const QString &path);
    void write();

private:
    // The last line standing alone across the page; -1 when none.
    static qsizetype lastTitle(const QList<TextRow> &rows);

    void newSheet(const QString &name);
    void setWidths(const std::vector<int> &widths);

    void gridSheet(const QString &name, const QList<TextRow> &above, const ReportBlock &grid);
    void row(const ReportBlock &grid, const QStringList &cells, lxw_format *plain, lxw_format *centred);

    // A report without a table: its lines, one sheet.
    void linesSheet(const QString &name, const QList<TextRow> &rows);

    const ReportDocument &m_doc;
    QString m_path;
    std::unique_ptr<lxw_workbook, WorkbookFree> m_wb;
    QByteArray m_title, m_tmpdir;
    SheetCursor m_sheet;
    QStringList m_sheets;
    qint64 m_doneRows = 0, m_totalRows = 0;
};
