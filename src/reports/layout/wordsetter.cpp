#include "reports/layout/wordsetter.h"

#include "reports/layout/pagegeometry.h"
#include "reports/layout/readingorder.h"

#include <QGlyphRun>
#include <QTextLayout>
#include <QVarLengthArray>

#include <cmath>

using namespace Qt::StringLiterals;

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

WordSetter::WordSetter(const QFont &font) : m_font(font), m_raw(QRawFont::fromFont(font))
{
    const QList<quint32> space = m_raw.glyphIndexesForString(u" "_s);
    if (!space.isEmpty())
        m_spaceGlyph = space.first();
    if (m_spaceGlyph != 0)
        m_space = m_raw.advancesForGlyphIndexes(space, QRawFont::UseDesignMetrics).value(0).x();
}

bool WordSetter::set(const QString &line, SetLine *out, Reuse *reuse)
{
    if (m_space <= 0 || line.isEmpty())
        return false;
    Reuse &counts = reuse ? *reuse : m_lineReuse;
    const bool keeping = counts.worthKeeping();
    if (keeping) {
        m_key.text = line;
        if (const SetLine *known = m_lines.object(m_key)) {
            ++counts.hits;
            *out = *known;
            return true;
        }
        ++counts.misses;
    }
    if (!setWords(line, out))
        return false;
    if (keeping)
        m_lines.insert({line}, new SetLine(*out));
    return true;
}

bool WordSetter::setWords(const QString &line, SetLine *out)
{
    if (!settableWordByWord(line))
        return false;
    // The first word stands on the right: words are gathered from the
    // last to the first, left to right.
    QVarLengthArray<QStringView, 16> words;
    for (qsizetype from = 0;;) {
        const qsizetype space = line.indexOf(u' ', from);
        words.append(QStringView(line).sliced(from, (space < 0 ? line.size() : space) - from));
        if (space < 0)
            break;
        from = space + 1;
    }
    out->glyphs.clear();
    out->positions.clear();
    out->text = line;
    qreal x = 0;
    for (auto w = words.crbegin(); w != words.crend(); ++w) {
        // Words stand apart by a space of their own, as in a paragraph: a
        // reader that goes by glyphs alone would run them together.
        if (w != words.crbegin()) {
            out->glyphs << m_spaceGlyph;
            out->positions << QPointF(x, 0);
            x += m_space;
        }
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

const WordSetter::Word *WordSetter::shaped(QStringView text)
{
    // Looked up under a key whose room is kept from word to word.
    m_key.text.setUnicode(text.data(), text.size());
    Word *word = m_words.object(m_key);
    if (!word) {
        word = new Word(shape(m_key.text));
        m_words.insert({QString(text.data(), text.size())}, word);
    }
    return word->ok ? word : nullptr;
}

WordSetter::Word WordSetter::shape(const QString &text) const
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
