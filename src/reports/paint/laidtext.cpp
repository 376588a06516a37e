/*
 * Draws laid-out text either through QTextLayout or as glyph runs in reading order. The glyph runs
 * are gathered from a Laid once and kept in it, then handed to paintGlyphs with the text they were
 * shaped from.
 */
#include "reports/paint/laidtext.h"

#include "reports/layout/cellfit.h"
#include "reports/layout/pagegeometry.h"
#include "reports/layout/readingorder.h"
#include "reports/paint/glyphsink.h"

#include <QPainter>

namespace {

QList<QGlyphRun> glyphsInOrder(const QTextLayout &layout)
{
    // Line by line: a run never reaches over two lines.
    QList<QGlyphRun> runs;
    for (int l = 0; l < layout.lineCount(); ++l)
        runs << layout.lineAt(l).glyphRuns();
    for (QGlyphRun &run : runs)
        inReadingOrder(run);
    return runs;
}

} // namespace

Laid::Laid(const QString &text, const QFont &font) : layout(text, font, layoutDevice()) {}

void drawLaid(QPainter &p, Laid &laid, QPointF at, bool inOrder)
{
    if (!inOrder) {
        laid.layout.draw(&p, at);
        return;
    }
    // Gathered on the first draw only: a layout changed after that would still be drawn from the
    // old runs.
    if (!laid.inOrder)
        laid.inOrder = glyphsInOrder(laid.layout);
    // QTextLayout::draw adds the layout's position itself; the gathered runs do not carry it, so
    // it is added here.
    at += laid.layout.position();
    paintGlyphs(p, *laid.inOrder, at, laid.layout.text());
}

void drawSet(QPainter &p, const WordSetter &setter, const SetLine &line, QPointF at)
{
    // One run for the whole set line, in the setter's raw font, with positions taken as they are
    // relative to `at`.
    QGlyphRun run;
    run.setRawFont(setter.rawFont());
    run.setGlyphIndexes(line.glyphs);
    run.setPositions(line.positions);
    // The line is right to left: its brackets are turned.
    run.setRightToLeft(true);
    paintGlyphs(p, {run}, at, line.text);
}

std::unique_ptr<Laid> frameLine(const QString &text, const QFont &font, Qt::Alignment align,
                                qreal width)
{
    auto laid = std::make_unique<Laid>(text, font);
    QTextOption o;
    o.setTextDirection(Qt::RightToLeft);
    o.setAlignment(align);
    laid->layout.setTextOption(o);
    // Laid out once here, so each page draws the same lines without laying them out again.
    layOutLines(laid->layout, width);
    return laid;
}
