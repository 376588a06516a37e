#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <vector>

class QPagedPaintDevice;

// A report with its data filled in, ready for paper: HTML pieces and tables.
struct ReportColumn
{
    QString heading;
    double width = 1; // share of the page width
    bool centre = false;
    bool indic = false; // digits in Arabic-Indic: a running number or a count
};

struct ReportBlock
{
    enum class Kind { Html, Grid };
    Kind kind = Kind::Html;
    QString html;
    QList<ReportColumn> columns;       // first column stands on the right
    std::vector<QStringList> rows;     // cell texts, one list per row
    QStringList total;                 // closing row; empty when none
};

struct ReportDocument
{
    QString name;
    bool landscape = false;
    QString fontFamily = QStringLiteral("DejaVu Sans");
    double fontSize = 10;
    std::vector<ReportBlock> blocks;
};

// Sets A4 in the document's orientation with the report margins.
void applyPageLayout(const ReportDocument &doc, QPagedPaintDevice *device);

// Lays the document out for the device and paints every page with its footer
// "صفحة N من M". Returns the number of pages.
int paintReport(const ReportDocument &doc, QPagedPaintDevice *device);

// Writes the document to a PDF file; throws EngineError when it cannot.
int writeReportPdf(const ReportDocument &doc, const QString &path);

// 0-9 as Arabic-Indic digits.
QString arabicIndicDigits(const QString &text);
