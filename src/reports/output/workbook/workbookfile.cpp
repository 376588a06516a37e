/*
 * Writes a report's workbook straight to a path, or through an output target that is committed
 * only once writing returns without an exception.
 */
#include "reports/output/workbook/workbook.h"

#include "data/outputtarget.h"
#include "reports/output/workbook/workbookwriter.h"

void writeWorkbook(const ReportDocument &doc, const QString &path)
{
    WorkbookWriter(doc, path).write();
}

void saveWorkbook(const ReportDocument &doc, const QString &target, const QStringList &protectedFiles)
{
    OutputTarget out(target, QByteArray(workbookKind), workbookKindName(), protectedFiles);
    out.open();
    writeWorkbook(doc, out.temporaryPath());
    out.commit();
}
