#include "reports/reportrenderer.h"

#include "data/engineerror.h"
#include "kit/progress.h"

#include <QAbstractTextDocumentLayout>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QHash>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QTextDocument>
#include <QTextLayout>

#include <memory>

using namespace Qt::StringLiterals;

QString arabicIndicDigits(const QString &text)
{
    QString out = text;
    for (QChar &c : out)
        if (c >= u'0' && c <= u'9')
            c = QChar(0x0660 + (c.unicode() - u'0'));
    return out;
}

void applyPageLayout(const ReportDocument &doc, QPagedPaintDevice *device)
{
    device->setPageLayout(QPageLayout(QPageSize(QPageSize::A4),
                                      doc.landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                                      QMarginsF(12, 12, 12, 10), QPageLayout::Millimeter));
}

namespace {

// Lays out and paints one report on one device. Qt's own table layout is too
// slow for lists of thousands of rows and does not mirror right-to-left
// columns, so tables are drawn here as a grid: each page repeats the heading
// row, and a row is never cut across two pages.
class Painter
{
public:
    Painter(const ReportDocument &doc, QPagedPaintDevice *device)
        : m_doc(doc), m_device(device)
    {
        m_font = QFont(doc.fontFamily);
        m_font.setPointSizeF(doc.fontSize);
        m_font = QFont(m_font, device);
        m_bold = m_font;
        m_bold.setBold(true);
        m_footerFont = m_font;
        m_footerFont.setPointSizeF(doc.fontSize * 0.85);

        m_mm = device->logicalDpiY() / 25.4;
        m_width = device->width();
        const qreal footer = QFontMetricsF(m_footerFont, device).height() + 3 * m_mm;
        m_bodyHeight = device->height() - footer;
        m_padX = 1.2 * m_mm;
        m_padY = 0.9 * m_mm;
        m_gap = 3 * m_mm;
        m_lineHeight = QFontMetricsF(m_font, device).height();
    }

    int paint()
    {
        plan();
        QPainter p;
        if (!p.begin(m_device))
            throw EngineError(u"تعذر بدء الطباعة."_s);
        const int total = int(m_pages.size());
        for (int page = 0; page < total; ++page) {
            if (page > 0)
                m_device->newPage();
            for (const Placed &item : m_pages[size_t(page)])
                draw(p, item);
            drawFooter(p, page + 1, total);
            LongWork::step(page + 1, total);
        }
        p.end();
        return total;
    }

private:
    struct Placed
    {
        size_t block;
        qreal y;
        int htmlPage = -1; // part of an HTML piece longer than a page
        int from = 0, to = 0; // grid rows [from, to)
        bool total = false;   // grid closing row follows
    };

    struct Grid
    {
        QList<qreal> right, left; // column edges, first column on the right
        std::vector<qreal> heights;
        qreal headerHeight = 0;
        qreal totalHeight = 0;
    };

    // --- cells -----------------------------------------------------------

    qreal shape(QTextLayout &layout, qreal width) const
    {
        qreal h = 0;
        layout.beginLayout();
        for (;;) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            line.setLineWidth(width);
            line.setPosition(QPointF(0, h));
            h += line.height();
        }
        layout.endLayout();
        return h;
    }

    QTextOption cellOption(bool centre) const
    {
        QTextOption o;
        o.setTextDirection(Qt::RightToLeft);
        o.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        o.setAlignment(centre ? Qt::AlignHCenter : (Qt::AlignRight | Qt::AlignAbsolute));
        return o;
    }

    // Height of one row, and when a painter is given, the row drawn at y.
    qreal row(const ReportBlock &block, const Grid &grid, const QStringList &cells,
              const QFont &font, QPainter *p, qreal y, qreal height, bool shaded,
              bool allCentred) const
    {
        if (p) {
            if (shaded)
                p->fillRect(QRectF(0, y, m_width, height), QColor(230, 230, 230));
        }
        qreal tallest = m_lineHeight;
        for (qsizetype c = 0; c < block.columns.size(); ++c) {
            const QString text = c < cells.size() ? cells.at(c) : QString();
            if (text.isEmpty())
                continue;
            const qreal inner = grid.right[c] - grid.left[c] - 2 * m_padX;
            const QFont face = cellFont(text, font, inner);
            if (!p) {
                // Measuring only: a text that fits on one line needs no
                // layout, and the same text in a column is measured once.
                tallest = std::max(tallest, measure(text, face, inner));
                continue;
            }
            QTextLayout layout(text, face, m_device);
            layout.setTextOption(cellOption(allCentred || block.columns.at(c).centre));
            const qreal h = shape(layout, inner);
            tallest = std::max(tallest, h);
            if (p)
                layout.draw(p, QPointF(grid.left[c] + m_padX, y + (height - h) / 2));
        }
        if (p) {
            p->setPen(QPen(Qt::black, 0.25 * m_mm));
            p->setBrush(Qt::NoBrush);
            p->drawRect(QRectF(0, y, m_width, height));
            QVarLengthArray<QLineF, 32> lines;
            for (qsizetype c = 0; c + 1 < block.columns.size(); ++c)
                lines.append(QLineF(grid.left[c], y, grid.left[c], y + height));
            p->drawLines(lines.data(), int(lines.size()));
        }
        return tallest + 2 * m_padY;
    }

    // A date, an ID or a number broken over two lines reads as another
    // value ("2008/5/2" and "2"), so a cell without a space that is too wide
    // for its column is set smaller instead, down to two thirds of the size.
    QFont cellFont(const QString &text, const QFont &font, qreal width) const
    {
        for (QChar ch : text)
            if (ch.isSpace())
                return font;
        const qreal advance = QFontMetricsF(font, m_device).horizontalAdvance(text);
        if (advance <= width)
            return font;
        QFont smaller = font;
        smaller.setPointSizeF(std::max(font.pointSizeF() * 2 / 3,
                                       font.pointSizeF() * width / advance * 0.97));
        return smaller;
    }

    qreal measure(const QString &text, const QFont &font, qreal width) const
    {
        const QString key = text + QChar(font.bold() ? u'b' : u'r')
            + QString::number(font.pointSizeF()) + u'|' + QString::number(width);
        if (auto it = m_measured.constFind(key); it != m_measured.cend())
            return *it;
        qreal h;
        const QFontMetricsF fm(font, m_device);
        if (!text.contains(u'\n') && fm.horizontalAdvance(text) <= width) {
            h = fm.height();
        } else {
            QTextLayout layout(text, font, m_device);
            layout.setTextOption(cellOption(false));
            h = shape(layout, width);
        }
        if (m_measured.size() < 20000)
            m_measured.insert(key, h);
        return h;
    }

    QStringList headings(const ReportBlock &block) const
    {
        QStringList h;
        for (const ReportColumn &c : block.columns)
            h << c.heading;
        return h;
    }

    // --- planning --------------------------------------------------------

    std::unique_ptr<QTextDocument> htmlDocument(const QString &html) const
    {
        auto doc = std::make_unique<QTextDocument>();
        doc->documentLayout()->setPaintDevice(m_device);
        doc->setDefaultFont(m_font);
        doc->setDocumentMargin(0);
        QTextOption o;
        o.setTextDirection(Qt::RightToLeft);
        doc->setDefaultTextOption(o);
        doc->setHtml(html);
        doc->setTextWidth(m_width);
        return doc;
    }

    void newPage()
    {
        m_pages.emplace_back();
        m_y = 0;
    }

    void plan()
    {
        m_pages.assign(1, {});
        m_y = 0;
        m_html.resize(m_doc.blocks.size());
        m_grids.resize(m_doc.blocks.size());
        for (size_t b = 0; b < m_doc.blocks.size(); ++b) {
            const ReportBlock &block = m_doc.blocks[b];
            if (block.kind == ReportBlock::Kind::Html)
                planHtml(b, block);
            else
                planGrid(b, block);
        }
    }

    void planHtml(size_t b, const ReportBlock &block)
    {
        m_html[b] = htmlDocument(block.html);
        QTextDocument &doc = *m_html[b];
        const qreal h = doc.size().height();
        if (h <= m_bodyHeight) {
            if (m_y > 0 && m_y + h > m_bodyHeight)
                newPage();
            m_pages.back().push_back({b, m_y});
            m_y += h + m_gap;
            return;
        }
        // Longer than a page: let the document break itself into pages.
        doc.setPageSize(QSizeF(m_width, m_bodyHeight));
        const int count = doc.pageCount();
        for (int i = 0; i < count; ++i) {
            if (m_y > 0)
                newPage();
            Placed item{b, 0};
            item.htmlPage = i;
            m_pages.back().push_back(item);
            m_y = i + 1 < count ? m_bodyHeight : doc.size().height() - i * m_bodyHeight + m_gap;
        }
    }

    void planGrid(size_t b, const ReportBlock &block)
    {
        Grid &grid = m_grids[b];
        double sum = 0;
        for (const ReportColumn &c : block.columns)
            sum += c.width;
        qreal x = m_width;
        for (const ReportColumn &c : block.columns) {
            grid.right << x;
            x -= m_width * c.width / sum;
            grid.left << std::max<qreal>(0, x);
        }
        grid.headerHeight = row(block, grid, headings(block), m_bold, nullptr, 0, 0, false, true);
        grid.heights.reserve(block.rows.size());
        for (const QStringList &cells : block.rows) {
            grid.heights.push_back(row(block, grid, cells, m_font, nullptr, 0, 0, false, false));
            LongWork::step(qint64(grid.heights.size()), qint64(block.rows.size()));
        }
        if (!block.total.isEmpty())
            grid.totalHeight = row(block, grid, block.total, m_bold, nullptr, 0, 0, false, false);

        const int n = int(block.rows.size());
        const qreal first = n > 0 ? grid.heights[0] : grid.totalHeight;
        if (m_y > 0 && m_y + grid.headerHeight + first > m_bodyHeight)
            newPage();
        Placed seg{b, m_y, -1, 0, 0, false};
        m_y += grid.headerHeight;
        for (int r = 0; r < n; ++r) {
            const qreal h = grid.heights[size_t(r)];
            if (m_y + h > m_bodyHeight && seg.to > seg.from) {
                m_pages.back().push_back(seg);
                newPage();
                seg = Placed{b, 0, -1, r, r, false};
                m_y = grid.headerHeight;
            }
            seg.to = r + 1;
            m_y += h;
        }
        if (!block.total.isEmpty()) {
            if (m_y + grid.totalHeight > m_bodyHeight && seg.to > seg.from) {
                m_pages.back().push_back(seg);
                newPage();
                seg = Placed{b, 0, -1, n, n, false};
                m_y = grid.headerHeight;
            }
            seg.total = true;
            m_y += grid.totalHeight;
        }
        m_pages.back().push_back(seg);
        m_y += m_gap;
    }

    // --- painting --------------------------------------------------------

    void draw(QPainter &p, const Placed &item)
    {
        const ReportBlock &block = m_doc.blocks[item.block];
        if (block.kind == ReportBlock::Kind::Html) {
            QTextDocument &doc = *m_html[item.block];
            QAbstractTextDocumentLayout::PaintContext ctx;
            ctx.palette.setColor(QPalette::Text, Qt::black);
            p.save();
            if (item.htmlPage >= 0) {
                const qreal top = item.htmlPage * m_bodyHeight;
                p.setClipRect(QRectF(0, 0, m_width, m_bodyHeight));
                p.translate(0, -top);
                ctx.clip = QRectF(0, top, m_width, m_bodyHeight);
            } else {
                p.translate(0, item.y);
                ctx.clip = QRectF(QPointF(0, 0), doc.size());
            }
            doc.documentLayout()->draw(&p, ctx);
            p.restore();
            return;
        }
        const Grid &grid = m_grids[item.block];
        qreal y = item.y;
        row(block, grid, headings(block), m_bold, &p, y, grid.headerHeight, true, true);
        y += grid.headerHeight;
        for (int r = item.from; r < item.to; ++r) {
            const qreal h = grid.heights[size_t(r)];
            row(block, grid, block.rows[size_t(r)], m_font, &p, y, h, false, false);
            y += h;
        }
        if (item.total)
            row(block, grid, block.total, m_bold, &p, y, grid.totalHeight, true, false);
    }

    void drawFooter(QPainter &p, int page, int total)
    {
        const QString text = arabicIndicDigits(u"صفحة %1 من %2"_s.arg(page).arg(total));
        QTextLayout layout(text, m_footerFont, m_device);
        QTextOption o;
        o.setTextDirection(Qt::RightToLeft);
        o.setAlignment(Qt::AlignHCenter);
        layout.setTextOption(o);
        shape(layout, m_width);
        layout.draw(&p, QPointF(0, m_device->height() - layout.boundingRect().height()));
        if (!m_doc.name.isEmpty()) {
            QTextLayout name(m_doc.name, m_footerFont, m_device);
            QTextOption r;
            r.setTextDirection(Qt::RightToLeft);
            r.setAlignment(Qt::AlignRight | Qt::AlignAbsolute);
            name.setTextOption(r);
            shape(name, m_width / 3);
            name.draw(&p, QPointF(m_width - m_width / 3,
                                  m_device->height() - name.boundingRect().height()));
        }
    }

    const ReportDocument &m_doc;
    QPagedPaintDevice *m_device;
    QFont m_font, m_bold, m_footerFont;
    qreal m_mm, m_width, m_bodyHeight, m_padX, m_padY, m_gap, m_lineHeight;
    qreal m_y = 0;
    std::vector<std::vector<Placed>> m_pages;
    std::vector<std::unique_ptr<QTextDocument>> m_html;
    std::vector<Grid> m_grids;
    mutable QHash<QString, qreal> m_measured;
};

} // namespace

int paintReport(const ReportDocument &doc, QPagedPaintDevice *device)
{
    applyPageLayout(doc, device);
    return Painter(doc, device).paint();
}

int writeReportPdf(const ReportDocument &doc, const QString &path)
{
    QPdfWriter writer(path);
    writer.setResolution(600);
    writer.setCreator(u"Velmora"_s);
    writer.setTitle(doc.name);
    applyPageLayout(doc, &writer);
    try {
        return Painter(doc, &writer).paint();
    } catch (const EngineError &) {
        throw EngineError(u"تعذر كتابة ملف التقرير \"%1\"."_s.arg(QFileInfo(path).absoluteFilePath()));
    }
}
