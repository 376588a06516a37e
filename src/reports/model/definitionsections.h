#pragma once

// The parsers of the sections of a report definition, one each; used by
// ReportDefinition::parse only.

#include "reports/model/reportdefinition.h"

namespace definition {

// Throws EngineError: the definition at `path` is malformed, for `why`.
[[noreturn]] void broken(const QString &path, const QString &why);
// The same, for what is wrong on `line` of the file (counted from 1).
[[noreturn]] void brokenAt(const QString &path, int line, const QString &why);
bool isComment(const QString &line);
// Throws, in Arabic and with its line, when a mustache template that starts
// on `line` of the file does not parse.
void checkTemplate(const QString &tmpl, const QString &path, int line);

// Each reads the lines of its section into `def`; `firstLine` is the file's
// line of the section's first line.
void readSettings(const QStringList &body, int firstLine, ReportDefinition &def);     // [report]
void readQuery(const QString &name, const QStringList &body, ReportDefinition &def);  // [query NAME]
void readHtml(const QStringList &body, int firstLine, ReportDefinition &def);         // [html]
void readGrid(const QString &query, const QStringList &body, int firstLine, ReportDefinition &def); // [grid NAME]
void readChart(const QString &query, const QStringList &body, ReportDefinition &def); // [chart NAME]

} // namespace definition
