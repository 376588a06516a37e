#include "reports/output/pdf/pdfengine.h"

#include "reports/layout/readingorder.h"

#include <QPainterPath>
#include <QTextItem>
#include <QTextLayout>
#include <QVarLengthArray>

#include <algorithm>
#include <cmath>

namespace {
// Qt's painter (FreeType) shears a slant by this much, and strokes a bold
// a 24th of the size wide.
constexpr qreal kSlant = 0.2126;
constexpr qreal kBoldStroke = 1.0 / 24;
// A glyph of several letters as a code a letter (Face::split), each part
// of its width in turn; false when the glyph is not split or the face has
// no room for the codes.
template <typename Put>
bool splitGlyph(Face &face, quint32 glyph, QPointF pos, int width, qreal size, Put put)
{
    const auto letters = face.split.constFind(glyph);
    if (letters == face.split.cend() || letters->size() < 2)
        return false;
    const quint32 blank = face.blankGlyph();
    if (blank == 0)
        return false;
    const int n = int(letters->size());
    QVarLengthArray<std::pair<quint32, int>, 8> parts;
    for (int k = 0; k < n; ++k) {
        // The glyph drawn under the first letter; the rest of the width
        // shared by blanks.
        const int w = width * (k + 1) / n - width * k / n;
        const quint32 code = face.partCode({k == 0 ? glyph : blank, letters->at(k), w});
        if (code == 0)
            return false;
        parts.append({code, w});
    }
    qreal x = pos.x();
    for (const auto &[code, w] : parts) {
        face.use(code);
        put(code, QPointF(x, pos.y()), w);
        x += w * size / 1000;
    }
    return true;
}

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
    // Qt hands over a line a face at a time (a bracket or a digit the face
    // lacks comes from another), not in the order of the line. A reader
    // that takes pieces as they come (pdf.js) wants them in the line's
    // order: from the right in a right-to-left line. The pieces of a line
    // are kept until it ends.
    const qreal baseline = m_matrix.map(p).y();
    if (!m_line.isEmpty() && std::abs(baseline - m_lineBaseline) > 0.01)
        flushLine();
    m_lineBaseline = baseline;
    m_lineRightToLeft |= bool(item.renderFlags() & QTextItem::RightToLeft);
    m_line.append({runs, origin, text, m_matrix.map(origin).x(), m_matrix, m_pen});
}

void PdfEngine::flushLine()
{
    if (m_line.isEmpty())
        return;
    if (m_line.size() > 1)
        std::stable_sort(m_line.begin(), m_line.end(), [rtl = m_lineRightToLeft](const Piece &a, const Piece &b) {
            return rtl ? a.x > b.x : a.x < b.x;
        });
    const QTransform matrix = m_matrix;
    const QPen pen = m_pen;
    for (const Piece &piece : std::as_const(m_line)) {
        m_matrix = piece.matrix;
        m_pen = piece.pen;
        fillColour(m_pen.color());
        for (const QGlyphRun &run : piece.runs)
            glyphs(run, piece.at, piece.text);
    }
    m_matrix = matrix;
    m_pen = pen;
    m_line.clear();
    m_lineRightToLeft = false;
}

void PdfEngine::drawGlyphRuns(const QList<QGlyphRun> &runs, QPointF at, const QString &text)
{
    flushLine();
    fillColour(m_pen.color());
    for (const QGlyphRun &run : runs)
        glyphs(run, at, text);
}

void PdfEngine::glyphs(const QGlyphRun &run, QPointF at, const QString &text)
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
    // The font and size stay in force from one text to the next (until a
    // saved state is restored): said again only when they change. A bold's
    // own state is let go after it, and with it what it set.
    const QByteArray before = m_textFont;
    QByteArray font = '/' + face.name + ' ';
    number(font, size);
    if (bold)
        strokeForBold();
    m_page += bold ? "BT 2 Tr " : "BT ";
    if (font != m_textFont) {
        m_page += font;
        m_page += "Tf ";
        m_textFont = font;
    }
    // The codes first: a glyph that waits for its letters learns them
    // from the text before it goes down.
    const bool rightToLeft = run.isRightToLeft();
    QVarLengthArray<quint32, 128> codes(glyphs.size());
    for (qsizetype k = 0; k < glyphs.size(); ++k) {
        codes[k] = face.code(glyphs.at(k), rightToLeft);
        face.use(codes[k]);
    }
    if (!text.isEmpty() && face.waitsForLetters(glyphs))
        face.learnFrom(text, glyphs);
    // What goes down: a code at its place, with its width in thousandths.
    struct Item
    {
        quint32 code;
        QPointF pos;
        int width;
    };
    QVarLengthArray<Item, 128> items;
    for (qsizetype k = 0; k < glyphs.size(); ++k) {
        const quint32 g = glyphs.at(k);
        const QPointF pos = positions.at(k);
        const int w = PdfFonts::width(face, g);
        if (!face.split.isEmpty() && splitGlyph(face, g, pos, w, size, [&](quint32 c, QPointF p, int pw) {
                items.append({c, p, pw});
            }))
            continue;
        // A letter drawn as a part of no width of the letter it sits on
        // (the alef of a lam-alef, in faces that draw it so) goes before
        // that letter, as it stands on the left of it: a reader then finds
        // it in its place in the word.
        if (w == 0 && !items.isEmpty() && pos.x() >= items.last().pos.x() - 0.01
            && pos.x() < items.last().pos.x() + items.last().width * size / 1000
            && std::abs(pos.y() - items.last().pos.y()) <= 0.01) {
            const QString letter = face.letterOf(codes[k]);
            if (letter.size() == 1 && letter.at(0).isLetter()) {
                items.insert(items.size() - 1, {codes[k], items.last().pos, 0});
                continue;
            }
        }
        items.append({codes[k], pos, w});
    }
    // Runs of codes on one baseline, each after the one before at its
    // width; where one stands elsewhere, a shift or a new start says so.
    qsizetype i = 0;
    while (i < items.size()) {
        const QPointF start = items.at(i).pos;
        const QPointF where = m_matrix.map(at + start);
        const qreal shear = slant ? kSlant : 0;
        for (double v : {m_matrix.m11(), m_matrix.m12(), shear * m_matrix.m11() - m_matrix.m21(),
                         shear * m_matrix.m12() - m_matrix.m22(), where.x(), where.y()})
            number(m_page, v);
        m_page += "Tm [(";
        qreal x = start.x();
        for (; i < items.size(); ++i) {
            const Item &item = items.at(i);
            if (std::abs(item.pos.y() - start.y()) > 0.01)
                break;
            const qreal shift = (item.pos.x() - x) * 1000 / size;
            if (std::abs(shift) >= 0.5) {
                m_page += ") ";
                number(m_page, -shift);
                m_page += '(';
            }
            codeBytes(m_page, item.code);
            x = item.pos.x() + item.width * size / 1000;
        }
        m_page += ")] TJ ";
    }
    m_page += bold ? "ET Q\n" : "ET\n";
    if (bold)
        m_textFont = before;
}
