#include "reports/paint/rowpainter.h"

#include "reports/layout/pagegeometry.h"
#include "reports/model/digits.h"
#include "reports/paint/glyphsink.h"

#include <QPainter>
#include <QVarLengthArray>

#include <algorithm>
#include <cmath>

RowPainter::RowPainter(const ReportFonts &fonts, const PageFrame &frame, CellFitter &fitter,
                       bool arabicIndic)
    : m_fonts(fonts), m_frame(frame), m_fitter(fitter), m_arabicIndic(arabicIndic)
{
}

// The laid-out text of a cell; values repeat down a column (titles,
// jobs, places), so each is shaped once. A text on one line (width 0)
// is set from its left end and placed by the cell.
Laid &RowPainter::laidOut(const QString &text, bool bold, int step, bool centre, qreal width, Reuse &reuse)
{
    auto make = [&] {
        auto laid = std::make_unique<Laid>(text, m_fonts.font(bold, step));
        QTextOption o = cellOption(centre, width > 0);
        if (width <= 0)
            o.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
        laid->layout.setTextOption(o);
        layOutLines(laid->layout, width > 0 ? width : mm(1000));
        return laid;
    };
    if (!reuse.worthKeeping()) {
        m_scratch = make();
        return *m_scratch;
    }
    LineKey key{text, step, bold, centre, quint32(width)};
    if (Laid *known = m_lines.object(key)) {
        ++reuse.hits;
        return *known;
    }
    ++reuse.misses;
    Laid *laid = make().release();
    m_lines.insert(std::move(key), laid);
    return *laid;
}

// Glyphs of a plain number on one line, from the font's own table.
QGlyphRun RowPainter::numberRun(const QString &text, bool bold, int step, qreal *width)
{
    const QRawFont *raw = &m_fitter.setter(bold, step).rawFont();
    QString digits = text;
    digits.removeIf(opensDirectionLevel);
    const QList<quint32> glyphs = raw->glyphIndexesForString(digits);
    const QList<QPointF> advances = raw->advancesForGlyphIndexes(glyphs, QRawFont::UseDesignMetrics);
    QList<QPointF> positions;
    positions.reserve(glyphs.size());
    qreal x = 0;
    for (const QPointF &a : advances) {
        positions << QPointF(x, 0);
        x += a.x();
    }
    *width = x;
    QGlyphRun run;
    run.setRawFont(*raw);
    run.setGlyphIndexes(glyphs);
    run.setPositions(positions);
    return run;
}

void RowPainter::drawCell(QPainter &p, const QString &text, CellStyle style, const QRectF &cell,
                          qreal rowInner, Reuse &reuse)
{
    const qreal inner = cell.width() - 2 * m_frame.padX;
    const Fit f = m_fitter.fitted(text, style.bold, inner);
    // Lines of neighbouring cells share their baselines (a text reader
    // then keeps each line's words together); a cell set smaller is
    // centred.
    const qreal base = m_fonts.lineHeight(style.bold, 0);
    qreal dy = (rowInner - f.height) / 2;
    if (f.size == 0)
        dy = std::floor(dy / base + 0.01) * base;
    const qreal top = cell.top() + m_frame.padY + std::max<qreal>(0, dy);
    if (f.lines == 1 && plainNumber(f.text)) {
        // Numbers, dates and IDs fill whole columns of long lists.
        qreal w = 0;
        const QGlyphRun run = numberRun(f.text, style.bold, f.size, &w);
        const qreal x = style.centre ? cell.left() + (cell.width() - w) / 2
                                     : cell.right() - m_frame.padX - w;
        paintGlyphs(p, {run}, QPointF(x, top + m_fonts.ascent(style.bold, f.size)), f.text);
        return;
    }
    if (m_glyphsInOrder && drawSetLines(p, f, style, cell, top, reuse.lines))
        return;
    if (f.lines == 1 && !f.text.contains(QChar::LineSeparator)) {
        Laid &laid = laidOut(f.text, style.bold, f.size, false, 0, reuse);
        const qreal w = laid.layout.lineAt(0).naturalTextWidth();
        const qreal x = style.centre ? cell.left() + (cell.width() - w) / 2
                                     : cell.right() - m_frame.padX - w;
        drawLaid(p, laid, QPointF(x, top), m_glyphsInOrder);
        return;
    }
    // Measured to fit: it stays inside its cell.
    drawLaid(p, laidOut(f.text, style.bold, f.size, style.centre, inner, reuse),
             QPointF(cell.left() + m_frame.padX, top), m_glyphsInOrder);
}

// A cell whose lines stand as given, each set word by word; false when
// a line must be laid out whole.
bool RowPainter::drawSetLines(QPainter &p, const Fit &f, CellStyle style, const QRectF &cell, qreal top,
                              WordSetter::Reuse &reuse)
{
    const QStringList lines = f.text.split(QChar::LineSeparator);
    if (lines.size() != f.lines)
        return false;
    WordSetter &s = m_fitter.setter(style.bold, f.size);
    // The lines' glyphs go into the same lists cell after cell.
    std::vector<SetLine> &set = m_set;
    if (set.size() < size_t(lines.size()))
        set.resize(size_t(lines.size()));
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (!s.set(lines.at(i), &set[size_t(i)], &reuse))
            return false;
    const qreal inner = cell.width() - 2 * m_frame.padX;
    const qreal step = m_fonts.lineHeight(style.bold, f.size);
    qreal baseline = top + m_fonts.ascent(style.bold, f.size);
    for (size_t i = 0; i < size_t(lines.size()); ++i) {
        const SetLine &line = set[i];
        const qreal x = style.centre ? cell.left() + m_frame.padX + (inner - line.width) / 2
                                     : cell.right() - m_frame.padX - line.width;
        drawSet(p, s, line, QPointF(x, baseline));
        baseline += step;
    }
    return true;
}

void RowPainter::drawRow(QPainter &p, const ReportBlock &block, const Grid &grid, const QStringList &cells,
                         qreal y, qreal height, bool heading, bool shaded)
{
    if (shaded)
        p.fillRect(QRectF(0, y, m_frame.width, height), QColor(230, 230, 230));
    for (qsizetype c = 0; c < block.columns.size(); ++c) {
        const ReportColumn &col = block.columns.at(c);
        const QRectF cell(grid.left[c], y, grid.right[c] - grid.left[c], height);
        if (!shaded && col.shade)
            p.fillRect(cell, QColor(230, 230, 230));
        if (c >= cells.size())
            continue;
        const QString text = cellText(cells.at(c), heading, m_arabicIndic);
        if (!text.isEmpty())
            drawCell(p, text, {heading || col.bold || shaded, heading || col.centre}, cell,
                     height - 2 * m_frame.padY, m_reuse[size_t(std::min<qsizetype>(c, 63))]);
    }
    p.setPen(QPen(Qt::black, mm(0.25)));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(0, y, m_frame.width, height));
    QVarLengthArray<QLineF, 32> lines;
    for (qsizetype c = 0; c + 1 < block.columns.size(); ++c)
        lines.append(QLineF(grid.left[c], y, grid.left[c], y + height));
    p.drawLines(lines.data(), int(lines.size()));
}

