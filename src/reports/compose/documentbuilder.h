#pragma once

#include "reports/model/reportdefinition.h"
#include "reports/model/reportdocument.h"
#include "reports/model/reportrequest.h"

// The report of `def` with its data, as the request asks for it: the rows
// read (none for the blank form), the HTML pieces and the running head
// filled in, the tables and charts made. Throws EngineError (Arabic, naming
// the definition) on any failure, WorkStopped when the user stops it.
ReportDocument buildDocument(const ReportDefinition &def, const ReportRequest &request);
