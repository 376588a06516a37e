/*
 * Renders a PagePlan as one text line per page, numbering pages from 1: "head" opens every page
 * after the first when the document has a running head, then one token per placed piece as
 * pieceText builds it.
 */
#include "reports/layout/pageplantext.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace {

QString pieceText(const ReportDocument &doc, const Placed &item)
{
    const ReportBlock &block = doc.blocks[item.block];
    const QString index = QString::number(item.block);
    switch (block.kind) {
    case ReportBlock::Kind::Html:
        // htmlPage is counted from 0 in Placed and printed from 1; a piece that fits one page has
        // htmlPage -1 and gets no suffix.
        return u"html"_s + index + (item.htmlPage >= 0 ? u"#"_s + QString::number(item.htmlPage + 1) : QString());
    case ReportBlock::Kind::Chart:
        return u"chart"_s + index;
    case ReportBlock::Kind::Grid:
        break;
    }
    QStringList parts;
    if (block.headingRow)
        parts << u"h"_s;
    // Rows [from, to) print as first-last counted from 1, so from 25 and to 30 print "26-30"; a
    // segment with no rows, holding only the total, prints no range.
    if (item.to > item.from)
        parts << u"%1-%2"_s.arg(item.from + 1).arg(item.to);
    if (item.total)
        parts << u"total"_s;
    return u"grid"_s + index + u'[' + parts.join(u' ') + u']';
}

} // namespace

QString pagePlanText(const ReportDocument &doc, const PagePlan &plan)
{
    QString out;
    for (size_t page = 0; page < plan.size(); ++page) {
        QStringList pieces;
        // The running head is never a placed item; this follows pageTop, which leaves room for it
        // only from the second page on.
        if (page > 0 && !doc.runningHead.isEmpty())
            pieces << u"head"_s;
        for (const Placed &item : plan[page])
            pieces << pieceText(doc, item);
        out += QString::number(page + 1) + u": "_s + pieces.join(u' ') + u'\n';
    }
    return out;
}
