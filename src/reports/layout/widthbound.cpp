/*
 * Gives the per-character advances that WidthBound sums and caches: -1 for what cannot be measured
 * on one line, 0 for format characters, otherwise the widest of the letter and its positional
 * forms.
 */
#include "reports/layout/widthbound.h"

#include "reports/layout/presentationforms.h"

#include <algorithm>

WidthBound::WidthBound(const QRawFont &raw)
    : m_raw(raw), m_advance(0x10000, std::nanf(""))
{
}

float WidthBound::glyphAdvance(char32_t u) const
{
    const QList<quint32> g = m_raw.glyphIndexesForString(QString::fromUcs4(&u, 1));
    // Glyph 0 is the font's missing glyph, so the width is unknown.
    if (g.isEmpty() || g.first() == 0)
        return -1;
    return float(m_raw.advancesForGlyphIndexes(g, QRawFont::UseDesignMetrics).value(0).x());
}

float WidthBound::advance(QChar c) const
{
    if (c.isSurrogate() || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
        return -1;
    if (c.category() == QChar::Other_Format)
        return 0;
    float a = glyphAdvance(c.unicode());
    if (a < 0)
        return -1;
    // An Arabic letter takes one of its presentation forms in the line.
    for (char16_t form : joiningFormsOfLetters().value(c.unicode()))
        a = std::max(a, glyphAdvance(form));
    return a;
}
