#include "reports/output/reportpreview.h"

#include "kit/progress.h"
#include "reports/layout/pagegeometry.h"
#include "reports/output/printer.h"
#include "reports/output/workbookaction.h"
#include "reports/paint/reportpainter.h"

#include <QPrintPreviewDialog>
#include <QPrinter>

#include <exception>

using namespace Qt::StringLiterals;

void showReportPreview(const ReportDocument &doc, const QString &database)
{
    QPrinter &printer = sharedPrinter();
    applyPageLayout(doc, &printer);
    QPrintPreviewDialog preview(&printer);
    preview.setWindowTitle(doc.name);
    preview.setLayoutDirection(Qt::RightToLeft);
    addWorkbookAction(preview, doc, {database});
    bool shown = false;
    std::exception_ptr failure;
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
                     [&doc, &preview, &shown, &failure](QPrinter *p) {
                         try {
                             LongWork work(doc.name + u"\nإعداد الصفحات..."_s);
                             paintReport(doc, p);
                             shown = true;
                         } catch (const WorkStopped &) {
                             // Stopped before anything was shown: no preview.
                             if (!shown)
                                 QMetaObject::invokeMethod(&preview, &QDialog::reject,
                                                           Qt::QueuedConnection);
                         } catch (...) {
                             // Nothing may escape into the event loop: the
                             // first error is raised when the preview closes.
                             if (!failure)
                                 failure = std::current_exception();
                         }
                     });
    preview.exec();
    if (failure)
        std::rethrow_exception(failure);
}
