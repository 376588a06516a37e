#include "reports/output/pdf/pdfengine.h"

#include "reports/layout/readingorder.h"

#include <QPainterPath>
#include <QTextItem>
#include <QTextLayout>

#include <cmath>

namespace {
// Qt's painter (FreeType) shears a slant by this much, and strokes a bold
// a 24th of the size wide.
constexpr qreal kSlant = 0.2126;
constexpr qreal kBoldStroke = 1.0 / 24;
} // namespace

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
    // A reader of the file gathers words from glyphs that follow each
    // other; a right-to-left run from Qt's layout comes the other way. (The
    // report's own runs come in order already.)
    QList<QGlyphRun> runs = layout.glyphRuns();
    for (QGlyphRun &run : runs)
        inReadingOrder(run);
    drawGlyphRuns(runs, origin);
}

void PdfEngine::drawGlyphRuns(const QList<QGlyphRun> &runs, QPointF at)
{
    fillColour(m_pen.color());
    for (const QGlyphRun &run : runs)
        glyphs(run, at);
}

void PdfEngine::glyphs(const QGlyphRun &run, QPointF at)
{
    const QList<quint32> glyphs = run.glyphIndexes();
    const QList<QPointF> positions = run.positions();
    const qreal size = run.rawFont().pixelSize();
    if (glyphs.isEmpty() || size <= 0)
        return;
    Face &face = m_fonts.faceOf(run.rawFont(), m_objects);
    const bool bold = face.syntheticBold(run.rawFont());
    const bool slant = face.syntheticSlant(run.rawFont());
    const qreal boldWidth = size * kBoldStroke * std::sqrt(std::abs(m_matrix.determinant()));
    // Stroked in the colour of the letters, round at the corners; the page's
    // own stroke is back after.
    auto strokeForBold = [&] {
        const QColor c = m_pen.color().toRgb();
        m_page += "q 1 j ";
        for (qreal v : {c.redF(), c.greenF(), c.blueF()})
            number(m_page, v);
        m_page += "RG ";
        number(m_page, boldWidth);
        m_page += "w ";
    };
    if (!face.embedded) {
        // A face without TrueType outlines cannot go into the file as it
        // is: its glyphs are drawn as shapes.
        const QTransform shear(1, 0, slant ? -kSlant : 0, 1, 0, 0);
        QPainterPath shapes;
        for (qsizetype i = 0; i < glyphs.size(); ++i)
            shapes.addPath(shear.map(run.rawFont().pathForGlyph(glyphs.at(i))).translated(at + positions.at(i)));
        fillColour(m_pen.color());
        if (bold)
            strokeForBold();
        pathElements(m_matrix.map(shapes));
        m_page += bold ? "B Q\n" : "f\n";
        return;
    }
    if (bold)
        strokeForBold();
    m_page += bold ? "BT 2 Tr /" : "BT /";
    m_page += face.name + ' ';
    number(m_page, size);
    m_page += "Tf ";
    // Runs of glyphs on one baseline, each glyph after the one before
    // at its width; where a glyph stands elsewhere, a shift or a new
    // start says so.
    qsizetype i = 0;
    while (i < glyphs.size()) {
        const QPointF start = positions.at(i);
        const QPointF where = m_matrix.map(at + start);
        const qreal shear = slant ? kSlant : 0;
        for (double v : {m_matrix.m11(), m_matrix.m12(), shear * m_matrix.m11() - m_matrix.m21(),
                         shear * m_matrix.m12() - m_matrix.m22(), where.x(), where.y()})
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
    m_page += bold ? "ET Q\n" : "ET\n";
}
