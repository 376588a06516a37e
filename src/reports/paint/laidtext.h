#pragma once

#include "reports/layout/wordsetter.h"

#include <QGlyphRun>
#include <QTextLayout>
#include <memory>
#include <optional>

class QPainter;

// A laid-out text and, once it has gone on paper, its glyphs in the order
// they stand: a text drawn on many pages is gathered once.
struct Laid
{
    Laid(const QString &text, const QFont &font);
    QTextLayout layout;
    std::optional<QList<QGlyphRun>> inOrder;
};

// Draws a laid-out text at `at`. Text for paper goes down as glyphs in the
// order they stand, left to right, each right-to-left run included
// (`inOrder`): a reader of the PDF file (pdftotext, a viewer's search) then
// gathers each word whole. Qt would write a right-to-left run from its right
// end, and a reader may take each letter of it for a word of its own. The
// preview records pictures, which keep glyphs only as outlines; it gets the
// text as such.
void drawLaid(QPainter &p, Laid &laid, QPointF at, bool inOrder);

// A line set by a word setter, drawn with its baseline's left end at `at`.
void drawSet(QPainter &p, const WordSetter &setter, const SetLine &line, QPointF at);

// A line of the page's frame, laid out once for all pages.
std::unique_ptr<Laid> frameLine(const QString &text, const QFont &font, Qt::Alignment align,
                                qreal width);
