/*
 * Converts between western and Arabic-Indic digits, recognises the characters that steer
 * direction, and decides which values count as numbers. printedValue turns a stored value into its
 * printed form, and plainNumber tests a printed cell.
 */
#include "reports/model/digits.h"

#include "data/shown.h"

#include <algorithm>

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

QString westernDigits(const QString &text)
{
    const auto digit = [](QChar c) { return c.unicode() >= 0x0660 && c.unicode() <= 0x0669; };
    if (std::none_of(text.cbegin(), text.cend(), digit))
        return text;
    QString out = text;
    for (QChar &c : out)
        if (digit(c))
            c = QChar(u'0' + (c.unicode() - 0x0660));
    return out;
}

bool opensDirectionLevel(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069);
}

bool steersDirection(QChar c)
{
    const char16_t u = c.unicode();
    return u == 0x200E || u == 0x200F || u == 0x061C || opensDirectionLevel(c);
}

bool digitsOnly(QStringView text, QStringView separators, bool *separated)
{
    // QChar::isDigit accepts Arabic-Indic digits too. Empty text returns false because no digit
    // was seen, and an early false leaves *separated untouched.
    bool digit = false, separator = false;
    for (QChar c : text) {
        if (c.isDigit())
            digit = true;
        else if (separators.contains(c))
            separator = true;
        else
            return false;
    }
    if (separated)
        *separated = separator;
    return digit;
}

QString printedValue(const QString &value, bool arabicIndic)
{
    const QString s = arabicIndic ? arabicIndicDigits(value) : value;
    // "2026 / 2027" or "1991/10/1" inside right-to-left text: an embedding
    // keeps its parts in the order typed.
    bool separated = false;
    // Only a value with a digit and at least one separator is wrapped: "2027" stays as it is,
    // while "1991/10/1" goes through leftToRight.
    if (!digitsOnly(s, u" /-.:,", &separated) || !separated)
        return s;
    return leftToRight(s);
}

bool plainNumber(QStringView text)
{
    // U+202A and U+202C count as separators, so a value that printedValue has already wrapped
    // still passes. The space is not in this set.
    return digitsOnly(text, u"/-.:,\u202A\u202C");
}
