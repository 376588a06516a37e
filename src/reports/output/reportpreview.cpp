#include "reports/output/reportpreview.h"

#include "kit/progress.h"
#include "reports/layout/pagegeometry.h"
#include "reports/output/printer.h"
#include "reports/output/workbookaction.h"
#include "reports/paint/reportpainter.h"

#include <QAction>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>

#include <exception>

using namespace Qt::StringLiterals;

QString printJobName(const ReportDocument &doc)
{
    return doc.title.isEmpty() ? doc.name : doc.name + u" - "_s + doc.title;
}

void showReportPreview(const ReportDocument &doc, const QString &database)
{
    QPrinter &printer = sharedPrinter();
    applyPageLayout(doc, &printer);
    // The printer's queue shows which list each job is.
    printer.setDocName(printJobName(doc));
    QPrintPreviewDialog preview(&printer);
    preview.setWindowTitle(doc.name);
    // A whole page shown in a dialog on a small screen is too small to read:
    // the preview opens at the page's width, through the dialog's own
    // choice so that its buttons show it.
    if (auto *fitWidth = preview.findChild<QAction *>(u"fitWidthAction"_s))
        fitWidth->trigger();
    else if (auto *pages = preview.findChild<QPrintPreviewWidget *>())
        pages->fitToWidth();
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
