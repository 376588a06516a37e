#pragma once

#include "reports/layout/cellfit.h"
#include "reports/layout/gridmeasure.h"
#include "reports/layout/reportfonts.h"
#include "reports/model/reportdocument.h"

#include <QTextDocument>
#include <memory>
#include <vector>

// A piece of the report on a page: a block of the document, where it
// starts (layout units from the top of the page body), and for a table the
// rows it holds there.
struct Placed
{
    size_t block;
    qreal y;
    int htmlPage = -1;    // part of an HTML piece longer than a page
    int from = 0, to = 0; // grid rows [from, to)
    bool total = false;   // grid closing row follows
};

// Which pieces stand on which page, in order.
using PagePlan = std::vector<std::vector<Placed>>;

// A report laid out for paper: its page plan, and what the painting reuses
// (the HTML pieces laid out, the tables measured).
struct ReportLayout
{
    PagePlan pages;
    std::vector<std::unique_ptr<QTextDocument>> html; // per block, for HTML pieces
    std::vector<Grid> grids;                          // per block, for tables
};

// Lays the document out in pages, without a painter. Qt's own table layout
// is too slow for lists of thousands of rows and does not mirror
// right-to-left columns, so tables are laid out here as a grid: each page
// repeats the heading row, and a row is never cut across two pages.
ReportLayout paginate(const ReportDocument &doc, const PageFrame &frame, const ReportFonts &fonts,
                      CellFitter &fitter);

// The room a chart takes on the page.
qreal chartHeight(const ReportBlock &block, const PageFrame &frame);

// The layout of a whole document in its own faces and frame.
struct LaidOutReport
{
    explicit LaidOutReport(const ReportDocument &doc);
    ReportFonts fonts;
    PageFrame frame;
    CellFitter fitter;
    ReportLayout layout;
};

// The number of pages and, for each page, the grid rows it holds (block
// index and row index), as the report is painted.
struct ReportPageRows
{
    size_t block;
    int from, to; // rows [from, to)
};
std::vector<std::vector<ReportPageRows>> reportPagination(const ReportDocument &doc);
