/*
 * Hands glyph runs to a GlyphSink engine when the painter draws through one; otherwise the runs go
 * to the painter as glyph runs, each marked left to right.
 */
#include "reports/paint/glyphsink.h"

#include <QPaintEngine>
#include <QPainter>

bool GlyphSink::draw(QPainter &p, const QList<QGlyphRun> &runs, QPointF at, const QString &text)
{
    // Only a User engine can be checked further; a User engine that is not a GlyphSink still falls
    // back.
    if (!p.isActive() || p.device()->paintEngine() == nullptr
        || p.paintEngine()->type() != QPaintEngine::User)
        return false;
    auto *sink = dynamic_cast<GlyphSink *>(p.paintEngine());
    if (!sink)
        return false;
    // The painter hands its state to the engine when it next draws.
    p.paintEngine()->syncState();
    sink->drawGlyphRuns(runs, at, text);
    return true;
}

void paintGlyphs(QPainter &p, const QList<QGlyphRun> &runs, QPointF at, const QString &text)
{
    if (GlyphSink::draw(p, runs, at, text))
        return;
    // Taken by value, so clearing the direction leaves the caller's runs as they were.
    for (QGlyphRun run : runs) {
        run.setRightToLeft(false);
        p.drawGlyphRun(at, run);
    }
}
