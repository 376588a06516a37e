#include "reports/paint/framepainter.h"

#include "reports/layout/pagegeometry.h"
#include "reports/model/digits.h"

#include <QFontMetricsF>
#include <QPainter>

using namespace Qt::StringLiterals;

namespace {

// A head too long for its one line. The list's title in it gives way: first
// its kashidas, then its end, so that what stands around it ("كشف رقم (١)
// سري", the directorate) stays whole. Without a title the head loses its
// beginning, as before.
QString fittedHead(const QString &head, const QString &title, const QFontMetricsF &metrics, qreal width)
{
    if (metrics.horizontalAdvance(head) <= width)
        return head;
    const QString whole = title.simplified();
    const qsizetype at = whole.isEmpty() ? -1 : head.indexOf(whole);
    if (at >= 0) {
        const QString before = head.left(at), after = head.mid(at + whole.size());
        QString plain = whole;
        plain.remove(QChar(0x0640));
        if (metrics.horizontalAdvance(before + plain + after) <= width)
            return before + plain + after;
        // Shaping across the joins may differ a little from the pieces
        // measured apart: the title is shortened until the line fits.
        for (qreal room = width - metrics.horizontalAdvance(before + after); room > 0;
             room -= metrics.averageCharWidth()) {
            const QString shortened = metrics.elidedText(plain, Qt::ElideRight, room);
            if (shortened.isEmpty())
                break;
            if (metrics.horizontalAdvance(before + shortened + after) <= width)
                return before + shortened + after;
        }
    }
    return metrics.elidedText(head, Qt::ElideLeft, width);
}

} // namespace

void FramePainter::drawHead(QPainter &p)
{
    if (m_doc.runningHead.isEmpty())
        return;
    if (!m_headLine) {
        // One line: a head too long for it is cut short.
        const QString head = fittedHead(m_doc.runningHead, m_doc.title,
                                        QFontMetricsF(m_fonts.smallBold(), layoutDevice()), m_frame.width);
        m_headLine = frameLine(head, m_fonts.smallBold(), Qt::AlignRight | Qt::AlignAbsolute, m_frame.width);
    }
    drawLaid(p, *m_headLine, QPointF(0, 0), m_glyphsInOrder);
    const qreal rule = QFontMetricsF(m_fonts.smallBold(), layoutDevice()).height() + mm(1);
    p.setPen(QPen(Qt::black, mm(0.2)));
    p.drawLine(QLineF(0, rule, m_frame.width, rule));
}

void FramePainter::drawFooter(QPainter &p, int page, int total)
{
    QString number = u"صفحة %1 من %2"_s.arg(page).arg(total);
    if (m_doc.arabicIndic)
        number = arabicIndicDigits(number);
    const QFontMetricsF metrics(m_fonts.small(), layoutDevice());
    if (!m_smallSetter)
        m_smallSetter = std::make_unique<WordSetter>(m_fonts.small());
    if (m_glyphsInOrder && m_smallSetter->set(number, &m_set)) {
        drawSet(p, *m_smallSetter, m_set,
                QPointF((m_frame.width - m_set.width) / 2, m_frame.height - metrics.height() + metrics.ascent()));
    } else {
        const auto laid = frameLine(number, m_fonts.small(), Qt::AlignHCenter, m_frame.width);
        drawLaid(p, *laid, QPointF(0, m_frame.height - laid->layout.boundingRect().height()), m_glyphsInOrder);
    }
    if (!m_doc.name.isEmpty()) {
        if (!m_nameLine)
            m_nameLine = frameLine(m_doc.name, m_fonts.small(), Qt::AlignRight | Qt::AlignAbsolute,
                                   m_frame.width / 3);
        drawLaid(p, *m_nameLine,
                 QPointF(m_frame.width - m_frame.width / 3, m_frame.height - m_nameLine->layout.boundingRect().height()), m_glyphsInOrder);
    }
}

