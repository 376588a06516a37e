#pragma once

#include "reports/output/workbook/textrows.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <xlsxwriter.h>

#include <utility>
#include <vector>

// Excel's limit of a column's width.
constexpr double maxColumnWidth = 80;

// A column's width in Excel's units (about one character each) for its
// widest text.
double shownWidth(int characters);

// Where a workbook is being written: the sheet, the row the next line goes
// to and the widths its columns were given, with the workbook's formats.
// The table's rows (workbookwriter.cpp) and the lines above them
// (workbookheads.cpp) write through it.
class SheetCursor
{
public:
    enum Look : unsigned {
        Bold = 1, Centre = 2, Boxed = 4, Shaded = 8, Wrap = 16,
    };

    // `path` names the file in messages.
    SheetCursor(lxw_workbook *workbook, const QString &path) : m_wb(workbook), m_path(path) {}

    lxw_worksheet *sheet = nullptr;
    int row = 0;
    std::vector<double> shown; // the columns' widths of the sheet being written

    [[noreturn]] void fail(lxw_error err) const;
    void check(lxw_error err) const;
    // The format of that look and size (0: the sheet's own); the workbook owns it.
    lxw_format *format(unsigned look, double size = 0);
    // Writes `text` over columns [first, last] of the current row.
    void span(int first, int last, const QString &text, lxw_format *f);
    // The current row made tall enough for the pieces' lines and sizes.
    void rowHeight(const QList<TextPiece> &pieces);

private:
    lxw_workbook *m_wb;
    QString m_path;
    QHash<std::pair<unsigned, double>, lxw_format *> m_formats;
};
