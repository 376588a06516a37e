#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <vector>

// A report with its data filled in, ready for paper: HTML pieces, tables and
// charts. Table cells hold the values as stored (western digits); the digit
// style of the report is applied when they are drawn.
struct ReportColumn
{
    QString heading;
    double width = 1; // share of the page width
    bool centre = false;
    // A number column (a running number or a count): a workbook writes its
    // cells as numbers. On paper every digit takes the report's style.
    bool indic = false;
    bool shade = false; // grey ground, as a heading column
    bool bold = false;
};

struct ReportSeries
{
    QString name;
    QList<double> values; // one per label
};

struct ReportChart
{
    QString title;
    QStringList labels;
    QList<ReportSeries> series;
};

struct ReportBlock
{
    enum class Kind { Html, Grid, Chart };
    Kind kind = Kind::Html;
    QString html;
    QList<ReportColumn> columns;       // first column stands on the right
    std::vector<QStringList> rows;     // cell texts, one list per row
    QStringList total;                 // closing row; empty when none
    bool headingRow = true;            // the heading row, repeated on each page
    double rowHeight = 0;              // least height of a row, millimetres
    ReportChart chart;
};

struct ReportDocument
{
    QString name;
    QString title;              // the list's title; empty for a whole report
    bool landscape = false;
    QString fontFamily = QStringLiteral("DejaVu Sans");
    double fontSize = 10;
    bool arabicIndic = false;   // every number printed with Arabic-Indic digits
    QString runningHead;        // on the pages after the first
    std::vector<ReportBlock> blocks;
};
