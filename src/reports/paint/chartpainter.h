#pragma once

#include "reports/model/reportdocument.h"

#include <QRectF>

class QPainter;

// Draws a bar chart of the report into `target` (layout units), in the
// report's faces and digits.
void drawChart(QPainter &p, const ReportDocument &doc, const ReportChart &data, const QRectF &target);
