#include "reports/reportrenderer.h"

#include "data/engineerror.h"
#include "kit/progress.h"
#include "reports/pdfwriter.h"
#include "reports/previewdevice.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QHash>
#include <QImage>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QRawFont>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QtCharts/QBarCategoryAxis>
#include <QtCharts/QBarSet>
#include <QtCharts/QChart>
#include <QtCharts/QHorizontalBarSeries>
#include <QtCharts/QLegend>
#include <QtCharts/QValueAxis>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <numeric>
#include <optional>

using namespace Qt::StringLiterals;

QString arabicIndicDigits(const QString &text)
{
    const auto digit = [](QChar c) { return c >= u'0' && c <= u'9'; };
    if (std::none_of(text.cbegin(), text.cend(), digit))
        return text; // shared, not copied
    QString out = text;
    for (QChar &c : out)
        if (digit(c))
            c = QChar(0x0660 + (c.unicode() - u'0'));
    return out;
}

QString printedValue(const QString &value, bool arabicIndic)
{
    const QString s = arabicIndic ? arabicIndicDigits(value) : value;
    bool digit = false, separator = false;
    for (QChar c : s) {
        if (c.isDigit())
            digit = true;
        else if (c == u' ' || c == u'/' || c == u'-' || c == u'.' || c == u':' || c == u',')
            separator = true;
        else
            return s;
    }
    // "2026 / 2027" or "1991/10/1" inside right-to-left text: an embedding
    // keeps its parts in the order typed.
    if (!digit || !separator)
        return s;
    return QChar(0x202A) + s + QChar(0x202C);
}

namespace {

// Every report is laid out at this resolution, whatever the device: the
// PDF file, the printer and the preview then break pages at the same rows.
constexpr qreal kDpi = 1200;
constexpr qreal mm(qreal v)
{
    return v * kDpi / 25.4;
}
// left, top, right, bottom in millimetres
const QMarginsF kMargins(12, 12, 12, 10);

QPaintDevice *layoutDevice()
{
    static QImage image = [] {
        QImage i(1, 1, QImage::Format_ARGB32);
        i.setDotsPerMeterX(qRound(kDpi / 0.0254));
        i.setDotsPerMeterY(qRound(kDpi / 0.0254));
        return i;
    }();
    return &image;
}

QSizeF paperMm(bool landscape)
{
    return landscape ? QSizeF(297, 210) : QSizeF(210, 297);
}

// Lines of a cell: '\n' breaks a line, empty lines are dropped.
QString cellLines(const QString &text)
{
    if (!text.contains(u'\n'))
        return text.trimmed();
    QStringList lines;
    for (const QString &l : text.split(u'\n')) {
        const QString t = l.trimmed();
        if (!t.isEmpty())
            lines << t;
    }
    return lines.join(QChar::LineSeparator);
}

// A quick upper bound of the width of a text set on one line: the sum of
// the widest form of each letter. Most cells fit their column by far, and
// this spares shaping them only to learn so.
class WidthBound
{
public:
    explicit WidthBound(const QFont &font)
        : m_raw(QRawFont::fromFont(font)), m_advance(0x10000, std::nanf(""))
    {
    }

    // -1 when unknown (a character the font lacks, a line break).
    qreal operator()(const QString &text)
    {
        qreal sum = 0;
        for (QChar c : text) {
            float &a = m_advance[c.unicode()];
            if (std::isnan(a))
                a = advance(c);
            if (a < 0)
                return -1;
            sum += a;
        }
        return sum;
    }

private:
    float glyphAdvance(char32_t u) const
    {
        const QList<quint32> g = m_raw.glyphIndexesForString(QString::fromUcs4(&u, 1));
        if (g.isEmpty() || g.first() == 0)
            return -1;
        return float(m_raw.advancesForGlyphIndexes(g, QRawFont::UseDesignMetrics).value(0).x());
    }

    float advance(QChar c) const
    {
        if (c.isSurrogate() || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            return -1;
        if (c.category() == QChar::Other_Format)
            return 0;
        float a = glyphAdvance(c.unicode());
        if (a < 0)
            return -1;
        // An Arabic letter takes one of its presentation forms in the line.
        for (char16_t form : forms().value(c.unicode()))
            a = std::max(a, glyphAdvance(form));
        return a;
    }

    static const QHash<char16_t, QList<char16_t>> &forms()
    {
        static const QHash<char16_t, QList<char16_t>> table = [] {
            QHash<char16_t, QList<char16_t>> t;
            auto scan = [&t](char16_t from, char16_t to) {
                for (char16_t u = from; u && u <= to; ++u) {
                    const QChar c(u);
                    const QChar::Decomposition d = c.decompositionTag();
                    if (d != QChar::Initial && d != QChar::Medial && d != QChar::Final
                        && d != QChar::Isolated)
                        continue;
                    const QString base = c.decomposition();
                    if (base.size() == 1)
                        t[base.at(0).unicode()] << u;
                }
            };
            scan(0xFB50, 0xFDFF);
            scan(0xFE70, 0xFEFF);
            return t;
        }();
        return table;
    }

    QRawFont m_raw;
    std::vector<float> m_advance;
};

// The glyphs of a run in the order a reader of the page takes them.
void inReadingOrder(const QRawFont &font, QList<quint32> &glyphs, QList<QPointF> &positions)
{
    QList<qreal> advances;
    advances.reserve(glyphs.size());
    for (const QPointF &a : font.advancesForGlyphIndexes(glyphs, QRawFont::UseDesignMetrics))
        advances << a.x();
    putInReadingOrder(glyphs, positions, advances);
}

// Whether a line reads the same when each of its words is set alone and
// the words stand side by side from right to left. In a right-to-left line
// without left-to-right letters or embeddings every neutral takes the
// line's direction, and numbers stand as units: only a word that mixes
// western digits with signs such as "-" or "%" (or with Arabic-Indic
// digits) may read otherwise in the line, as may a word that opens with a
// mark.
bool settableWordByWord(const QString &line)
{
    bool western = false, sign = false, start = true;
    for (QChar c : line) {
        if (c == u' ') {
            if (western && sign)
                return false;
            western = sign = false;
            start = true;
            continue;
        }
        if (c.isSurrogate())
            return false;
        switch (c.direction()) {
        case QChar::DirNSM:
            if (start)
                return false;
            break;
        case QChar::DirAL:
        case QChar::DirR:
        case QChar::DirON:
        case QChar::DirCS:
            break;
        case QChar::DirEN:
            western = true;
            break;
        case QChar::DirES:
        case QChar::DirET:
        case QChar::DirAN:
            sign = true;
            break;
        default:
            return false;
        }
        start = false;
    }
    return !(western && sign);
}

// A line set as glyphs from its left end, in the order they stand.
struct SetLine
{
    QList<quint32> glyphs;
    QList<QPointF> positions; // baseline at y = 0
    qreal width = 0;
};

// Sets lines word by word. Names fill whole columns of long lists and
// never repeat, but their words do: each word is shaped once, and a line is
// its words put side by side, as the text layout would put them.
class WordSetter
{
public:
    explicit WordSetter(const QFont &font) : m_font(font), m_raw(QRawFont::fromFont(font))
    {
        const QList<quint32> space = m_raw.glyphIndexesForString(u" "_s);
        if (!space.isEmpty())
            m_space = m_raw.advancesForGlyphIndexes(space, QRawFont::UseDesignMetrics).value(0).x();
    }

    const QRawFont &rawFont() const { return m_raw; }

    // False when the line must be laid out whole.
    bool set(const QString &line, SetLine *out)
    {
        if (m_space <= 0 || line.isEmpty() || !settableWordByWord(line))
            return false;
        // The first word stands on the right: words are gathered from the
        // last to the first, left to right.
        const QList<QStringView> words = QStringView(line).split(u' ');
        out->glyphs.clear();
        out->positions.clear();
        qreal x = 0;
        for (auto w = words.crbegin(); w != words.crend(); ++w) {
            if (w != words.crbegin())
                x += m_space;
            if (w->isEmpty())
                continue;
            const Word *word = shaped(*w);
            if (!word)
                return false;
            for (qsizetype i = 0; i < word->glyphs.size(); ++i) {
                out->glyphs << word->glyphs.at(i);
                out->positions << word->positions.at(i) + QPointF(x, 0);
            }
            x += word->width;
        }
        out->width = x;
        return true;
    }

private:
    struct Word
    {
        QList<quint32> glyphs;
        QList<QPointF> positions;
        qreal width = 0;
        bool ok = false;
    };

    const Word *shaped(QStringView text)
    {
        const QString key = text.toString();
        auto it = m_words.find(key);
        if (it == m_words.end()) {
            if (m_words.size() > 50000)
                m_words.clear();
            it = m_words.insert(key, shape(key));
        }
        return it->ok ? &*it : nullptr;
    }

    Word shape(const QString &text) const
    {
        Word w;
        QTextLayout layout(text, m_font, layoutDevice());
        const QTextLine line = layOutOneLine(layout, Qt::RightToLeft);
        if (!line.isValid())
            return w;
        const qreal ascent = line.ascent();
        const QList<QGlyphRun> runs = layout.glyphRuns();
        QList<quint32> glyphs;
        QList<QPointF> positions;
        for (const QGlyphRun &run : runs) {
            // A letter the face lacks comes from another font: the line is
            // then laid out whole.
            const QRawFont used = run.rawFont();
            if (used.familyName() != m_raw.familyName() || used.styleName() != m_raw.styleName()
                || std::abs(used.pixelSize() - m_raw.pixelSize()) > 1e-3)
                return w;
            glyphs << run.glyphIndexes();
            positions << run.positions();
        }
        inReadingOrder(m_raw, glyphs, positions);
        w.glyphs = glyphs;
        for (const QPointF &p : std::as_const(positions))
            w.positions << p - QPointF(line.x(), ascent);
        w.width = line.naturalTextWidth();
        w.ok = true;
        return w;
    }

    QFont m_font;
    QRawFont m_raw;
    qreal m_space = 0;
    QHash<QString, Word> m_words;
};

// A laid-out text and, once it has gone on paper, its glyphs in the order
// they stand: a text drawn on many pages is gathered once.
struct Laid
{
    Laid(const QString &text, const QFont &font) : layout(text, font, layoutDevice()) {}
    QTextLayout layout;
    std::optional<QList<QGlyphRun>> inOrder;
};

// Glyphs on paper, in the order they stand. Our own PDF file learns from a
// run's direction which brackets are turned; Qt's writer would write a
// right-to-left run from its right end, so it gets every run as left to
// right.
void paintGlyphs(QPainter &p, const QList<QGlyphRun> &runs, QPointF at)
{
    if (PdfPaintDevice::drawGlyphs(p, runs, at))
        return;
    for (QGlyphRun run : runs) {
        run.setRightToLeft(false);
        p.drawGlyphRun(at, run);
    }
}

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
};

// A number, a date or an ID: digits and separators only, set left to right
// without shaping.
bool plainNumber(const QString &text)
{
    bool digit = false;
    for (QChar c : text) {
        if (c.isDigit())
            digit = true;
        else if (c != u'/' && c != u'-' && c != u'.' && c != u':' && c != u','
                 && c.unicode() != 0x202A && c.unicode() != 0x202C)
            return false;
    }
    return digit;
}

// How a cell's text is set: its font (smaller for a long value), the text
// (cut short with "…" when even the smaller font cannot hold it), its height
// and whether it stands on one line.
struct Fit
{
    int size = 0; // 0 the report's size; 1.. steps smaller
    QString text;
    qreal height = 0;
    int lines = 1;
};

struct Placed
{
    size_t block;
    qreal y;
    int htmlPage = -1;    // part of an HTML piece longer than a page
    int from = 0, to = 0; // grid rows [from, to)
    bool total = false;   // grid closing row follows
};

struct Grid
{
    QList<qreal> right, left; // column edges, first column on the right
    std::vector<float> heights;
    qreal headerHeight = 0;
    qreal totalHeight = 0;
};

// Lays a report out in device-independent units and paints it on any
// device. Qt's own table layout is too slow for lists of thousands of rows
// and does not mirror right-to-left columns, so tables are drawn here as a
// grid: each page repeats the heading row, and a row is never cut across
// two pages.
class Report
{
public:
    explicit Report(const ReportDocument &doc) : m_doc(doc)
    {
        QFont base(doc.fontFamily);
        base.setPointSizeF(doc.fontSize);
        // Unhinted outlines measure the same at every size and on every
        // device, so the layout is the same everywhere.
        base.setHintingPreference(QFont::PreferNoHinting);
        for (int step = 0; step < kSizes; ++step) {
            QFont f = base;
            f.setPointSizeF(doc.fontSize * sizeFactor(step));
            m_fonts[0][step] = QFont(f, layoutDevice());
            f.setBold(true);
            m_fonts[1][step] = QFont(f, layoutDevice());
            for (int b = 0; b < 2; ++b) {
                const QFontMetricsF fm(m_fonts[b][step], layoutDevice());
                m_lineHeight[b][step] = fm.height();
                m_ascent[b][step] = fm.ascent();
            }
        }
        m_small = base;
        m_small.setPointSizeF(doc.fontSize * 0.85);
        m_small = QFont(m_small, layoutDevice());
        m_smallBold = m_small;
        m_smallBold.setBold(true);

        const QSizeF paper = paperMm(doc.landscape);
        m_width = mm(paper.width() - kMargins.left() - kMargins.right());
        m_height = mm(paper.height() - kMargins.top() - kMargins.bottom());
        m_footer = QFontMetricsF(m_small, layoutDevice()).height() + mm(3);
        m_head = doc.runningHead.isEmpty()
                     ? 0
                     : QFontMetricsF(m_smallBold, layoutDevice()).height() + mm(3);
        m_bodyHeight = m_height - m_footer;
        m_padX = mm(1.2);
        m_padY = mm(0.9);
        m_gap = mm(3);
        // A row never takes more than this: a page always holds the heading
        // and a few rows, and nothing runs into the footer.
        m_maxCellHeight = (m_bodyHeight - m_head) * 0.4;
        plan();
    }

    int pageCount() const { return int(m_pages.size()); }

    std::vector<std::vector<ReportPageRows>> pageRows() const
    {
        std::vector<std::vector<ReportPageRows>> out;
        for (const auto &page : m_pages) {
            out.emplace_back();
            for (const Placed &item : page)
                if (m_doc.blocks[item.block].kind == ReportBlock::Kind::Grid)
                    out.back().push_back({item.block, item.from, item.to});
        }
        return out;
    }

    // Paints every page on `device`; `newPage` starts the next sheet.
    void paint(QPaintDevice *device, const QPageLayout &deviceLayout,
               const std::function<void()> &newPage, bool glyphsInOrder)
    {
        m_glyphsInOrder = glyphsInOrder;
        QPainter p;
        if (!p.begin(device))
            throw EngineError(u"تعذر بدء الطباعة."_s);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        // From layout units to the device, with the origin at the report's
        // margins even where the device keeps other margins of its own.
        const qreal scale = device->logicalDpiX() / kDpi;
        const QMarginsF own = deviceLayout.margins(QPageLayout::Millimeter);
        const QPointF offset(mm(kMargins.left() - own.left()), mm(kMargins.top() - own.top()));
        const int total = pageCount();
        for (int page = 0; page < total; ++page) {
            if (page > 0)
                newPage();
            p.resetTransform();
            p.scale(scale, scale);
            p.translate(offset);
            if (page > 0)
                drawHead(p);
            for (const Placed &item : m_pages[size_t(page)])
                draw(p, item);
            drawFooter(p, page + 1, total);
            LongWork::step(page + 1, total);
        }
        p.end();
    }

private:
    static constexpr int kSizes = 4;
    static qreal sizeFactor(int step)
    {
        static const qreal f[kSizes] = {1.0, 5.0 / 6, 2.0 / 3, 0.5};
        return f[step];
    }

    const QFont &font(bool bold, int step) const { return m_fonts[bold ? 1 : 0][step]; }
    qreal lineHeight(bool bold, int step) const { return m_lineHeight[bold ? 1 : 0][step]; }

    QString shown(const QString &text) const
    {
        return printedValue(cellLines(text), m_doc.arabicIndic);
    }

    // --- cells -----------------------------------------------------------

    static QTextOption cellOption(bool centre, bool wrap)
    {
        QTextOption o;
        o.setTextDirection(Qt::RightToLeft);
        o.setWrapMode(wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
        o.setAlignment(centre ? Qt::AlignHCenter : (Qt::AlignRight | Qt::AlignAbsolute));
        o.setUseDesignMetrics(true);
        return o;
    }

    static qreal shape(QTextLayout &layout, qreal width, int *lines = nullptr)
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

    // Whether a line fits, when that is known without laying it out.
    std::optional<bool> fitsCheaply(const QString &text, bool bold, int step, qreal width)
    {
        std::unique_ptr<WidthBound> &bound = m_bounds[bold ? 1 : 0][step];
        if (!bound)
            bound = std::make_unique<WidthBound>(font(bold, step));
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

    bool fitsOnOneLine(const QString &text, bool bold, int step, qreal width)
    {
        if (text.contains(QChar::LineSeparator))
            return false;
        if (const std::optional<bool> fits = fitsCheaply(text, bold, step, width))
            return *fits;
        return QFontMetricsF(font(bold, step), layoutDevice()).horizontalAdvance(text) <= width;
    }

    // The fit of a text whose lines (a set of wishes, one to a line) each
    // fit as they stand, as `fits` judges a line; none when one does not.
    template <typename Fits>
    std::optional<Fit> asItStands(const QString &text, bool bold, Fits fits)
    {
        Fit f;
        f.text = text;
        f.height = lineHeight(bold, 0);
        if (text.isEmpty())
            return f;
        const QStringList lines = text.split(QChar::LineSeparator);
        for (const QString &l : lines)
            if (!fits(l))
                return std::nullopt;
        f.lines = int(lines.size());
        f.height = f.lines * lineHeight(bold, 0);
        return f;
    }

    qreal wrappedHeight(const QString &text, bool bold, int step, qreal width, int *lines)
    {
        QTextLayout layout(text, font(bold, step), layoutDevice());
        layout.setTextOption(cellOption(false, true));
        return shape(layout, width, lines);
    }

    // Decides how a cell's text is set. A date, an ID or a number broken
    // over two lines reads as another value ("2008/5/2" and "2"), so a value
    // without a space is first set smaller, down to two thirds of the size.
    // A text taller than a row may be is set smaller still, then cut short.
    Fit fit(const QString &text, bool bold, qreal width)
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
                    f.height = lineHeight(bold, step);
                    return f;
                }
        }
        for (int step = oneWord ? 2 : 0; step < kSizes; ++step) {
            f.size = step;
            f.height = wrappedHeight(text, bold, step, width, &f.lines);
            if (f.height <= m_maxCellHeight)
                return f;
        }
        // Even the smallest size cannot hold it: keep the lines that fit.
        const int step = kSizes - 1;
        const int keep = std::max(1, int(m_maxCellHeight / lineHeight(bold, step)));
        QTextLayout layout(text, font(bold, step), layoutDevice());
        layout.setTextOption(cellOption(false, true));
        shape(layout, width);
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

    // The fit of a text in a column, worked out once: a value that repeats
    // down a column (a title, a job, a set of wishes) is measured once, and
    // the drawing reuses what the measuring found.
    Fit fitted(const QString &text, bool bold, qreal width)
    {
        // Most cells of a long list are found to fit without being laid out;
        // such fits are not kept.
        if (const std::optional<Fit> plain = asItStands(text, bold, [&](const QString &l) {
                return fitsCheaply(l, bold, 0, width).value_or(false);
            }))
            return *plain;
        const quint32 w = quint32(width);
        const QString key = text + QChar(bold ? u'b' : u'r') + QChar(char16_t(w >> 16))
                            + QChar(char16_t(w & 0xFFFF));
        if (auto it = m_fits.constFind(key); it != m_fits.cend())
            return *it;
        if (m_fits.size() > 20000)
            m_fits.clear();
        return *m_fits.insert(key, fit(text, bold, width));
    }

    qreal measure(const QString &text, bool bold, qreal width)
    {
        if (text.isEmpty())
            return lineHeight(bold, 0);
        return fitted(text, bold, width).height;
    }

    // The laid-out text of a cell; values repeat down a column (titles,
    // jobs, places), so each is shaped once. A text on one line (width 0)
    // is set from its left end and placed by the cell.
    Laid &laidOut(const QString &text, bool bold, int step, bool centre, qreal width, Reuse &reuse)
    {
        auto make = [&] {
            auto laid = std::make_shared<Laid>(text, font(bold, step));
            QTextOption o = cellOption(centre, width > 0);
            if (width <= 0)
                o.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
            laid->layout.setTextOption(o);
            shape(laid->layout, width > 0 ? width : mm(1000));
            return laid;
        };
        if (!reuse.worthKeeping()) {
            m_scratch = make();
            return *m_scratch;
        }
        const quint32 w = quint32(width);
        const QString key = text + QChar(u'0' + step + (bold ? 10 : 0) + (centre ? 20 : 0))
                            + QChar(char16_t(w >> 16)) + QChar(char16_t(w & 0xFFFF));
        if (auto it = m_lines.constFind(key); it != m_lines.cend()) {
            ++reuse.hits;
            return **it;
        }
        ++reuse.misses;
        if (m_lines.size() > 1000)
            m_lines.clear();
        return **m_lines.insert(key, make());
    }

    // Glyphs of a plain number on one line, from the font's own table.
    QGlyphRun numberRun(const QString &text, bool bold, int step, qreal *width)
    {
        std::unique_ptr<QRawFont> &raw = m_raw[bold ? 1 : 0][step];
        if (!raw)
            raw = std::make_unique<QRawFont>(QRawFont::fromFont(font(bold, step)));
        QString digits = text;
        digits.removeIf([](QChar c) { return c.unicode() == 0x202A || c.unicode() == 0x202C; });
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

    // Table text for paper goes down as glyphs in the order they stand, left
    // to right, each right-to-left run included: a reader of the PDF file
    // (pdftotext, a viewer's search) then gathers each word whole. Qt would
    // write a right-to-left run from its right end, and a reader may take
    // each letter of it for a word of its own. The preview records pictures,
    // which keep glyphs only as outlines; it gets the text as such.
    void drawText(QPainter &p, Laid &laid, QPointF at) const
    {
        if (!m_glyphsInOrder) {
            laid.layout.draw(&p, at);
            return;
        }
        if (!laid.inOrder)
            laid.inOrder = glyphsInOrder(laid.layout);
        at += laid.layout.position();
        paintGlyphs(p, *laid.inOrder, at);
    }

    static QList<QGlyphRun> glyphsInOrder(const QTextLayout &layout)
    {
        // Line by line: a run never reaches over two lines.
        QList<QGlyphRun> runs;
        for (int l = 0; l < layout.lineCount(); ++l)
            runs << layout.lineAt(l).glyphRuns();
        for (QGlyphRun &run : runs) {
            QList<quint32> glyphs = run.glyphIndexes();
            QList<QPointF> positions = run.positions();
            inReadingOrder(run.rawFont(), glyphs, positions);
            run.setGlyphIndexes(glyphs);
            run.setPositions(positions);
        }
        return runs;
    }

    static void drawDocument(QPainter &p, QTextDocument &doc, const QRectF &clip)
    {
        // HTML pieces keep Qt's own drawing: their lines are laid out by the
        // document and not kept as glyphs.
        QAbstractTextDocumentLayout::PaintContext ctx;
        ctx.palette.setColor(QPalette::Text, Qt::black);
        ctx.clip = clip;
        doc.documentLayout()->draw(&p, ctx);
    }

    void drawCell(QPainter &p, const QString &text, CellStyle style, const QRectF &cell,
                  qreal rowInner, Reuse &reuse)
    {
        const qreal inner = cell.width() - 2 * m_padX;
        const Fit f = fitted(text, style.bold, inner);
        // Lines of neighbouring cells share their baselines (a text reader
        // then keeps each line's words together); a cell set smaller is
        // centred.
        const qreal base = lineHeight(style.bold, 0);
        qreal dy = (rowInner - f.height) / 2;
        if (f.size == 0)
            dy = std::floor(dy / base + 0.01) * base;
        const qreal top = cell.top() + m_padY + std::max<qreal>(0, dy);
        if (f.lines == 1 && plainNumber(f.text)) {
            // Numbers, dates and IDs fill whole columns of long lists.
            qreal w = 0;
            const QGlyphRun run = numberRun(f.text, style.bold, f.size, &w);
            const qreal x = style.centre ? cell.left() + (cell.width() - w) / 2
                                         : cell.right() - m_padX - w;
            paintGlyphs(p, {run}, QPointF(x, top + m_ascent[style.bold ? 1 : 0][f.size]));
            return;
        }
        if (m_glyphsInOrder && drawSetLines(p, f, style, cell, top))
            return;
        if (f.lines == 1 && !f.text.contains(QChar::LineSeparator)) {
            Laid &laid = laidOut(f.text, style.bold, f.size, false, 0, reuse);
            const qreal w = laid.layout.lineAt(0).naturalTextWidth();
            const qreal x = style.centre ? cell.left() + (cell.width() - w) / 2
                                         : cell.right() - m_padX - w;
            drawText(p, laid, QPointF(x, top));
            return;
        }
        // Measured to fit: it stays inside its cell.
        drawText(p, laidOut(f.text, style.bold, f.size, style.centre, inner, reuse),
                 QPointF(cell.left() + m_padX, top));
    }

    WordSetter &setter(bool bold, int step)
    {
        std::unique_ptr<WordSetter> &s = m_setters[bold ? 1 : 0][step];
        if (!s)
            s = std::make_unique<WordSetter>(font(bold, step));
        return *s;
    }

    static void drawSet(QPainter &p, const WordSetter &setter, const SetLine &line, QPointF at)
    {
        QGlyphRun run;
        run.setRawFont(setter.rawFont());
        run.setGlyphIndexes(line.glyphs);
        run.setPositions(line.positions);
        // The line is right to left: its brackets are turned.
        run.setRightToLeft(true);
        paintGlyphs(p, {run}, at);
    }

    // A cell whose lines stand as given, each set word by word; false when
    // a line must be laid out whole.
    bool drawSetLines(QPainter &p, const Fit &f, CellStyle style, const QRectF &cell, qreal top)
    {
        const QStringList lines = f.text.split(QChar::LineSeparator);
        if (lines.size() != f.lines)
            return false;
        WordSetter &s = setter(style.bold, f.size);
        std::vector<SetLine> set(size_t(lines.size()));
        for (qsizetype i = 0; i < lines.size(); ++i)
            if (!s.set(lines.at(i), &set[size_t(i)]))
                return false;
        const qreal inner = cell.width() - 2 * m_padX;
        const qreal step = lineHeight(style.bold, f.size);
        qreal baseline = top + m_ascent[style.bold ? 1 : 0][f.size];
        for (size_t i = 0; i < set.size(); ++i) {
            const SetLine &line = set[i];
            const qreal x = style.centre ? cell.left() + m_padX + (inner - line.width) / 2
                                         : cell.right() - m_padX - line.width;
            drawSet(p, s, line, QPointF(x, baseline));
            baseline += step;
        }
        return true;
    }

    // Height of one row, measured. The heading row and the closing row are
    // set in bold.
    qreal measureRow(const ReportBlock &block, const Grid &grid, const QStringList &cells,
                     bool heading, bool boldRow)
    {
        qreal tallest = lineHeight(boldRow, 0);
        for (qsizetype c = 0; c < block.columns.size() && c < cells.size(); ++c) {
            const QString text = heading ? cellLines(cells.at(c)) : shown(cells.at(c));
            if (text.isEmpty())
                continue;
            const qreal inner = grid.right[c] - grid.left[c] - 2 * m_padX;
            tallest = std::max(tallest, measure(text, boldRow || block.columns.at(c).bold, inner));
        }
        return std::max(tallest + 2 * m_padY, heading ? 0 : mm(block.rowHeight));
    }

    void drawRow(QPainter &p, const ReportBlock &block, const Grid &grid, const QStringList &cells,
                 qreal y, qreal height, bool heading, bool shaded)
    {
        if (shaded)
            p.fillRect(QRectF(0, y, m_width, height), QColor(230, 230, 230));
        for (qsizetype c = 0; c < block.columns.size(); ++c) {
            const ReportColumn &col = block.columns.at(c);
            const QRectF cell(grid.left[c], y, grid.right[c] - grid.left[c], height);
            if (!shaded && col.shade)
                p.fillRect(cell, QColor(230, 230, 230));
            if (c >= cells.size())
                continue;
            const QString text = heading ? cellLines(cells.at(c)) : shown(cells.at(c));
            if (!text.isEmpty())
                drawCell(p, text, {heading || col.bold || shaded, heading || col.centre}, cell,
                         height - 2 * m_padY, m_reuse[size_t(std::min<qsizetype>(c, 63))]);
        }
        p.setPen(QPen(Qt::black, mm(0.25)));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(0, y, m_width, height));
        QVarLengthArray<QLineF, 32> lines;
        for (qsizetype c = 0; c + 1 < block.columns.size(); ++c)
            lines.append(QLineF(grid.left[c], y, grid.left[c], y + height));
        p.drawLines(lines.data(), int(lines.size()));
    }

    static QStringList headings(const ReportBlock &block)
    {
        QStringList h;
        for (const ReportColumn &c : block.columns)
            h << c.heading;
        return h;
    }

    // --- planning --------------------------------------------------------

    std::unique_ptr<QTextDocument> htmlDocument(const QString &html) const
    {
        auto doc = std::make_unique<QTextDocument>();
        doc->documentLayout()->setPaintDevice(layoutDevice());
        doc->setDefaultFont(font(false, 0));
        doc->setDocumentMargin(0);
        QTextOption o;
        o.setTextDirection(Qt::RightToLeft);
        // A long value without spaces breaks inside its own cell instead of
        // widening it and squeezing its neighbours off the page.
        o.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        o.setUseDesignMetrics(true);
        doc->setDefaultTextOption(o);
        doc->setHtml(html);
        doc->setTextWidth(m_width);
        return doc;
    }

    qreal pageTop() const { return m_pages.size() > 1 ? m_head : 0; }

    void newPage()
    {
        m_pages.emplace_back();
        m_y = pageTop();
    }

    qreal chartHeight(const ReportBlock &block) const
    {
        const qreal h = mm(35) + mm(10) * std::max<qsizetype>(1, block.chart.labels.size());
        return std::min(h, m_bodyHeight - m_head);
    }

    // Height of the start of a block: what must stand on the same page as
    // the piece before it when that piece is a heading.
    qreal startHeight(size_t b)
    {
        const ReportBlock &block = m_doc.blocks[b];
        if (block.kind == ReportBlock::Kind::Chart)
            return chartHeight(block);
        if (block.kind != ReportBlock::Kind::Grid)
            return 0;
        prepareGrid(b);
        const Grid &g = m_grids[b];
        return g.headerHeight + (g.heights.empty() ? g.totalHeight : g.heights.front());
    }

    void plan()
    {
        m_pages.assign(1, {});
        m_y = 0;
        m_html.resize(m_doc.blocks.size());
        m_grids.resize(m_doc.blocks.size());
        m_prepared.assign(m_doc.blocks.size(), false);
        for (size_t b = 0; b < m_doc.blocks.size(); ++b) {
            const ReportBlock &block = m_doc.blocks[b];
            switch (block.kind) {
            case ReportBlock::Kind::Html:
                planHtml(b);
                break;
            case ReportBlock::Kind::Grid:
                planGrid(b);
                break;
            case ReportBlock::Kind::Chart: {
                const qreal h = chartHeight(block);
                if (m_y > pageTop() && m_y + h > m_bodyHeight)
                    newPage();
                m_pages.back().push_back({b, m_y});
                m_y += h + m_gap;
                break;
            }
            }
        }
    }

    void planHtml(size_t b)
    {
        m_html[b] = htmlDocument(m_doc.blocks[b].html);
        QTextDocument &doc = *m_html[b];
        const qreal h = doc.size().height();
        const bool last = b + 1 == m_doc.blocks.size();
        const bool afterGrid = b > 0 && m_doc.blocks[b - 1].kind == ReportBlock::Kind::Grid;
        if (h <= m_bodyHeight - m_head) {
            // A heading stands on the page of what it heads.
            const qreal next = b + 1 < m_doc.blocks.size() ? startHeight(b + 1) : 0;
            if (m_y > pageTop() && m_y + h + next > m_bodyHeight && next > 0
                && h + next <= m_bodyHeight - m_head)
                newPage();
            else if (m_y > pageTop() && m_y + h > m_bodyHeight) {
                // The closing piece (the signatures) never stands alone: the
                // last rows of the table go over with it.
                if (last && afterGrid)
                    carryRowsOver(b - 1, h);
                else
                    newPage();
            }
            if (last && afterGrid)
                topUpRows(b - 1, h);
            m_pages.back().push_back({b, m_y});
            m_y += h + m_gap;
            return;
        }
        // Longer than a page: let the document break itself into pages.
        const qreal pageHeight = m_bodyHeight - m_head;
        doc.setPageSize(QSizeF(m_width, pageHeight));
        const int count = doc.pageCount();
        for (int i = 0; i < count; ++i) {
            if (m_y > pageTop() || i > 0)
                newPage();
            Placed item{b, m_y};
            item.htmlPage = i;
            m_pages.back().push_back(item);
            m_y = i + 1 < count ? m_bodyHeight
                                : m_y + doc.size().height() - i * pageHeight + m_gap;
        }
    }

    // Starts a new page with the last rows of grid `g` on it, so that a
    // piece `height` tall follows them.
    void carryRowsOver(size_t g, qreal height)
    {
        constexpr int keep = 3;
        std::vector<Placed> &page = m_pages.back();
        if (page.empty() || page.back().block != g) {
            newPage();
            return;
        }
        Placed &seg = page.back();
        const Grid &grid = m_grids[g];
        const int rows = seg.to - seg.from;
        const bool alone = page.size() == 1;
        // A page holding nothing but these few rows keeps them, and the
        // piece goes over alone: there is nothing more to carry.
        if (rows <= keep && alone) {
            newPage();
            return;
        }
        const int moved = std::min(keep, rows);
        Placed carried{g, 0, -1, seg.to - moved, seg.to, seg.total};
        seg.to -= moved;
        seg.total = false;
        if (seg.to == seg.from)
            page.pop_back();
        newPage();
        carried.y = m_y;
        qreal y = m_y + grid.headerHeight;
        for (int r = carried.from; r < carried.to; ++r)
            y += grid.heights[size_t(r)];
        if (carried.total)
            y += grid.totalHeight;
        m_pages.back().push_back(carried);
        m_y = y + m_gap;
        Q_UNUSED(height);
    }

    // The closing piece stands under at least the last three rows of the
    // table: rows come over from the page before when fewer stand above it.
    void topUpRows(size_t g, qreal height)
    {
        constexpr int keep = 3;
        if (m_pages.size() < 2)
            return;
        std::vector<Placed> &page = m_pages.back();
        std::vector<Placed> &before = m_pages[m_pages.size() - 2];
        if (page.empty() || page.back().block != g || before.empty() || before.back().block != g)
            return;
        Placed &seg = page.back();
        Placed &prev = before.back();
        const Grid &grid = m_grids[g];
        while (seg.to - seg.from < keep && prev.to - prev.from > 1 && prev.to == seg.from) {
            const qreal h = grid.heights[size_t(prev.to - 1)];
            if (m_y + h + height > m_bodyHeight)
                break;
            --prev.to;
            --seg.from;
            m_y += h;
        }
    }

    void prepareGrid(size_t b)
    {
        if (m_prepared[b])
            return;
        m_prepared[b] = true;
        const ReportBlock &block = m_doc.blocks[b];
        Grid &grid = m_grids[b];
        double sum = 0;
        for (const ReportColumn &c : block.columns)
            sum += c.width;
        qreal x = m_width;
        for (const ReportColumn &c : block.columns) {
            grid.right << x;
            x -= m_width * c.width / sum;
            grid.left << std::max<qreal>(0, x);
        }
        grid.headerHeight =
            block.headingRow ? measureRow(block, grid, headings(block), true, true) : 0;
        grid.heights.reserve(block.rows.size());
        for (const QStringList &cells : block.rows) {
            grid.heights.push_back(float(measureRow(block, grid, cells, false, false)));
            LongWork::step(qint64(grid.heights.size()), qint64(block.rows.size()));
        }
        if (!block.total.isEmpty())
            grid.totalHeight = measureRow(block, grid, block.total, false, true);
    }

    void planGrid(size_t b)
    {
        prepareGrid(b);
        const ReportBlock &block = m_doc.blocks[b];
        const Grid &grid = m_grids[b];
        const int n = int(block.rows.size());
        const qreal first = n > 0 ? grid.heights[0] : grid.totalHeight;
        if (m_y > pageTop() && m_y + grid.headerHeight + first > m_bodyHeight)
            newPage();
        Placed seg{b, m_y, -1, 0, 0, false};
        m_y += grid.headerHeight;
        for (int r = 0; r < n; ++r) {
            const qreal h = grid.heights[size_t(r)];
            if (m_y + h > m_bodyHeight && seg.to > seg.from) {
                m_pages.back().push_back(seg);
                newPage();
                seg = Placed{b, m_y, -1, r, r, false};
                m_y += grid.headerHeight;
            }
            seg.to = r + 1;
            m_y += h;
        }
        if (!block.total.isEmpty()) {
            if (m_y + grid.totalHeight > m_bodyHeight && seg.to > seg.from) {
                m_pages.back().push_back(seg);
                newPage();
                seg = Placed{b, m_y, -1, n, n, false};
                m_y += grid.headerHeight;
            }
            seg.total = true;
            m_y += grid.totalHeight;
        }
        m_pages.back().push_back(seg);
        m_y += m_gap;
    }

    // --- painting --------------------------------------------------------

    void draw(QPainter &p, const Placed &item)
    {
        const ReportBlock &block = m_doc.blocks[item.block];
        if (block.kind == ReportBlock::Kind::Html) {
            QTextDocument &doc = *m_html[item.block];
            p.save();
            QRectF clip;
            if (item.htmlPage >= 0) {
                const qreal pageHeight = m_bodyHeight - m_head;
                const qreal top = item.htmlPage * pageHeight;
                p.translate(0, item.y);
                p.setClipRect(QRectF(0, 0, m_width, pageHeight));
                p.translate(0, -top);
                clip = QRectF(0, top, m_width, pageHeight);
            } else {
                p.translate(0, item.y);
                clip = QRectF(QPointF(0, 0), doc.size());
            }
            drawDocument(p, doc, clip);
            p.restore();
            return;
        }
        if (block.kind == ReportBlock::Kind::Chart) {
            drawChart(p, block.chart, QRectF(0, item.y, m_width, chartHeight(block)));
            return;
        }
        const Grid &grid = m_grids[item.block];
        qreal y = item.y;
        if (block.headingRow) {
            drawRow(p, block, grid, headings(block), y, grid.headerHeight, true, true);
            y += grid.headerHeight;
        }
        for (int r = item.from; r < item.to; ++r) {
            const qreal h = grid.heights[size_t(r)];
            drawRow(p, block, grid, block.rows[size_t(r)], y, h, false, false);
            y += h;
        }
        if (item.total)
            drawRow(p, block, grid, block.total, y, grid.totalHeight, false, true);
    }

    void drawChart(QPainter &p, const ReportChart &data, const QRectF &target)
    {
        // Charts are widgets of the graphics view: without a QApplication
        // (the build-time blank form) there is nothing to draw them with.
        if (!qobject_cast<QApplication *>(QCoreApplication::instance()) || data.labels.isEmpty())
            return;
        // The chart is laid out at 96 dots per inch and scaled onto the page.
        const QSizeF size(target.width() / kDpi * 96, target.height() / kDpi * 96);
        QGraphicsScene scene;
        auto *chart = new QChart;
        scene.addItem(chart);
        chart->setAnimationOptions(QChart::NoAnimation);
        chart->setBackgroundRoundness(0);
        chart->setDropShadowEnabled(false);
        chart->setMargins(QMargins(4, 4, 4, 4));
        if (m_doc.arabicIndic) {
            chart->setLocale(QLocale(QLocale::Arabic, QLocale::Egypt));
            chart->setLocalizeNumbers(true);
        }
        QFont text(m_doc.fontFamily);
        text.setPointSizeF(m_doc.fontSize * 0.8);
        QFont title = text;
        title.setPointSizeF(m_doc.fontSize * 1.1);
        title.setBold(true);
        chart->setTitleFont(title);
        // The chart lays its texts out left to right: an embedding keeps a
        // right-to-left text whole, brackets and all.
        auto rtl = [this](const QString &t) {
            return QChar(0x202B) + printedValue(t, m_doc.arabicIndic) + QChar(0x202C);
        };
        chart->setTitle(rtl(data.title));

        auto *series = new QHorizontalBarSeries;
        static const QColor shades[] = {QColor(60, 60, 60), QColor(175, 175, 175),
                                        QColor(120, 120, 120)};
        // Horizontal bars stand from the bottom up: the rows go in reversed,
        // so the first row of the table stands at the top.
        double top = 0;
        for (qsizetype i = 0; i < data.series.size(); ++i) {
            auto *set = new QBarSet(rtl(data.series.at(i).name));
            const QList<double> &values = data.series.at(i).values;
            for (auto v = values.crbegin(); v != values.crend(); ++v) {
                *set << *v;
                top = std::max(top, *v);
            }
            set->setColor(shades[i % 3]);
            set->setBorderColor(Qt::black);
            set->setLabelColor(Qt::black);
            set->setLabelFont(text);
            series->append(set);
        }
        series->setBarWidth(0.8);
        chart->addSeries(series);

        QStringList labels;
        for (auto l = data.labels.crbegin(); l != data.labels.crend(); ++l)
            labels << rtl(*l);
        auto *names = new QBarCategoryAxis;
        names->append(labels);
        names->setLabelsFont(text);
        auto *counts = new QValueAxis;
        counts->setRange(0, std::max(1.0, top));
        counts->applyNiceNumbers();
        counts->setLabelFormat(u"%.0f"_s);
        counts->setLabelsFont(text);
        // Bars grow from the names on the right towards the left.
        counts->setReverse(true);
        chart->addAxis(names, Qt::AlignRight);
        chart->addAxis(counts, Qt::AlignBottom);
        series->attachAxis(names);
        series->attachAxis(counts);
        chart->legend()->setAlignment(Qt::AlignTop);
        chart->legend()->setFont(text);
        chart->resize(size);
        // Let the chart place its axes and labels before it is drawn.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        chart->layout()->activate();
        scene.setSceneRect(QRectF(QPointF(0, 0), size));
        scene.render(&p, target, QRectF(QPointF(0, 0), size), Qt::IgnoreAspectRatio);
    }

    // A line of the page's frame, laid out once for all pages.
    static std::unique_ptr<Laid> frameLine(const QString &text, const QFont &font,
                                           Qt::Alignment align, qreal width)
    {
        auto laid = std::make_unique<Laid>(text, font);
        QTextOption o;
        o.setTextDirection(Qt::RightToLeft);
        o.setAlignment(align);
        laid->layout.setTextOption(o);
        shape(laid->layout, width);
        return laid;
    }

    void drawHead(QPainter &p)
    {
        if (m_doc.runningHead.isEmpty())
            return;
        if (!m_headLine) {
            // One line: a head too long for it is cut short.
            const QString head = QFontMetricsF(m_smallBold, layoutDevice())
                                     .elidedText(m_doc.runningHead, Qt::ElideLeft, m_width);
            m_headLine = frameLine(head, m_smallBold, Qt::AlignRight | Qt::AlignAbsolute, m_width);
        }
        drawText(p, *m_headLine, QPointF(0, 0));
        const qreal rule = QFontMetricsF(m_smallBold, layoutDevice()).height() + mm(1);
        p.setPen(QPen(Qt::black, mm(0.2)));
        p.drawLine(QLineF(0, rule, m_width, rule));
    }

    void drawFooter(QPainter &p, int page, int total)
    {
        QString number = u"صفحة %1 من %2"_s.arg(page).arg(total);
        if (m_doc.arabicIndic)
            number = arabicIndicDigits(number);
        const QFontMetricsF metrics(m_small, layoutDevice());
        if (!m_smallSetter)
            m_smallSetter = std::make_unique<WordSetter>(m_small);
        if (m_glyphsInOrder && m_smallSetter->set(number, &m_set)) {
            drawSet(p, *m_smallSetter, m_set,
                    QPointF((m_width - m_set.width) / 2, m_height - metrics.height() + metrics.ascent()));
        } else {
            const auto laid = frameLine(number, m_small, Qt::AlignHCenter, m_width);
            drawText(p, *laid, QPointF(0, m_height - laid->layout.boundingRect().height()));
        }
        if (!m_doc.name.isEmpty()) {
            if (!m_nameLine)
                m_nameLine = frameLine(m_doc.name, m_small, Qt::AlignRight | Qt::AlignAbsolute,
                                       m_width / 3);
            drawText(p, *m_nameLine,
                     QPointF(m_width - m_width / 3, m_height - m_nameLine->layout.boundingRect().height()));
        }
    }

    const ReportDocument &m_doc;
    QFont m_fonts[2][kSizes];
    qreal m_lineHeight[2][kSizes];
    qreal m_ascent[2][kSizes];
    std::unique_ptr<QRawFont> m_raw[2][kSizes];
    std::vector<Reuse> m_reuse = std::vector<Reuse>(64);
    std::shared_ptr<Laid> m_scratch;
    bool m_glyphsInOrder = false;
    std::unique_ptr<WidthBound> m_bounds[2][kSizes];
    std::unique_ptr<WordSetter> m_setters[2][kSizes];
    std::unique_ptr<WordSetter> m_smallSetter;
    std::unique_ptr<Laid> m_headLine, m_nameLine;
    SetLine m_set;
    QFont m_small, m_smallBold;
    qreal m_width, m_height, m_footer, m_head, m_bodyHeight, m_padX, m_padY, m_gap,
        m_maxCellHeight;
    qreal m_y = 0;
    std::vector<std::vector<Placed>> m_pages;
    std::vector<std::unique_ptr<QTextDocument>> m_html;
    std::vector<Grid> m_grids;
    std::vector<bool> m_prepared;
    QHash<QString, Fit> m_fits;
    QHash<QString, std::shared_ptr<Laid>> m_lines;
};

// Qt's printer engine fills a buffer of megabytes for every page and lets
// it go at the next. By default glibc hands such memory back to the system each
// time and faults it in again, which costs a fifth of writing a long report:
// while pages are written it is kept, and given back at the end.
class KeepPageBuffers
{
public:
    KeepPageBuffers()
    {
#ifdef __GLIBC__
        mallopt(M_MMAP_THRESHOLD, 64 << 20);
        mallopt(M_TRIM_THRESHOLD, 256 << 20);
#endif
    }
    ~KeepPageBuffers()
    {
#ifdef __GLIBC__
        mallopt(M_TRIM_THRESHOLD, 128 << 10);
        malloc_trim(0);
#endif
    }
    KeepPageBuffers(const KeepPageBuffers &) = delete;
    KeepPageBuffers &operator=(const KeepPageBuffers &) = delete;
};

int paintOn(const ReportDocument &doc, QPagedPaintDevice *device)
{
    const KeepPageBuffers keep;
    Report report(doc);
    const QPageLayout layout = device->pageLayout();
    auto next = [device] { device->newPage(); };
    if (PreviewDevice::records(device)) {
        PreviewDevice preview(device);
        report.paint(&preview, layout, next, false);
    } else {
        report.paint(device, layout, next, true);
    }
    return report.pageCount();
}

} // namespace

void applyPageLayout(const ReportDocument &doc, QPagedPaintDevice *device)
{
    device->setPageLayout(QPageLayout(QPageSize(QPageSize::A4),
                                      doc.landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                                      kMargins, QPageLayout::Millimeter));
}

int paintReport(const ReportDocument &doc, QPagedPaintDevice *device)
{
    applyPageLayout(doc, device);
    return paintOn(doc, device);
}

std::vector<std::vector<ReportPageRows>> reportPagination(const ReportDocument &doc)
{
    return Report(doc).pageRows();
}

int writeReportPdf(const ReportDocument &doc, const QString &path)
{
    const QString failed = u"تعذر كتابة ملف التقرير \"%1\"."_s.arg(QFileInfo(path).absoluteFilePath());
    // Laid out and drawn at the layout's own resolution: nothing is scaled
    // on the way, and the page's corner is the origin.
    PdfPaintDevice pdf(path, paperMm(doc.landscape), int(kDpi));
    pdf.setTitle(doc.name);
    pdf.setCreator(u"Velmora"_s);
    const QPageLayout whole(QPageSize(QPageSize::A4),
                            doc.landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                            QMarginsF(), QPageLayout::Millimeter);
    Report report(doc);
    try {
        report.paint(&pdf, whole, [&pdf] { pdf.newPage(); }, true);
    } catch (const EngineError &) {
        throw EngineError(failed);
    }
    if (!pdf.finish())
        throw EngineError(failed);
    return report.pageCount();
}
