#include "reports/layout/cellfit.h"

#include "reports/layout/pagegeometry.h"
#include "reports/model/digits.h"

#include <QFontMetricsF>
#include <QTextLayout>

#include <algorithm>

QString cellLines(const QString &text)
{
    if (!text.contains(u'\n'))
        return text.trimmed();
    // Most cells of several lines (a set of wishes) hold no line that is
    // empty or wants trimming: their breaks are changed where they stand.
    auto clean = [&text] {
        const QStringView v(text);
        if (v.isEmpty() || v.front().isSpace() || v.back().isSpace())
            return false;
        for (qsizetype i = 0; i < v.size(); ++i)
            if (v[i] == u'\n' && (v[i - 1].isSpace() || v[i + 1].isSpace()))
                return false;
        return true;
    };
    if (clean()) {
        QString lines = text;
        lines.replace(u'\n', QChar::LineSeparator);
        return lines;
    }
    QStringList lines;
    for (const QString &l : text.split(u'\n')) {
        const QString t = l.trimmed();
        if (!t.isEmpty())
            lines << t;
    }
    return lines.join(QChar::LineSeparator);
}

QString cellText(const QString &text, bool heading, bool arabicIndic)
{
    return heading ? cellLines(text) : printedValue(cellLines(text), arabicIndic);
}

QTextOption cellOption(bool centre, bool wrap)
{
    QTextOption o;
    o.setTextDirection(Qt::RightToLeft);
    o.setWrapMode(wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    o.setAlignment(centre ? Qt::AlignHCenter : (Qt::AlignRight | Qt::AlignAbsolute));
    o.setUseDesignMetrics(true);
    return o;
}

qreal layOutLines(QTextLayout &layout, qreal width, int *lines)
{
    qreal h = 0;
    int n = 0;
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        line.setPosition(QPointF(0, h));
        h += line.height();
        ++n;
    }
    layout.endLayout();
    if (lines)
        *lines = n;
    return h;
}

CellFitter::CellFitter(const ReportFonts &fonts, qreal maxCellHeight)
    : m_fonts(fonts), m_maxCellHeight(maxCellHeight)
{
}

WordSetter &CellFitter::setter(bool bold, int step)
{
    std::unique_ptr<WordSetter> &s = m_setters[bold ? 1 : 0][step];
    if (!s)
        s = std::make_unique<WordSetter>(m_fonts.font(bold, step));
    return *s;
}

// Whether a line fits, when that is known without laying it out.
std::optional<bool> CellFitter::fitsCheaply(const QString &text, bool bold, int step, qreal width)
{
    std::unique_ptr<WidthBound> &bound = m_bounds[bold ? 1 : 0][step];
    if (!bound)
        bound = std::make_unique<WidthBound>(setter(bold, step).rawFont());
    const qreal upper = (*bound)(text);
    if (upper >= 0 && upper * 1.02 + mm(0.2) <= width)
        return true;
    // Digits have no joining forms: the sum is the number's width. Row
    // numbers and IDs never repeat, and are not worth shaping.
    if (upper >= 0 && plainNumber(text))
        return upper <= width;
    if (setter(bold, step).set(text, &m_set))
        return m_set.width <= width;
    return std::nullopt;
}

bool CellFitter::fitsOnOneLine(const QString &text, bool bold, int step, qreal width)
{
    if (text.contains(QChar::LineSeparator))
        return false;
    if (const std::optional<bool> fits = fitsCheaply(text, bold, step, width))
        return *fits;
    return QFontMetricsF(m_fonts.font(bold, step), layoutDevice()).horizontalAdvance(text) <= width;
}

// The fit of a text whose lines (a set of wishes, one to a line) each
// fit as they stand, as `fits` judges a line; none when one does not.
template <typename Fits>
std::optional<Fit> CellFitter::asItStands(const QString &text, bool bold, Fits fits)
{
    Fit f;
    f.text = text;
    f.height = m_fonts.lineHeight(bold, 0);
    if (text.isEmpty())
        return f;
    // Most cells hold one line: no list of lines for them.
    if (!text.contains(QChar::LineSeparator))
        return fits(text) ? std::optional<Fit>(f) : std::nullopt;
    const QStringList lines = text.split(QChar::LineSeparator);
    for (const QString &l : lines)
        if (!fits(l))
            return std::nullopt;
    f.lines = int(lines.size());
    f.height = f.lines * m_fonts.lineHeight(bold, 0);
    return f;
}

qreal CellFitter::wrappedHeight(const QString &text, bool bold, int step, qreal width, int *lines)
{
    QTextLayout layout(text, m_fonts.font(bold, step), layoutDevice());
    layout.setTextOption(cellOption(false, true));
    return layOutLines(layout, width, lines);
}

// Decides how a cell's text is set. A date, an ID or a number broken
// over two lines reads as another value ("2008/5/2" and "2"), so a value
// without a space is first set smaller, down to two thirds of the size.
// A text taller than a row may be is set smaller still, then cut short.
Fit CellFitter::fit(const QString &text, bool bold, qreal width)
{
    if (const std::optional<Fit> plain = asItStands(
            text, bold, [&](const QString &l) { return fitsOnOneLine(l, bold, 0, width); }))
        return *plain;
    Fit f;
    f.text = text;
    const bool oneWord = !text.contains(u' ') && !text.contains(QChar::LineSeparator);
    if (oneWord) {
        for (int step = 1; step <= 2; ++step)
            if (fitsOnOneLine(text, bold, step, width)) {
                f.size = step;
                f.height = m_fonts.lineHeight(bold, step);
                return f;
            }
    }
    for (int step = oneWord ? 2 : 0; step < ReportFonts::kSizes; ++step) {
        f.size = step;
        f.height = wrappedHeight(text, bold, step, width, &f.lines);
        if (f.height <= m_maxCellHeight)
            return f;
    }
    // Even the smallest size cannot hold it: keep the lines that fit.
    const int step = ReportFonts::kSizes - 1;
    const int keep = std::max(1, int(m_maxCellHeight / m_fonts.lineHeight(bold, step)));
    QTextLayout layout(text, m_fonts.font(bold, step), layoutDevice());
    layout.setTextOption(cellOption(false, true));
    layOutLines(layout, width);
    const QTextLine last = layout.lineAt(std::min(keep, layout.lineCount()) - 1);
    qsizetype cut = last.textStart() + last.textLength();
    for (int tries = 0; tries < 8 && cut > 1; ++tries) {
        cut = std::max<qsizetype>(1, cut - 2 - tries * 2);
        f.text = text.left(cut).trimmed() + QChar(0x2026);
        f.height = wrappedHeight(f.text, bold, step, width, &f.lines);
        if (f.lines <= keep)
            break;
    }
    return f;
}

Fit CellFitter::fitted(const QString &text, bool bold, qreal width)
{
    // Most cells of a long list are found to fit without being laid out;
    // such fits are not kept.
    if (const std::optional<Fit> plain = asItStands(text, bold, [&](const QString &l) {
            return fitsCheaply(l, bold, 0, width).value_or(false);
        }))
        return *plain;
    Key key{text, bold, quint32(width)};
    if (const Fit *known = m_fits.object(key))
        return *known;
    const Fit f = fit(text, bold, width);
    m_fits.insert(std::move(key), new Fit(f));
    return f;
}

qreal CellFitter::measure(const QString &text, bool bold, qreal width)
{
    if (text.isEmpty())
        return m_fonts.lineHeight(bold, 0);
    return fitted(text, bold, width).height;
}
