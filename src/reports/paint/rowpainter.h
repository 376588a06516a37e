#pragma once

#include "reports/layout/cellfit.h"
#include "reports/layout/gridmeasure.h"
#include "reports/layout/reportfonts.h"
#include "reports/layout/texthash.h"
#include "reports/paint/laidtext.h"

#include <QCache>
#include <QRawFont>
#include <memory>
#include <vector>

class QPainter;

// Paints the rows of a table: the grey ground, each cell's text as its fit
// says, and the rules.
class RowPainter
{
public:
    RowPainter(const ReportFonts &fonts, const PageFrame &frame, CellFitter &fitter, bool arabicIndic);

    // Whether text goes down as glyphs in the order they stand (see drawLaid).
    void setGlyphsInOrder(bool inOrder) { m_glyphsInOrder = inOrder; }

    void drawRow(QPainter &p, const ReportBlock &block, const Grid &grid, const QStringList &cells,
                 qreal y, qreal height, bool heading, bool shaded);

private:
    struct CellStyle
    {
        bool bold = false;
        bool centre = false;
    };

    // How often a column's texts were found already laid out: a column of
    // values that never repeat (names, IDs) is not kept.
    struct Reuse
    {
        int hits = 0;
        int misses = 0;
        bool worthKeeping() const { return misses < 256 || hits * 8 > misses; }
        WordSetter::Reuse lines; // the column's lines set word by word
    };

    struct LineKey
    {
        QString text;
        int step;
        bool bold, centre;
        quint32 width;
        bool operator==(const LineKey &) const = default;
        friend size_t qHash(const LineKey &k, size_t seed = 0) noexcept
        {
            return qHashMulti(textHash(k.text, seed), k.step, k.bold, k.centre, k.width);
        }
    };

    void drawCell(QPainter &p, const QString &text, CellStyle style, const QRectF &cell,
                  qreal rowInner, Reuse &reuse);
    bool drawSetLines(QPainter &p, const Fit &f, CellStyle style, const QRectF &cell, qreal top,
                      WordSetter::Reuse &reuse);
    Laid &laidOut(const QString &text, bool bold, int step, bool centre, qreal width, Reuse &reuse);
    QGlyphRun numberRun(const QString &text, bool bold, int step, qreal *width);

    const ReportFonts &m_fonts;
    const PageFrame &m_frame;
    CellFitter &m_fitter;
    bool m_arabicIndic;
    bool m_glyphsInOrder = false;
    std::vector<Reuse> m_reuse = std::vector<Reuse>(64);
    std::unique_ptr<Laid> m_scratch;
    std::vector<SetLine> m_set;
    // Values repeat down a column (titles, jobs, places): each is shaped once.
    QCache<LineKey, Laid> m_lines{1000};
};
