#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// A report definition file (*.rpt), a UTF-8 text in sections:
//
//   [report]            name = ..., orientation = portrait|landscape,
//                       font = family, size = points
//   [query NAME]        one read-only SELECT; a list query takes the title
//                       as the bound parameter :title
//   [html]              an HTML piece with mustache tags, in document order
//   [grid NAME]         a table drawn from the rows of query NAME, in order:
//                         heading | width | cell template [| centre] [| indic]
//                       and settings: total = QUERY (a closing row),
//                       blank = N (empty rows in the blank form)
//
// Lines starting with ';' are comments, except inside [html].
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
    bool indic = false;  // digits shown as Arabic-Indic digits
};

struct ReportSection
{
    enum class Kind { Html, Grid };
    Kind kind = Kind::Html;
    QString html;                  // Html
    QString query;                 // Grid: rows
    QString totalQuery;            // Grid: closing row, optional
    int blankRows = 0;             // Grid: rows of the blank form
    QList<ReportColumnDef> columns;
};

struct ReportDefinition
{
    QString path;
    QString name;
    bool landscape = false;
    QString fontFamily = QStringLiteral("DejaVu Sans");
    double fontSize = 10;
    QList<ReportQuery> queries;
    QList<ReportSection> sections;

    const ReportQuery *query(const QString &name) const;
    bool usedByGrid(const QString &queryName) const;

    // Reads and checks a definition; throws EngineError naming the file when
    // it is missing, unreadable or malformed.
    static ReportDefinition load(const QString &path);
    static ReportDefinition parse(const QString &text, const QString &path);
};

// Names of the mustache tags of a template ({{a}}, {{#a}}, {{^a}}, {{{a}}}, {{&a}}).
QStringList mustacheNames(const QString &tmpl);
