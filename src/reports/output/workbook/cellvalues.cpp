/*
 * Turns report text into what a workbook cell takes: widths and line counts that size columns and
 * rows, counts as numbers, heading text without direction marks, and text cut to the cell limit.
 */
#include "reports/output/workbook/cellvalues.h"

#include "reports/model/digits.h"

#include <algorithm>

int textWidth(const QString &text)
{
    int widest = 0, line = 0;
    for (QChar c : text) {
        if (c == u'\n') {
            widest = std::max(widest, line);
            line = 0;
        } else if (!c.isMark() && c.category() != QChar::Other_Format) {
            ++line;
        }
    }
    return std::max(widest, line);
}

int lineCount(const QString &text)
{
    return int(text.count(u'\n')) + 1;
}

std::optional<double> countValue(const QString &text)
{
    // At most nine digits keeps v below 10^9, well within qint64, and leaves longer digit strings
    // as text.
    if (text.isEmpty() || text.size() > 9)
        return std::nullopt;
    qint64 v = 0;
    for (QChar c : text) {
        int d;
        if (c >= u'0' && c <= u'9')
            d = c.unicode() - u'0';
        else if (c.unicode() >= 0x0660 && c.unicode() <= 0x0669)
            d = c.unicode() - 0x0660;
        else
            return std::nullopt;
        v = v * 10 + d;
    }
    if (text.size() > 1 && (text[0] == u'0' || text[0] == QChar(0x0660)))
        return std::nullopt; // a leading zero is part of what was written
    return double(v);
}

QString plainHeadText(const QString &text)
{
    QString out = westernDigits(text);
    out.removeIf(steersDirection);
    return out;
}

QByteArray cellUtf8(const QString &text)
{
    return (text.size() > maxCellText ? text.left(maxCellText) : text).toUtf8();
}
