/*
 * Routes a report request to a PDF, a workbook or the preview. Each file output opens an
 * OutputTarget before anything is built, writes to the target's temporary path, and commits only
 * once the writer has returned. run chooses the destination and then tells the platform's
 * observer, if one is set.
 */
#include "reports/output/reportoutput.h"

#include "data/engineerror.h"
#include "data/outputtarget.h"
#include "kit/platform.h"
#include "kit/progress.h"
#include "reports/compose/documentbuilder.h"
#include "reports/output/reportpdf.h"
#include "reports/output/reportpreview.h"
#include "reports/output/workbook/workbook.h"

#include <QDir>
#include <QFileInfo>


using namespace Qt::StringLiterals;

namespace {

// The next free <report>.pdf, <report>-2.pdf, ... of the platform's PDF folder.
QString nextPdfInFolder(const QString &definition)
{
    const QString folder = platform().pdfFolder;
    // For example, "stock.rpt" gives "stock.pdf", and if that exists, "stock-2.pdf", "stock-3.pdf"
    // and so on. completeBaseName drops only the last suffix.
    const QString base = QFileInfo(definition).completeBaseName();
    QString path = QDir(folder).filePath(base + u".pdf"_s);
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = QDir(folder).filePath(base + u"-%1.pdf"_s.arg(n));
    return path;
}

} // namespace

namespace ReportOutput {

ReportDocument build(const ReportRequest &request, const ReportDefinition *definition)
{
    // The caller's definition is reused only when its path is the request's; otherwise the
    // definition is loaded again from the request's path.
    if (definition && definition->path == request.definition)
        return buildDocument(*definition, request);
    return buildDocument(ReportDefinition::load(request.definition), request);
}

void toPdf(const ReportRequest &request, const QString &pdf, const ReportDefinition *definition)
{
    // The target is opened before build, so a refused path throws before any report data is read.
    OutputTarget target(pdf, QByteArrayLiteral("%PDF-"), u"PDF"_s, QStringList{request.databaseFile()});
    target.open();
    const ReportDocument doc = build(request, definition);
    LongWork work(doc.name + u"\nكتابة ملف PDF..."_s);
    // Named by the file the user asked for, not the one beside it.
    writeReportPdf(doc, target.temporaryPath(), pdf);
    target.commit();
}

void toWorkbook(const ReportRequest &request, const QString &xlsx, const ReportDefinition *definition)
{
    // Refused before the report is read: a wrong target costs nothing.
    OutputTarget target(xlsx, QByteArray(workbookKind), workbookKindName(), {request.databaseFile()});
    target.open();
    writeWorkbook(build(request, definition), target.temporaryPath());
    target.commit();
}

void toPreview(const ReportRequest &request, const ReportDefinition *definition)
{
    const ReportDocument doc = build(request, definition);
    showReportPreview(doc, request.databaseFile());
}

void run(const ReportRequest &request, const QString &pdf, const ReportDefinition *definition)
{
    // An explicit pdf path wins; next comes a fresh name in the platform folder; an empty result
    // means the preview.
    const QString file = !pdf.isEmpty()                ? pdf
                         : !platform().pdfFolder.isEmpty() ? nextPdfInFolder(request.definition)
                                                       : QString();
    if (file.isEmpty())
        toPreview(request, definition);
    else
        toPdf(request, file, definition);
    // The observer is reached only if the output did not throw. For a preview it gets an empty
    // file.
    if (const RunObserver &observer = platform().runObserver)
        observer(request.definition, request.title.value_or(QString()), file);
}

QString pdfFolder()
{
    return platform().pdfFolder;
}

} // namespace ReportOutput

void runToPdf(const QString &folder, const QString &file, const std::optional<QString> &title,
              const QString &pdf)
{
    // No definition is passed, so it is always loaded from the request's file.
    ReportOutput::toPdf(ReportRequest::forProgram(folder, file, title), pdf);
}

void runToWorkbook(const QString &folder, const QString &file, const std::optional<QString> &title,
                   const QString &xlsx)
{
    ReportOutput::toWorkbook(ReportRequest::forProgram(folder, file, title), xlsx);
}
