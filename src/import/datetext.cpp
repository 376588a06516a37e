/*
 * Reads a date typed as text into the window's year/month/day form. folded() turns digits into
 * ASCII and drops direction marks. readDateText() splits the text at the first kind of separator
 * found and needs three parts of digits only. A date with the year first is read directly. A date
 * with the year last is read only when day-first and month-first agree, or when only one of them
 * is a valid date.
 */
#include "import/datetext.h"

#include "data/nationalid.h"

#include <QDate>
#include <QStringList>

namespace {

// Arabic-Indic and Eastern Arabic-Indic digits as 0-9; marks that only
// steer the direction of a run are dropped.
QString folded(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : NationalId::asciiDigits(text)) {
        const char16_t u = c.unicode();
        if (u == 0x200E || u == 0x200F || u == 0x061C || (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069))
            continue;
        out += c;
    }
    return out.trimmed();
}

bool digitsOnly(const QString &part)
{
    // At most four digits, so the later toInt calls stay small.
    if (part.isEmpty() || part.size() > 4)
        return false;
    for (QChar c : part)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

bool isYear(const QString &part)
{
    // Exactly four digits from 1800 to 2199: "0995" and "2300" are not years.
    if (part.size() != 4)
        return false;
    const int year = part.toInt();
    return year >= 1800 && year <= 2199;
}

QString windowStyle(const QDate &date)
{
    return QStringLiteral("%1/%2/%3").arg(date.year()).arg(date.month()).arg(date.day());
}

} // namespace

DateReading readDateText(const QString &text)
{
    const QString t = folded(text);
    if (t.isEmpty())
        return {DateReading::Result::Empty, text};
    const DateReading unreadable{DateReading::Result::Unreadable, text};

    QChar separator;
    // The first separator found decides the kind. "5/16-1995" splits at "/" into two parts and is
    // therefore unreadable.
    for (QChar c : t)
        if (c == u'/' || c == u'-' || c == u'.' || c == u'\\') {
            separator = c;
            break;
        }
    if (separator.isNull())
        return unreadable;
    QStringList parts = t.split(separator);
    if (parts.size() != 3)
        return unreadable;
    for (QString &part : parts) {
        part = part.trimmed();
        if (!digitsOnly(part))
            return unreadable;
    }

    if (isYear(parts.at(0))) {
        // With the year first, month and day have one or two digits. QDate rejects impossible days
        // such as 2001/2/30.
        if (parts.at(1).size() > 2 || parts.at(2).size() > 2)
            return unreadable;
        const QDate date(parts.at(0).toInt(), parts.at(1).toInt(), parts.at(2).toInt());
        return date.isValid() ? DateReading{DateReading::Result::Read, windowStyle(date)} : unreadable;
    }
    if (!isYear(parts.at(2)) || parts.at(0).size() > 2 || parts.at(1).size() > 2)
        return unreadable;
    const int year = parts.at(2).toInt();
    const int first = parts.at(0).toInt();
    const int second = parts.at(1).toInt();
    // Day or month first: a part above 12 can only be the day. Where both
    // readings are dates, and different ones, which was meant cannot be told.
    const QDate dayFirst(year, second, first);
    const QDate monthFirst(year, first, second);
    // 4/12/1986 is valid both ways with different dates, so it is ambiguous. 5/16/1995 is valid
    // only month-first and gives 1995/5/16. 5/5/1995 is the same date either way and is read.
    if (dayFirst.isValid() && monthFirst.isValid() && dayFirst != monthFirst)
        return {DateReading::Result::Ambiguous, text};
    if (dayFirst.isValid())
        return {DateReading::Result::Read, windowStyle(dayFirst)};
    if (monthFirst.isValid())
        return {DateReading::Result::Read, windowStyle(monthFirst)};
    return unreadable;
}
