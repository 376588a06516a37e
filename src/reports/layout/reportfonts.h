#pragma once

#include <QFont>

struct ReportDocument;

// The faces a report is set in, at the layout's resolution: the report's
// size and three steps smaller (for a value too long for its cell), plain
// and bold, with their line heights; and the small face of the page's
// head and footer.
class ReportFonts
{
public:
    static constexpr int kSizes = 4;

    explicit ReportFonts(const ReportDocument &doc);

    const QFont &font(bool bold, int step) const { return m_fonts[bold ? 1 : 0][step]; }
    qreal lineHeight(bool bold, int step) const { return m_lineHeight[bold ? 1 : 0][step]; }
    qreal ascent(bool bold, int step) const { return m_ascent[bold ? 1 : 0][step]; }

    const QFont &small() const { return m_small; }
    const QFont &smallBold() const { return m_smallBold; }

private:
    QFont m_fonts[2][kSizes];
    qreal m_lineHeight[2][kSizes];
    qreal m_ascent[2][kSizes];
    QFont m_small, m_smallBold;
};

// The page as the layout sees it, in layout units: the body between the
// margins, the footer's and the running head's room, the padding of a
// cell and the gap between pieces.
struct PageFrame
{
    explicit PageFrame(const ReportDocument &doc, const ReportFonts &fonts);

    qreal width, height, footer, head, bodyHeight, padX, padY, gap;
    // What a page's body holds below the running head.
    qreal bodyBelowHead() const { return bodyHeight - head; }
    // A row never takes more than this: a page always holds the heading
    // and a few rows, and nothing runs into the footer.
    qreal maxCellHeight;
};
