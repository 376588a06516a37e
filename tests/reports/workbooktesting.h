#pragma once

// Workbooks read back by another program (openpyxl, with Debian's Python),
// as an office's spreadsheet would read them.

#include "datafixture.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>

namespace workbooktesting {

struct Cell
{
    QString text;        // the value as text
    bool number = false; // stored as a number, not as text
    bool present = false;
    bool wrap = false;   // its format wraps the text
    double size = 0;     // its font's points
};

// How a sheet prints.
struct Printing
{
    QString orientation; // "landscape", "portrait" or empty (the default)
    int paper = 0;       // 9 for A4
    bool fitToPage = false;
    int fitWidth = -1, fitHeight = -1; // pages wide and long (0: as many as it takes)
    QString titleRows;   // the rows repeated on each page, "4:4"
    double left = 0, right = 0; // margins, inches
};

struct Sheet
{
    QString name;
    bool rightToLeft = false;
    QString freeze; // the first cell below and beside the frozen panes, "A5"
    QList<double> widths;
    QStringList merged;
    QList<QList<Cell>> rows;
    Printing printing;

    Cell at(int row, int column) const // from 0
    {
        if (row < rows.size() && column < rows[row].size())
            return rows[row][column];
        return {};
    }
    // The row (from 0) whose cells begin with these texts; -1 when none.
    int rowStarting(const QStringList &texts) const
    {
        for (int r = 0; r < rows.size(); ++r) {
            bool all = true;
            for (int c = 0; c < texts.size() && all; ++c)
                all = at(r, c).text == texts[c];
            if (all)
                return r;
        }
        return -1;
    }
    // Every text of the sheet, row by row.
    QString allText() const
    {
        QStringList out;
        for (const auto &row : rows)
            for (const Cell &c : row)
                if (c.present)
                    out << c.text;
        return out.join(QChar(u'\n'));
    }
};

// The sheets of a workbook; empty when it cannot be read. `error` tells why.
inline QList<Sheet> readWorkbook(const QString &path, QString *error = nullptr)
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(VELMORA_READ_WORKBOOK), path});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        if (error)
            *error = QString::fromUtf8(p.readAllStandardError());
        return {};
    }
    const QJsonObject root = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
    QList<Sheet> sheets;
    for (const QJsonValue &sv : root.value(QStringLiteral("sheets")).toArray()) {
        const QJsonObject so = sv.toObject();
        Sheet s;
        s.name = so.value(QStringLiteral("name")).toString();
        s.rightToLeft = so.value(QStringLiteral("rtl")).toBool();
        s.freeze = so.value(QStringLiteral("freeze")).toString();
        for (const QJsonValue &w : so.value(QStringLiteral("widths")).toArray())
            s.widths << (w.isNull() ? -1 : w.toDouble());
        for (const QJsonValue &m : so.value(QStringLiteral("merged")).toArray())
            s.merged << m.toString();
        for (const QJsonValue &rv : so.value(QStringLiteral("rows")).toArray()) {
            QList<Cell> row;
            for (const QJsonValue &cv : rv.toArray()) {
                Cell c;
                if (cv.isArray()) {
                    const QJsonArray pair = cv.toArray();
                    c.present = true;
                    c.number = pair.at(1).toString() == QStringLiteral("n");
                    c.wrap = pair.at(2).toBool();
                    c.size = pair.at(3).toDouble();
                    const QJsonValue v = pair.at(0);
                    c.text = v.isString() ? v.toString()
                                          : QString::number(v.toDouble(), 'g', 15);
                }
                row << c;
            }
            s.rows << row;
        }
        const QJsonObject po = so.value(QStringLiteral("print")).toObject();
        s.printing.orientation = po.value(QStringLiteral("orientation")).toString();
        s.printing.paper = po.value(QStringLiteral("paper")).toInt();
        s.printing.fitToPage = po.value(QStringLiteral("fitToPage")).toBool();
        s.printing.fitWidth = po.value(QStringLiteral("fitWidth")).toInt(-1);
        s.printing.fitHeight = po.value(QStringLiteral("fitHeight")).toInt(-1);
        s.printing.titleRows = po.value(QStringLiteral("titleRows")).toString();
        const QJsonArray margins = po.value(QStringLiteral("margins")).toArray();
        s.printing.left = margins.at(0).toDouble(-1);
        s.printing.right = margins.at(1).toDouble(-1);
        sheets << s;
    }
    return sheets;
}


} // namespace workbooktesting
