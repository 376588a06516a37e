#pragma once

#include "reports/model/reportdocument.h"

#include <QString>
#include <QStringList>

// A report as an Excel workbook: one right-to-left sheet per table of the
// report, the lines of its heading above the table (the directorate, the
// list's title, the count), the table's heading row frozen, every value the
// text printed on paper: national IDs, telephones and dates stay text, all
// digits and leading zeros kept. Only running numbers and counts (the
// columns shown in Arabic-Indic digits) become numbers, so that they sort
// and add up. A report without a table (the directorate statement) gives
// one sheet with its lines and its bordered tables.

// Writes the workbook at `path`, replacing what is there; the caller gives a
// temporary file (saveWorkbook). Throws EngineError, or WorkStopped when the
// user stopped it.
void writeWorkbook(const ReportDocument &doc, const QString &path);

// Writes the workbook in place of `target` by the rules for output files:
// an existing file is replaced only when it is a workbook, `protectedFiles`
// (the database) never, and the target changes only once the workbook is
// complete. Throws EngineError (Arabic, naming the file) or WorkStopped.
void saveWorkbook(const ReportDocument &doc, const QString &target,
                  const QStringList &protectedFiles);

// A sheet name Excel accepts, made from `text`: without []:*?/\ (a slash
// becomes a dash), at most 31 characters (cut at a word when one is near),
// not empty, and not the name of a sheet in `taken` (compared without case).
QString workbookSheetName(const QString &text, const QStringList &taken);

// The first bytes of every workbook (a zip archive) and how messages name it.
inline const char workbookKind[] = "PK\x03\x04";
inline QString workbookKindName() { return QStringLiteral("Excel"); }
