#include "reports/output/reportpdf.h"

#include "data/engineerror.h"
#include "reports/layout/pagegeometry.h"
#include "reports/output/pdf/pdfpaintdevice.h"
#include "reports/paint/reportpainter.h"

#include <QDir>
#include <QFileInfo>
#include <QPageLayout>

#include <exception>

using namespace Qt::StringLiterals;

int writeReportPdf(const ReportDocument &doc, const QString &path, const QString &shownAs)
{
    const QString failed = u"تعذر كتابة ملف التقرير \"%1\"."_s.arg(
        QDir::toNativeSeparators(shownAs.isEmpty() ? QFileInfo(path).absoluteFilePath() : shownAs));
    // Laid out and drawn at the layout's own resolution: nothing is scaled
    // on the way, and the page's corner is the origin.
    PdfPaintDevice pdf(path, paperMm(doc.landscape), int(kDpi));
    // A reader's window and file list name the list, not only its form.
    pdf.setTitle(doc.title.isEmpty() ? doc.name : doc.name + u' ' + doc.title);
    pdf.setCreator(u"Velmora"_s);
    const QPageLayout whole(QPageSize(QPageSize::A4),
                            doc.landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                            QMarginsF(), QPageLayout::Millimeter);
    ReportPainter report(doc);
    try {
        report.paint(&pdf, whole, [&pdf] { pdf.newPage(); }, true);
    } catch (const EngineError &) {
        // The file is named; what went wrong stays with it.
        std::throw_with_nested(EngineError(failed));
    }
    if (!pdf.finish())
        throw EngineError(failed);
    return report.pageCount();
}
