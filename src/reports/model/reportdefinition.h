#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// A report definition file (*.rpt) read into its parts; docs/report-definition.md
// describes the file's sections and settings.
struct ReportQuery
{
    QString name;
    QString sql;
    bool takesTitle = false;
};

struct ReportColumnDef
{
    QString heading;
    double width = 1;
    QString cell;        // mustache template over one row ({{row}} = its number)
    bool centre = false;
    bool indic = false;  // a number column: a running number or a count
    bool shade = false;  // grey ground, as a heading column
    bool bold = false;
};

struct ReportBarDef
{
    QString column;
    QString legend;
};

struct ReportSection
{
    enum class Kind { Html, Grid, Chart };
    Kind kind = Kind::Html;
    QString html;                  // Html
    QString query;                 // Grid, Chart: rows
    QString totalQuery;            // Grid: closing row, optional
    int blankRows = 0;             // Grid: rows of the blank form
    bool headingRow = true;        // Grid
    double rowHeight = 0;          // Grid: least row height, millimetres
    QList<ReportColumnDef> columns;
    QString title;                 // Chart
    QString labelColumn;           // Chart
    QList<ReportBarDef> bars;      // Chart
};

struct ReportDefinition
{
    QString path;
    QString name;
    bool landscape = false;
    QString fontFamily = QStringLiteral("DejaVu Sans");
    double fontSize = 10;
    bool arabicIndic = false;
    QString head;
    QList<ReportQuery> queries;
    QList<ReportSection> sections;

    const ReportQuery *query(const QString &name) const;
    bool takesTitle() const; // a list of one title: some query reads :title

    // Reads and checks a definition; throws EngineError naming the file when
    // it is missing, unreadable or malformed.
    static ReportDefinition load(const QString &path);
    static ReportDefinition parse(const QString &text, const QString &path);
};

// Names of the mustache tags of a template ({{a}}, {{#a}}, {{^a}}, {{{a}}}, {{&a}}).
QStringList mustacheNames(const QString &tmpl);
