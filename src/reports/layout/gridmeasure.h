#pragma once

#include "reports/layout/cellfit.h"
#include "reports/layout/reportfonts.h"
#include "reports/model/reportdocument.h"

#include <QList>
#include <QStringList>
#include <vector>

// A table measured for the page: where its columns stand and how tall each
// of its rows is, in layout units.
struct Grid
{
    QList<qreal> right, left; // column edges, first column on the right
    std::vector<float> heights;
    qreal headerHeight = 0;
    qreal totalHeight = 0;
};

// The headings of a table's columns.
QStringList headings(const ReportBlock &block);

// Measures every row of table `block` across the page's width.
Grid measureGrid(const ReportBlock &block, const PageFrame &frame, const ReportFonts &fonts,
                 CellFitter &fitter, bool arabicIndic);

// Height of one row, measured. The heading row and the closing row are
// set in bold.
qreal measureRow(const ReportBlock &block, const Grid &grid, const QStringList &cells, bool heading,
                 bool boldRow, const PageFrame &frame, const ReportFonts &fonts, CellFitter &fitter,
                 bool arabicIndic);
