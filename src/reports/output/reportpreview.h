#pragma once

#include "reports/model/reportdocument.h"

#include <QString>

// Shows the report in the print preview on the shared printer, with its
// print button and the button that saves it as a workbook (never over
// `database`). An error while the pages are painted is raised once the
// preview is closed; a stop before anything was shown closes it.
void showReportPreview(const ReportDocument &doc, const QString &database);

// The name a print job of the report carries to the printer's queue: the
// report's name, and the list's title when it has one.
QString printJobName(const ReportDocument &doc);
