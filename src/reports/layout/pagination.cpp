/*
 * Lays a report's blocks out in pages without painting. One Paginator walks the blocks once, in
 * order, appending Placed items to the last page of the plan and keeping the running height m_y on
 * that page. HTML blocks are laid out by QTextDocument and kept for the painting, grids are
 * measured once and split between rows with the heading row repeated on each piece, and charts
 * take a fixed height. A heading is kept with the start of the block after it, and a last HTML
 * block that follows a grid takes some of the grid's last rows with it. The first page has no
 * running head, so every later page starts below it.
 */
#include "reports/layout/pagination.h"

#include "reports/layout/pagegeometry.h"

#include <QAbstractTextDocumentLayout>
#include <QTextOption>

#include <algorithm>

namespace {

class Paginator
{
public:
    Paginator(const ReportDocument &doc, const PageFrame &frame, const ReportFonts &fonts,
              CellFitter &fitter)
        : m_doc(doc), m_frame(frame), m_fonts(fonts), m_fitter(fitter)
    {
    }

    ReportLayout run()
    {
        plan();
        return std::move(m_out);
    }

private:
    // Set up with the layout device and the plain base face, right to left, with no margin and
    // wrapped to the frame width, so size().height() is the piece's height on the page.
    std::unique_ptr<QTextDocument> htmlDocument(const QString &html) const
    {
        auto doc = std::make_unique<QTextDocument>();
        doc->documentLayout()->setPaintDevice(layoutDevice());
        doc->setDefaultFont(m_fonts.font(false, 0));
        doc->setDocumentMargin(0);
        QTextOption o;
        o.setTextDirection(Qt::RightToLeft);
        // A long value without spaces breaks inside its own cell instead of
        // widening it and squeezing its neighbours off the page.
        o.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        o.setUseDesignMetrics(true);
        doc->setDefaultTextOption(o);
        doc->setHtml(html);
        doc->setTextWidth(m_frame.width);
        return doc;
    }

    // Read after newPage's emplace_back, so the page just opened already counts: only the first
    // page starts at 0.
    qreal pageTop() const { return m_out.pages.size() > 1 ? m_frame.head : 0; }

    void newPage()
    {
        m_out.pages.emplace_back();
        m_y = pageTop();
    }

    // Height of the start of a block: what must stand on the same page as
    // the piece before it when that piece is a heading.
    qreal startHeight(size_t b)
    {
        const ReportBlock &block = m_doc.blocks[b];
        if (block.kind == ReportBlock::Kind::Chart)
            return chartHeight(block, m_frame);
        if (block.kind != ReportBlock::Kind::Grid)
            return 0;
        // Measured ahead of its turn; prepareGrid keeps the result, so planGrid does not measure
        // the grid again.
        prepareGrid(b);
        const Grid &g = m_out.grids[b];
        // A grid with no rows starts with its total row.
        return g.headerHeight + (g.heights.empty() ? g.totalHeight : g.heights.front());
    }

    void plan()
    {
        // Starts from one empty page at the top; html and grids get one slot per block, filled
        // only for blocks of their kind.
        m_out.pages.assign(1, {});
        m_y = 0;
        m_out.html.resize(m_doc.blocks.size());
        m_out.grids.resize(m_doc.blocks.size());
        m_prepared.assign(m_doc.blocks.size(), false);
        for (size_t b = 0; b < m_doc.blocks.size(); ++b) {
            const ReportBlock &block = m_doc.blocks[b];
            switch (block.kind) {
            case ReportBlock::Kind::Html:
                planHtml(b);
                break;
            case ReportBlock::Kind::Grid:
                planGrid(b);
                break;
            case ReportBlock::Kind::Chart: {
                const qreal h = chartHeight(block, m_frame);
                // A chart moves over only when something already stands on this page; at the top
                // of a page it is placed as it is, and chartHeight never exceeds the room below
                // the head.
                if (m_y > pageTop() && m_y + h > m_frame.bodyHeight)
                    newPage();
                m_out.pages.back().push_back({b, m_y});
                m_y += h + m_frame.gap;
                break;
            }
            }
        }
    }

    void planHtml(size_t b)
    {
        m_out.html[b] = htmlDocument(m_doc.blocks[b].html);
        QTextDocument &doc = *m_out.html[b];
        const qreal h = doc.size().height();
        const bool last = b + 1 == m_doc.blocks.size();
        const bool afterGrid = b > 0 && m_doc.blocks[b - 1].kind == ReportBlock::Kind::Grid;
        if (h <= m_frame.bodyBelowHead()) {
            // A heading stands on the page of what it heads.
            const qreal next = b + 1 < m_doc.blocks.size() ? startHeight(b + 1) : 0;
            // The piece moves over with the next block's start only when both cannot stand here
            // but fit an empty page: body 250, m_y 200, h 20, next 40 gives 260 > 250 and 60 fits,
            // so a new page. When h + next cannot fit even an empty page, the piece stays unless
            // it overflows alone.
            if (m_y > pageTop() && m_y + h + next > m_frame.bodyHeight && next > 0
                && h + next <= m_frame.bodyBelowHead())
                newPage();
            else if (m_y > pageTop() && m_y + h > m_frame.bodyHeight) {
                // The closing piece (the signatures) never stands alone: the
                // last rows of the table go over with it.
                if (last && afterGrid)
                    carryRowsOver(b - 1, h);
                else
                    newPage();
            }
            // Runs whether or not a page was added; topUpRows does nothing unless this page and
            // the one before both end in segments of that grid.
            if (last && afterGrid)
                topUpRows(b - 1, h);
            m_out.pages.back().push_back({b, m_y});
            m_y += h + m_frame.gap;
            return;
        }
        // Longer than a page: let the document break itself into pages.
        const qreal pageHeight = m_frame.bodyBelowHead();
        // Each part is cut to the room below the head, so it fits any page, the first included.
        doc.setPageSize(QSizeF(m_frame.width, pageHeight));
        const int count = doc.pageCount();
        for (int i = 0; i < count; ++i) {
            // The first part shares the current page only when that page is still empty; each
            // later part opens a page.
            if (m_y > pageTop() || i > 0)
                newPage();
            Placed item{b, m_y};
            item.htmlPage = i;
            m_out.pages.back().push_back(item);
            // Parts before the last fill their page. The last part's height is the whole height
            // less the parts before it: 700 tall in parts of 240 makes 3 parts, the last 700 - 2 ×
            // 240 = 220.
            m_y = i + 1 < count ? m_frame.bodyHeight
                                : m_y + doc.size().height() - i * pageHeight + m_frame.gap;
        }
    }

    // Starts a new page with the last rows of grid `g` on it, so that a
    // piece `height` tall follows them.
    void carryRowsOver(size_t g, qreal height)
    {
        constexpr int keep = 3;
        std::vector<Placed> &page = m_out.pages.back();
        // When the grid is not the last piece here, there are no rows to carry, and the piece goes
        // over by itself.
        if (page.empty() || page.back().block != g) {
            newPage();
            return;
        }
        Placed &seg = page.back();
        const Grid &grid = m_out.grids[g];
        const int rows = seg.to - seg.from;
        const bool alone = page.size() == 1;
        // A page holding nothing but these few rows keeps them, and the
        // piece goes over alone: there is nothing more to carry.
        if (rows <= keep && alone) {
            newPage();
            return;
        }
        // A segment of rows 10 to 40 gives up 37 to 40 and keeps 10 to 37; its total row, if any,
        // goes with the carried rows.
        const int moved = std::min(keep, rows);
        Placed carried{g, 0, -1, seg.to - moved, seg.to, seg.total};
        seg.to -= moved;
        seg.total = false;
        // A segment left with neither rows nor total is dropped rather than kept empty.
        if (seg.to == seg.from)
            page.pop_back();
        newPage();
        carried.y = m_y;
        // m_y is rebuilt from the heading, the carried rows and the total; planHtml then places
        // the piece at it.
        qreal y = m_y + grid.headerHeight;
        for (int r = carried.from; r < carried.to; ++r)
            y += grid.heights[size_t(r)];
        if (carried.total)
            y += grid.totalHeight;
        m_out.pages.back().push_back(carried);
        m_y = y + m_frame.gap;
        Q_UNUSED(height);
    }

    // The closing piece stands under at least the last three rows of the
    // table: rows come over from the page before when fewer stand above it.
    void topUpRows(size_t g, qreal height)
    {
        constexpr int keep = 3;
        if (m_out.pages.size() < 2)
            return;
        std::vector<Placed> &page = m_out.pages.back();
        std::vector<Placed> &before = m_out.pages[m_out.pages.size() - 2];
        // Both this page and the page before must end in a segment of grid g.
        if (page.empty() || page.back().block != g || before.empty() || before.back().block != g)
            return;
        Placed &seg = page.back();
        Placed &prev = before.back();
        const Grid &grid = m_out.grids[g];
        // Rows move one at a time from the end of the page before to the start of this page while
        // this page holds fewer than three, the page before keeps at least one, and the two
        // segments meet; e.g. rows 30 to 40 above and 40 to 41 here can take two more.
        while (seg.to - seg.from < keep && prev.to - prev.from > 1 && prev.to == seg.from) {
            const qreal h = grid.heights[size_t(prev.to - 1)];
            // Stops when one more row and the closing piece would overflow this page.
            if (m_y + h + height > m_frame.bodyHeight)
                break;
            --prev.to;
            // The segment grows upward into its own start; its y stays, and the rows below move
            // down by h.
            --seg.from;
            m_y += h;
        }
    }

    void prepareGrid(size_t b)
    {
        // Guards both callers, startHeight and planGrid, so each grid is measured once.
        if (m_prepared[b])
            return;
        m_prepared[b] = true;
        m_out.grids[b] = measureGrid(m_doc.blocks[b], m_frame, m_fonts, m_fitter, m_doc.arabicIndic);
    }

    void planGrid(size_t b)
    {
        prepareGrid(b);
        const ReportBlock &block = m_doc.blocks[b];
        const Grid &grid = m_out.grids[b];
        const int n = int(block.rows.size());
        // The grid's start is its heading plus its first row, or its total row when there are no
        // rows.
        const qreal first = n > 0 ? grid.heights[0] : grid.totalHeight;
        if (m_y > pageTop() && m_y + grid.headerHeight + first > m_frame.bodyHeight)
            newPage();
        Placed seg{b, m_y, -1, 0, 0, false};
        m_y += grid.headerHeight;
        for (int r = 0; r < n; ++r) {
            const qreal h = grid.heights[size_t(r)];
            // A row moves over only once the segment holds a row, so a row taller than the page
            // body still goes on and the loop moves forward; a row is never split.
            if (m_y + h > m_frame.bodyHeight && seg.to > seg.from) {
                m_out.pages.back().push_back(seg);
                newPage();
                // Each new segment repeats the heading row.
                seg = Placed{b, m_y, -1, r, r, false};
                m_y += grid.headerHeight;
            }
            seg.to = r + 1;
            m_y += h;
        }
        if (!block.total.isEmpty()) {
            if (m_y + grid.totalHeight > m_frame.bodyHeight && seg.to > seg.from) {
                m_out.pages.back().push_back(seg);
                newPage();
                // A total that moves over alone makes a segment of no rows, from = to = n, under
                // its own heading.
                seg = Placed{b, m_y, -1, n, n, false};
                m_y += grid.headerHeight;
            }
            seg.total = true;
            m_y += grid.totalHeight;
        }
        m_out.pages.back().push_back(seg);
        m_y += m_frame.gap;
    }

    const ReportDocument &m_doc;
    const PageFrame &m_frame;
    const ReportFonts &m_fonts;
    CellFitter &m_fitter;
    ReportLayout m_out;
    std::vector<bool> m_prepared;
    // Height used so far on the last page, from the top of its body.
    qreal m_y = 0;
};

} // namespace

qreal chartHeight(const ReportBlock &block, const PageFrame &frame)
{
    // 35 mm plus 10 mm per label, at least one: three labels give 65 mm. The result is capped at
    // the room below the head, so one chart always fits a page.
    const qreal h = mm(35) + mm(10) * std::max<qsizetype>(1, block.chart.labels.size());
    return std::min(h, frame.bodyBelowHead());
}

ReportLayout paginate(const ReportDocument &doc, const PageFrame &frame, const ReportFonts &fonts,
                      CellFitter &fitter)
{
    return Paginator(doc, frame, fonts, fitter).run();
}

// Members start in their declared order, fonts, frame, fitter, layout; each of these initialisers
// uses only those before it.
LaidOutReport::LaidOutReport(const ReportDocument &doc)
    : fonts(doc), frame(doc, fonts), fitter(fonts, frame.maxCellHeight),
      layout(paginate(doc, frame, fonts, fitter))
{
}

// Keeps only grid segments, but gives every page its list, even an empty one, so out.size() is the
// page count; a total-only segment appears with from equal to to.
std::vector<std::vector<ReportPageRows>> reportPagination(const ReportDocument &doc)
{
    const LaidOutReport report(doc);
    std::vector<std::vector<ReportPageRows>> out;
    for (const auto &page : report.layout.pages) {
        out.emplace_back();
        for (const Placed &item : page)
            if (doc.blocks[item.block].kind == ReportBlock::Kind::Grid)
                out.back().push_back({item.block, item.from, item.to});
    }
    return out;
}
