#pragma once

#include "reports/layout/pagination.h"
#include "reports/model/reportdocument.h"
#include "reports/paint/framepainter.h"
#include "reports/paint/rowpainter.h"

#include <functional>

class QPageLayout;
class QPaintDevice;
class QPagedPaintDevice;
class QPainter;

// A report laid out once and painted on any device, page by page: the
// running head, the pieces of the page's plan, the footer.
class ReportPainter
{
public:
    explicit ReportPainter(const ReportDocument &doc);

    int pageCount() const { return int(m_report.layout.pages.size()); }

    // Paints every page on `device`, whose own page layout is
    // `deviceLayout`; `newPage` starts the next sheet. `glyphsInOrder`: see
    // drawLaid. Throws EngineError when the device cannot be painted on.
    void paint(QPaintDevice *device, const QPageLayout &deviceLayout,
               const std::function<void()> &newPage, bool glyphsInOrder);

private:
    void draw(QPainter &p, const Placed &item);

    const ReportDocument &m_doc;
    LaidOutReport m_report;
    RowPainter m_rows;
    FramePainter m_frame;
};

// Lays the document out and paints every page with its footer
// "صفحة N من M". The layout is the same on every device (PDF, printer,
// print preview), so each page holds the same rows everywhere. Returns the
// number of pages.
int paintReport(const ReportDocument &doc, QPagedPaintDevice *device);
