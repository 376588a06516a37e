/*
 * Builds the report's faces and its page frame in layout units. ReportFonts makes four sizes,
 * plain and bold, bound to the layout device, and caches each one's line height and ascent.
 * PageFrame derives the body and its reserves from the paper, the margins and the small faces, so
 * it needs a ReportFonts built first.
 */
#include "reports/layout/reportfonts.h"

#include "reports/layout/pagegeometry.h"
#include "reports/model/reportdocument.h"

#include <QFontMetricsF>

namespace {

qreal sizeFactor(int step)
{
    // Steps are 1, 5/6, 2/3 and 1/2 of the report size: 12 pt gives 12, 10, 8 and 6 pt. step must
    // lie in [0, kSizes).
    static const qreal f[ReportFonts::kSizes] = {1.0, 5.0 / 6, 2.0 / 3, 0.5};
    return f[step];
}

} // namespace

ReportFonts::ReportFonts(const ReportDocument &doc)
{
    QFont base(doc.fontFamily);
    base.setPointSizeF(doc.fontSize);
    // Unhinted outlines measure the same at every size and on every
    // device, so the layout is the same everywhere.
    base.setHintingPreference(QFont::PreferNoHinting);
    for (int step = 0; step < kSizes; ++step) {
        QFont f = base;
        f.setPointSizeF(doc.fontSize * sizeFactor(step));
        // Binding the face to the layout device makes its metrics those of the layout's
        // resolution.
        m_fonts[0][step] = QFont(f, layoutDevice());
        f.setBold(true);
        m_fonts[1][step] = QFont(f, layoutDevice());
        for (int b = 0; b < 2; ++b) {
            const QFontMetricsF fm(m_fonts[b][step], layoutDevice());
            m_lineHeight[b][step] = fm.height();
            m_ascent[b][step] = fm.ascent();
        }
    }
    m_small = base;
    m_small.setPointSizeF(doc.fontSize * 0.85);
    m_small = QFont(m_small, layoutDevice());
    // Copied after binding, so the bold small face is bound to the layout device too.
    m_smallBold = m_small;
    m_smallBold.setBold(true);
}

PageFrame::PageFrame(const ReportDocument &doc, const ReportFonts &fonts)
{
    const QSizeF paper = paperMm(doc.landscape);
    width = mm(paper.width() - kMargins.left() - kMargins.right());
    height = mm(paper.height() - kMargins.top() - kMargins.bottom());
    footer = QFontMetricsF(fonts.small(), layoutDevice()).height() + mm(3);
    // Without a running head, head is 0 and bodyBelowHead equals bodyHeight.
    head = doc.runningHead.isEmpty() ? 0
                                     : QFontMetricsF(fonts.smallBold(), layoutDevice()).height() + mm(3);
    bodyHeight = height - footer;
    padX = mm(1.2);
    padY = mm(0.9);
    gap = mm(3);
    // A row may take at most 40 percent of the room below the head.
    maxCellHeight = bodyBelowHead() * 0.4;
}
