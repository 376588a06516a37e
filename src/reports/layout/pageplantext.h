#pragma once

#include "reports/layout/pagination.h"

#include <QString>

// A page plan as compact text, one line a page, to read and to compare:
//
//   1: html0 grid1[h 1-25]
//   2: head grid1[h 26-30 total] html2
//
// "head" is the running head; htmlN, gridN and chartN are the document's
// blocks by index; a table shows its heading row (h), its rows (first-last,
// counted from 1) and its closing row (total); a part of an HTML piece
// longer than a page is htmlN#P.
QString pagePlanText(const ReportDocument &doc, const PagePlan &plan);
