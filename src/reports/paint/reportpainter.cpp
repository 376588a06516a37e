/*
 * Paints a laid-out report onto any device, one page after another. paintReport applies the page
 * layout to the device and builds a ReportPainter, which lays the document out once. It then picks
 * the text mode: a recording device is wrapped in a PreviewDevice and gets glyphsInOrder false,
 * while any other device is painted directly with true. For each page, paint maps layout units
 * onto the device and draws the running head (from the second page on), then each placed piece,
 * then the footer. draw sends each piece to HTML drawing, the chart painter or the RowPainter.
 */
#include "reports/paint/reportpainter.h"

#include "data/engineerror.h"
#include "kit/progress.h"
#include "reports/layout/pagegeometry.h"
#include "reports/paint/chartpainter.h"
#include "reports/paint/pagebuffers.h"
#include "reports/paint/previewdevice.h"

#include <QAbstractTextDocumentLayout>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>

using namespace Qt::StringLiterals;

namespace {

void drawDocument(QPainter &p, QTextDocument &doc, const QRectF &clip)
{
    // HTML pieces keep Qt's own drawing: their lines are laid out by the
    // document and not kept as glyphs.
    QAbstractTextDocumentLayout::PaintContext ctx;
    // The text colour is set to black here, so HTML pieces print black rather than in the
    // palette's default text colour.
    ctx.palette.setColor(QPalette::Text, Qt::black);
    // The layout draws only what falls inside this rectangle, given in the document's own
    // coordinates.
    ctx.clip = clip;
    doc.documentLayout()->draw(&p, ctx);
}

} // namespace

ReportPainter::ReportPainter(const ReportDocument &doc)
    : m_doc(doc), m_report(doc),
      m_rows(m_report.fonts, m_report.frame, m_report.fitter, doc.arabicIndic),
      m_frame(doc, m_report.fonts, m_report.frame)
{
}

void ReportPainter::paint(QPaintDevice *device, const QPageLayout &deviceLayout,
                          const std::function<void()> &newPage, bool glyphsInOrder)
{
    // Both painters take the mode before any drawing starts, because each cell chooses its drawing
    // path from it.
    m_rows.setGlyphsInOrder(glyphsInOrder);
    m_frame.setGlyphsInOrder(glyphsInOrder);
    QPainter p;
    if (!p.begin(device))
        throw EngineError(u"تعذر بدء الطباعة."_s);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // From layout units to the device, with the origin at the report's
    // margins even where the device keeps other margins of its own.
    const qreal scale = device->logicalDpiX() / kDpi;
    const QMarginsF own = deviceLayout.margins(QPageLayout::Millimeter);
    const QPointF offset(mm(kMargins.left() - own.left()), mm(kMargins.top() - own.top()));
    const int total = pageCount();
    // The first sheet is opened by begin, so newPage is called only before the second and later
    // pages.
    for (int page = 0; page < total; ++page) {
        if (page > 0)
            newPage();
        // The transform is reset on each page so that the scale and offset are never stacked on
        // the previous page's.
        p.resetTransform();
        p.scale(scale, scale);
        p.translate(offset);
        // The running head is drawn on every page except the first.
        if (page > 0)
            m_frame.drawHead(p);
        for (const Placed &item : m_report.layout.pages[size_t(page)])
            draw(p, item);
        // The footer gets the 1-based page number and the total, for example 3 of 7.
        m_frame.drawFooter(p, page + 1, total);
        LongWork::step(page + 1, total);
    }
    p.end();
}

void ReportPainter::draw(QPainter &p, const Placed &item)
{
    const ReportBlock &block = m_doc.blocks[item.block];
    const PageFrame &frame = m_report.frame;
    if (block.kind == ReportBlock::Kind::Html) {
        QTextDocument &doc = *m_report.layout.html[item.block];
        p.save();
        QRectF clip;
        // A piece with htmlPage set shows one page-high slice of a longer HTML document. For
        // example, with pageHeight 900 and htmlPage 2, the document is moved up by 1800, so its
        // span 1800 to 2700 lands at item.y, clipped to 900 below it.
        if (item.htmlPage >= 0) {
            const qreal pageHeight = frame.bodyBelowHead();
            const qreal top = item.htmlPage * pageHeight;
            p.translate(0, item.y);
            p.setClipRect(QRectF(0, 0, frame.width, pageHeight));
            p.translate(0, -top);
            clip = QRectF(0, top, frame.width, pageHeight);
        } else {
            p.translate(0, item.y);
            clip = QRectF(QPointF(0, 0), doc.size());
        }
        drawDocument(p, doc, clip);
        p.restore();
        return;
    }
    if (block.kind == ReportBlock::Kind::Chart) {
        drawChart(p, m_doc, block.chart, QRectF(0, item.y, frame.width, chartHeight(block, frame)));
        return;
    }
    const Grid &grid = m_report.layout.grids[item.block];
    qreal y = item.y;
    if (block.headingRow) {
        m_rows.drawRow(p, block, grid, headings(block), y, grid.headerHeight, true, true);
        y += grid.headerHeight;
    }
    // The rows from to to (exclusive) go below the heading, each at its own measured height.
    for (int r = item.from; r < item.to; ++r) {
        const qreal h = grid.heights[size_t(r)];
        m_rows.drawRow(p, block, grid, block.rows[size_t(r)], y, h, false, false);
        y += h;
    }
    // The total row is drawn shaded, after the last row of the piece that carries it.
    if (item.total)
        m_rows.drawRow(p, block, grid, block.total, y, grid.totalHeight, false, true);
}

int paintReport(const ReportDocument &doc, QPagedPaintDevice *device)
{
    applyPageLayout(doc, device);
    const KeepPageBuffers keep;
    ReportPainter report(doc);
    const QPageLayout layout = device->pageLayout();
    auto next = [device] { device->newPage(); };
    // A recording device gets the PreviewDevice in between and text drawn without in-order glyphs;
    // any other device is painted directly.
    if (PreviewDevice::records(device)) {
        PreviewDevice preview(device);
        report.paint(&preview, layout, next, false);
    } else {
        report.paint(device, layout, next, true);
    }
    return report.pageCount();
}
