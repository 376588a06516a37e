#pragma once

#include <QList>
#include <QPointF>
#include <Qt>

class QGlyphRun;
class QRawFont;
class QTextLayout;
class QTextLine;

// Puts the glyphs of a run on one line in the order a reader of the page
// takes them: left to right, each mark (a glyph of no advance) right after
// the letter it sits on. `advances` go with the glyphs, in the positions'
// units.
void putInReadingOrder(QList<quint32> &glyphs, QList<QPointF> &positions, const QList<qreal> &advances);

// The same with the advances the font gives its glyphs.
void inReadingOrder(const QRawFont &font, QList<quint32> &glyphs, QList<QPointF> &positions);
// The same for a run of glyphs.
void inReadingOrder(QGlyphRun &run);

// Lays `layout` out as one line from its left end, without wrapping, in
// `direction`, with the font's own advances; the line, invalid when the
// text holds none.
QTextLine layOutOneLine(QTextLayout &layout, Qt::LayoutDirection direction);
