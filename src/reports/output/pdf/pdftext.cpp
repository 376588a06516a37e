#include "reports/output/pdf/pdfengine.h"

#include "reports/layout/readingorder.h"

#include <QPainterPath>
#include <QTextItem>
#include <QTextLayout>

#include <cmath>

// Text on the page: runs of glyphs in the order a reader takes them, each
// glyph under its own code of the embedded font, a turned bracket under a
// code of its own.

void PdfEngine::drawTextItem(const QPointF &p, const QTextItem &item)
{
    const QString text = item.text();
    if (text.isEmpty())
        return;
    QTextLayout layout(text, item.font());
    const QTextLine line = layOutOneLine(
        layout, item.renderFlags() & QTextItem::RightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    if (!line.isValid())
        return;
    const QPointF origin = p - QPointF(line.x(), line.ascent());
    drawGlyphRuns(layout.glyphRuns(), origin);
}

void PdfEngine::drawGlyphRuns(const QList<QGlyphRun> &runs, QPointF at)
{
    fillColour(m_pen.color());
    for (const QGlyphRun &run : runs)
        glyphs(run, at);
}

void PdfEngine::glyphs(const QGlyphRun &run, QPointF at)
{
    QList<quint32> glyphs = run.glyphIndexes();
    QList<QPointF> positions = run.positions();
    const qreal size = run.rawFont().pixelSize();
    if (glyphs.isEmpty() || size <= 0)
        return;
    Face &face = m_fonts.faceOf(run.rawFont(), m_objects);
    if (!face.embedded) {
        // A face without TrueType outlines cannot go into the file as it
        // is: its glyphs are drawn as shapes.
        QPainterPath shapes;
        for (qsizetype i = 0; i < glyphs.size(); ++i)
            shapes.addPath(run.rawFont().pathForGlyph(glyphs.at(i)).translated(at + positions.at(i)));
        pathElements(m_matrix.map(shapes));
        fillColour(m_pen.color());
        m_page += "f\n";
        return;
    }
    // A reader of the file gathers words from glyphs that follow each
    // other; a right-to-left run from Qt's layout comes the other way.
    QList<qreal> advances(glyphs.size());
    for (qsizetype i = 0; i < glyphs.size(); ++i)
        advances[i] = PdfFonts::width(face, glyphs.at(i)) * size / 1000;
    putInReadingOrder(glyphs, positions, advances);
    m_page += "BT /" + face.name + ' ';
    number(m_page, size);
    m_page += "Tf ";
    // Runs of glyphs on one baseline, each glyph after the one before
    // at its width; where a glyph stands elsewhere, a shift or a new
    // start says so.
    qsizetype i = 0;
    while (i < glyphs.size()) {
        const QPointF start = positions.at(i);
        const QPointF where = m_matrix.map(at + start);
        for (double v : {m_matrix.m11(), m_matrix.m12(), -m_matrix.m21(), -m_matrix.m22(),
                         where.x(), where.y()})
            number(m_page, v);
        m_page += "Tm [<";
        qreal x = start.x();
        for (; i < glyphs.size(); ++i) {
            const QPointF pos = positions.at(i);
            if (std::abs(pos.y() - start.y()) > 0.01)
                break;
            const qreal shift = (pos.x() - x) * 1000 / size;
            if (std::abs(shift) >= 0.5) {
                m_page += "> ";
                number(m_page, -shift);
                m_page += '<';
            }
            const quint32 g = glyphs.at(i);
            const quint32 code = face.code(g, run.isRightToLeft());
            face.used.insert(code);
            hex4(m_page, code);
            x = pos.x() + PdfFonts::width(face, g) * size / 1000;
        }
        m_page += ">] TJ ";
    }
    m_page += "ET\n";
}
