/*
 * Reorders glyphs that Qt laid out so they follow their x positions from left to right, each
 * zero-advance mark right after the letter it sits on, and lays a text out as a single unwrapped
 * line. putInReadingOrder sorts from given advances; the inReadingOrder overloads take the
 * advances from a QRawFont in design metrics, one for plain lists and one for a QGlyphRun.
 */
#include "reports/layout/readingorder.h"

#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>

#include <algorithm>
#include <numeric>

void putInReadingOrder(QList<quint32> &glyphs, QList<QPointF> &positions, const QList<qreal> &advances)
{
    const qsizetype n = glyphs.size();
    QList<int> letters; // glyphs with an advance, left to right
    for (qsizetype i = 0; i < n; ++i)
        if (advances.at(i) != 0)
            letters << int(i);
    // The stable sort keeps shaping order among letters at the same x.
    std::stable_sort(letters.begin(), letters.end(),
                     [&](int a, int b) { return positions.at(a).x() < positions.at(b).x(); });
    // A letter stands at its place; a mark just after the letter whose
    // advance holds it (or else the last letter before it).
    QList<qreal> key(n);
    // Each glyph gets a sort key: a letter its x, a mark its letter's x plus 1e-4, which sorts the
    // mark after its letter and before the next.
    for (qsizetype i = 0; i < n; ++i) {
        key[i] = positions.at(i).x();
        if (advances.at(i) != 0 || letters.isEmpty())
            continue;
        // The fallback is the last letter at or left of the mark, or else the leftmost letter.
        int on = letters.first();
        for (int l : std::as_const(letters))
            if (positions.at(l).x() <= positions.at(i).x() + 1e-3)
                on = l;
        // A letter whose span [x, x + advance) holds the mark takes precedence over the fallback.
        for (int l : std::as_const(letters)) {
            const qreal x = positions.at(l).x();
            if (positions.at(i).x() >= x - 1e-3 && positions.at(i).x() < x + advances.at(l)) {
                on = l;
                break;
            }
        }
        key[i] = positions.at(on).x() + 1e-4;
    }
    // In the common case the glyphs are already in order and nothing is rebuilt.
    if (std::is_sorted(key.cbegin(), key.cend()))
        return;
    QList<int> order(n);
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return key.at(a) < key.at(b); });
    QList<quint32> g;
    QList<QPointF> pos;
    g.reserve(n);
    pos.reserve(n);
    for (int i : std::as_const(order)) {
        g << glyphs.at(i);
        pos << positions.at(i);
    }
    glyphs = g;
    positions = pos;
}

QTextLine layOutOneLine(QTextLayout &layout, Qt::LayoutDirection direction)
{
    QTextOption o;
    o.setTextDirection(direction);
    // AlignAbsolute keeps the line on the left even when the direction is right to left.
    o.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
    o.setWrapMode(QTextOption::NoWrap);
    o.setUseDesignMetrics(true);
    layout.setTextOption(o);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    // The huge width means the line never wraps; no valid line means the text holds none.
    if (line.isValid())
        line.setLineWidth(1e9);
    layout.endLayout();
    return line;
}

void inReadingOrder(const QRawFont &font, QList<quint32> &glyphs, QList<QPointF> &positions)
{
    QList<qreal> advances;
    advances.reserve(glyphs.size());
    for (const QPointF &a : font.advancesForGlyphIndexes(glyphs, QRawFont::UseDesignMetrics))
        advances << a.x();
    putInReadingOrder(glyphs, positions, advances);
}

void inReadingOrder(QGlyphRun &run)
{
    QList<quint32> glyphs = run.glyphIndexes();
    QList<QPointF> positions = run.positions();
    inReadingOrder(run.rawFont(), glyphs, positions);
    run.setGlyphIndexes(glyphs);
    run.setPositions(positions);
}
