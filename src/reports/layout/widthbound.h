#pragma once

#include <QRawFont>
#include <QString>

#include <cmath>
#include <vector>

// A quick upper bound of the width of a text set on one line: the sum of
// the widest form of each letter. Most cells fit their column by far, and
// this spares shaping them only to learn so.
class WidthBound
{
public:
    explicit WidthBound(const QRawFont &raw);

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
    float glyphAdvance(char32_t u) const;
    float advance(QChar c) const;

    QRawFont m_raw;
    std::vector<float> m_advance;
};
