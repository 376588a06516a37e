#pragma once

#include <QGlyphRun>
#include <QList>
#include <QPointF>
#include <QString>

class QPainter;

// A paint engine that takes runs of glyphs as they stand, left to right, a
// run marked right to left showing its brackets turned (the program's own
// PDF file: a reader of it then finds words as written). `text` is what
// the glyphs were shaped from: a glyph that stands for several letters, or
// for a letter the font's own table does not name, is known by it. Qt's
// engines take text only as it is laid out.
class GlyphSink
{
public:
    virtual ~GlyphSink() = default;
    virtual void drawGlyphRuns(const QList<QGlyphRun> &runs, QPointF at, const QString &text) = 0;

    // Draws `runs` at `at` when `p` paints through a GlyphSink; false
    // otherwise, and nothing drawn.
    static bool draw(QPainter &p, const QList<QGlyphRun> &runs, QPointF at, const QString &text);
};

// Glyphs on paper, in the order they stand. A GlyphSink learns from a run's
// direction which brackets are turned; Qt's writer would write a
// right-to-left run from its right end, so it gets every run as left to
// right.
void paintGlyphs(QPainter &p, const QList<QGlyphRun> &runs, QPointF at, const QString &text);
