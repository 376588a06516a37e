#pragma once

#include "reports/compose/fetchedrows.h"
#include "reports/model/reportdefinition.h"
#include "reports/model/reportdocument.h"

// The table of a [grid] section: its columns, and its rows filled in from
// the query's rows (`rows` holds every query's), with the closing row when
// the section has one; the blank form's empty rows when `blank`. `file` is
// the definition, named in errors.
ReportBlock buildGrid(const ReportSection &section, const std::map<QString, Rows> &rows,
                      bool blank, const QString &file);
