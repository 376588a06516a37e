#pragma once

// The parsers of the sections of a report definition, one each; used by
// ReportDefinition::parse only.

#include "reports/model/reportdefinition.h"

namespace definition {

// Throws EngineError: the definition at `path` is malformed, for `why`.
[[noreturn]] void broken(const QString &path, const QString &why);
bool isComment(const QString &line);
// Throws when a mustache template does not parse.
void checkTemplate(const QString &tmpl, const QString &path);

// Each reads the lines of its section into `def`.
void readSettings(const QStringList &body, ReportDefinition &def);                    // [report]
void readQuery(const QString &name, const QStringList &body, ReportDefinition &def);  // [query NAME]
void readHtml(const QStringList &body, ReportDefinition &def);                        // [html]
void readGrid(const QString &query, const QStringList &body, ReportDefinition &def);  // [grid NAME]
void readChart(const QString &query, const QStringList &body, ReportDefinition &def); // [chart NAME]

} // namespace definition
