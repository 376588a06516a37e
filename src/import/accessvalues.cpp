/*
 * Turns raw Jet values into text and numbers for the import. Jet 4 text bytes become a QString,
 * and a Date/Time double becomes the window's year/month/day. A double or float becomes plain
 * decimal text, and decimal text becomes a whole number when its fraction is all zeros. The
 * functions share no state.
 */
#include "import/accessvalues.h"

#include <QDate>
#include <charconv>
#include <cmath>

QString decodeJet4Text(QByteArrayView bytes)
{
    const auto *data = reinterpret_cast<const unsigned char *>(bytes.data());
    const qsizetype size = bytes.size();
    QString text;
    if (size >= 2 && data[0] == 0xFF && data[1] == 0xFE) {
        text.reserve(size);
        bool oneByte = true;
        qsizetype i = 2;
        while (i < size) {
            if (data[i] == 0) {
                // A zero byte switches between one-byte and two-byte runs and adds no character.
                oneByte = !oneByte;
                ++i;
            } else if (oneByte) {
                text.append(QChar(char16_t(data[i])));
                ++i;
            } else if (i + 1 < size) {
                text.append(QChar(char16_t(data[i] | (data[i + 1] << 8))));
                i += 2;
            } else {
                break; // a lone last byte carries no character
            }
        }
        return text;
    }
    // Without the marker, the bytes are plain UTF-16LE. An odd last byte is dropped, so 5 bytes
    // give 2 characters.
    text.resize(size / 2);
    for (qsizetype i = 0; i < size / 2; ++i)
        text[i] = QChar(char16_t(data[2 * i] | (data[2 * i + 1] << 8)));
    return text;
}

std::optional<QString> jetDateText(double value)
{
    // Values beyond three million days are refused before the cast to qint64; the year check below
    // narrows the range further.
    if (!std::isfinite(value) || std::abs(value) > 3.0e6)
        return std::nullopt;
    double whole = std::trunc(value);
    // Seconds of the day, rounded as the file's writer rounds them.
    const double seconds = std::round(std::abs(value - whole) * 86400.0);
    // A negative value counts its fraction forward from its day too (-1.25
    // is 1899-12-29 06:00), so the day is the integer part either way and
    // the next day is one more.
    if (seconds >= 86400.0)
        whole += 1;
    const QDate date = QDate(1899, 12, 30).addDays(qint64(whole));
    if (!date.isValid() || date.year() < 1 || date.year() > 9999)
        return std::nullopt;
    return QStringLiteral("%1/%2/%3").arg(date.year()).arg(date.month()).arg(date.day());
}

namespace {
template <class T> QString shortestFixed(T value)
{
    if (!std::isfinite(value))
        return QString::number(double(value));
    char buffer[400];
    // std::to_chars with the fixed format and no precision gives the shortest text that reads back
    // to the same value. The 400-character buffer holds any double in fixed form, and an error
    // falls back to Qt's form with no decimals.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    if (result.ec != std::errc())
        return QString::number(double(value), 'f', 0);
    QString text = QString::fromLatin1(buffer, result.ptr - buffer);
    // Negative zero prints as "-0" and is shown as "0".
    if (text == QLatin1String("-0"))
        text = QStringLiteral("0");
    return text;
}
} // namespace

QString plainNumberText(double value) { return shortestFixed(value); }
QString plainNumberText(float value) { return shortestFixed(value); }

std::optional<qint64> wholeNumber(const QString &text)
{
    QString t = text.trimmed();
    const qsizetype point = t.indexOf(QLatin1Char('.'));
    // A fraction made only of zeros is dropped: "12.00" gives 12, while "12.5" gives nullopt.
    // "-.0" is left as "-" and is refused below.
    if (point >= 0) {
        for (qsizetype i = point + 1; i < t.size(); ++i)
            if (t.at(i) != QLatin1Char('0'))
                return std::nullopt;
        t.truncate(point);
    }
    if (t.isEmpty() || t == QLatin1String("-") || t == QLatin1String("+"))
        return std::nullopt;
    // Only ASCII digits are allowed, with one sign permitted in the first place. toLongLong then
    // refuses values beyond the range of qint64.
    for (qsizetype i = 0; i < t.size(); ++i) {
        const QChar c = t.at(i);
        if (!(c >= QLatin1Char('0') && c <= QLatin1Char('9')) && !(i == 0 && (c == QLatin1Char('-') || c == QLatin1Char('+'))))
            return std::nullopt;
    }
    bool ok = false;
    const qint64 n = t.toLongLong(&ok);
    return ok ? std::optional<qint64>(n) : std::nullopt;
}
