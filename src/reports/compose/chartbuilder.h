#pragma once

#include "reports/compose/fetchedrows.h"
#include "reports/model/reportdefinition.h"
#include "reports/model/reportdocument.h"

// The bar chart of a [chart] section from its query's rows: one series a
// bar definition, one label a row. `file` is the definition, named in errors.
ReportBlock buildChart(const ReportSection &section, const std::map<QString, Rows> &rows,
                       const QString &file);
