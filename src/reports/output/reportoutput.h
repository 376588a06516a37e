#pragma once

#include "reports/model/reportdefinition.h"
#include "reports/model/reportdocument.h"
#include "reports/model/reportrequest.h"

#include <QString>
#include <functional>
#include <optional>

// The one place a report request goes out: its document built from the
// definition and the data, then written to a PDF file, to a workbook, or
// shown in the print preview. A file is made by the rules for output files:
// never over the database, under any name or link, nor over a file of
// another kind; made beside its place and put there whole, the place
// checked before the database is read. Each throws EngineError (Arabic,
// naming the file) on any failure and WorkStopped when the user stops it.
// `definition` is the request's definition when the caller read it already.
namespace ReportOutput {

ReportDocument build(const ReportRequest &request, const ReportDefinition *definition = nullptr);

void toPdf(const ReportRequest &request, const QString &pdf,
           const ReportDefinition *definition = nullptr);
void toWorkbook(const ReportRequest &request, const QString &xlsx,
                const ReportDefinition *definition = nullptr);
void toPreview(const ReportRequest &request, const ReportDefinition *definition = nullptr);

// A run for a window: into `pdf` when given, else into the process-wide
// folder when one is set, else the preview; the run observer is told.
void run(const ReportRequest &request, const QString &pdf = QString(),
         const ReportDefinition *definition = nullptr);

// platform().pdfFolder: where every run writes its PDF instead of the
// preview, when set; platform().runObserver is told of every finished run.
QString pdfFolder();

} // namespace ReportOutput

// One whole run of a definition in the program's `folder` into a PDF file
// or a workbook, with the list filter when a title is given (the command
// line and the benchmarks).
void runToPdf(const QString &folder, const QString &file, const std::optional<QString> &title,
              const QString &pdf);
void runToWorkbook(const QString &folder, const QString &file, const std::optional<QString> &title,
                   const QString &xlsx);
