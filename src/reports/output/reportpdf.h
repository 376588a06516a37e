#pragma once

#include "reports/model/reportdocument.h"

#include <QString>

// Writes the document to a PDF file of the program's own making; the number
// of pages. Throws EngineError naming the file (`shownAs`, when the file
// written stands in for another, else `path`) when it cannot.
int writeReportPdf(const ReportDocument &doc, const QString &path, const QString &shownAs = {});
