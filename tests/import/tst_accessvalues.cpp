/*
 * Data-driven Qt tests for the import helpers that turn stored values into text: decodeJet4Text
 * decodes byte arrays into strings, jetDateText turns day-count doubles into year/month/day text
 * or no date, plainNumberText writes numbers without an exponent, and wholeNumber parses integer
 * text. Each check is a pair: a _data slot fills a table of named rows, and the slot of the same
 * name fetches each row's columns and compares the helper's result with them.
 */
#include "import/accessvalues.h"

#include <QtTest>
#include <cmath>
#include <limits>

class TestAccessValues : public QObject
{
    Q_OBJECT
private slots:
    void jet4Text_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QByteArray() << QString();
        QTest::newRow("UTF-16LE") << QByteArray("\x45\x06\x2D\x06", 4) << QStringLiteral("مح");
        // A leading FF FE pair marks one-byte text: each following byte is one character, so
        // "0101" comes back from four bytes.
        QTest::newRow("one-byte run") << QByteArray("\xFF\xFE" "0101", 6) << QStringLiteral("0101");
        // one-byte "12 ", a zero switches to two-byte for "علي", a zero back to one byte for " 7"
        QTest::newRow("runs switched by zero bytes")
            << QByteArray("\xFF\xFE" "12 " "\x00" "\x39\x06\x44\x06\x4A\x06" "\x00" " 7", 15)
            << QStringLiteral("12 علي 7");
        // Without the FF FE mark the bytes are read two at a time, low byte first; a high and low
        // surrogate must stay together as one character.
        QTest::newRow("surrogate pair kept")
            << QByteArray("\x3D\xD8\xDA\xDC", 4) << QString::fromUtf8("\xF0\x9F\x93\x9A");
        QTest::newRow("kashidas and quotes")
            << QByteArray("\x40\x06\x40\x06\x27\x00\x22\x00", 8) << QStringLiteral("ــ'\"");
        QTest::newRow("line break kept") << QByteArray("\xFF\xFE" "a\r\nb", 6) << QStringLiteral("a\r\nb");
    }
    void jet4Text()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(decodeJet4Text(bytes), text);
    }

    void date_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text"); // empty: no date
        QTest::newRow("day 0") << 0.0 << QStringLiteral("1899/12/30");
        QTest::newRow("day before day 0") << -1.0 << QStringLiteral("1899/12/29");
        // The fraction counts forward from the whole day rather than being floored: -1.25 is day
        // -1 at 06:00, so 1899/12/29, not the 28th.
        QTest::newRow("negative with a time") << -1.25 << QStringLiteral("1899/12/29");
        QTest::newRow("1800-06-15 06:00") << -36357.25 << QStringLiteral("1800/6/15");
        QTest::newRow("0100-01-01") << -657434.0 << QStringLiteral("100/1/1");
        // Days count from 1899/12/30, so 23012 days later is 1963/1/1; month and day carry no zero
        // padding.
        QTest::newRow("1963-01-01") << 23012.0 << QStringLiteral("1963/1/1");
        QTest::newRow("1985-03-07 13:45") << 31113.5729166667 << QStringLiteral("1985/3/7");
        QTest::newRow("2038-01-19 03:14:08") << 50424.134814814814 << QStringLiteral("2038/1/19");
        QTest::newRow("9999-12-31 23:59:59") << 2958465.999988426 << QStringLiteral("9999/12/31");
        // The time is rounded to whole seconds before the day is taken: 86399.6 s rounds to 86400
        // and moves to the next day, while 86399.4 s stays on the same day.
        QTest::newRow("0.6 s before midnight: the next day") << 35000.0 + 86399.6 / 86400.0 << QStringLiteral("1995/10/29");
        QTest::newRow("0.6 s after 23:59:59") << 35000.0 + 86399.4 / 86400.0 << QStringLiteral("1995/10/28");
        // Values past the last day of year 9999, NaN and infinity all give no date.
        QTest::newRow("beyond year 9999") << 2958466.0 << QString();
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << QString();
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << QString();
    }
    void date()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        const std::optional<QString> date = jetDateText(value);
        QCOMPARE(date.value_or(QString()), text);
        // Both checks are needed: an empty string inside an optional would pass the first
        // comparison but fail this one.
        QCOMPARE(date.has_value(), !text.isEmpty());
    }

    void number_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("telephone") << 1001234567.0 << QStringLiteral("1001234567");
        QTest::newRow("twelve digits") << 201001234567.0 << QStringLiteral("201001234567");
        QTest::newRow("zero") << 0.0 << QStringLiteral("0");
        // Negative zero prints without a sign.
        QTest::newRow("negative zero") << -0.0 << QStringLiteral("0");
        QTest::newRow("minus one") << -1.0 << QStringLiteral("-1");
        QTest::newRow("fraction") << 1.5 << QStringLiteral("1.5");
        QTest::newRow("large, no exponent") << 1e20 << QStringLiteral("100000000000000000000");
        QTest::newRow("small, no exponent") << 0.00025 << QStringLiteral("0.00025");
    }
    void number()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(plainNumberText(value), text);
    }

    void singleKeepsItsOwnDigits()
    {
        // Passed a float, the text shows the float's own shortest digits: 1.1f gives "1.1", not
        // the longer digits the same value has as a double.
        QCOMPARE(plainNumberText(1.1f), QStringLiteral("1.1"));
        QCOMPARE(plainNumberText(123456.f), QStringLiteral("123456"));
    }

    void wholeNumber_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("whole");
        QTest::addColumn<qint64>("value");
        // Surrounding spaces are trimmed and an all-zero fraction still counts as whole; only
        // ASCII digits are accepted, so Arabic-Indic digits, a lone sign and empty text fail.
        QTest::newRow("digits") << QStringLiteral("12") << true << qint64(12);
        QTest::newRow("spaces around") << QStringLiteral(" 1 ") << true << qint64(1);
        QTest::newRow("zero fraction") << QStringLiteral("7.00") << true << qint64(7);
        QTest::newRow("negative") << QStringLiteral("-3") << true << qint64(-3);
        QTest::newRow("fraction") << QStringLiteral("1.5") << false << qint64(0);
        QTest::newRow("letters") << QStringLiteral("1a") << false << qint64(0);
        QTest::newRow("Arabic-Indic digits") << QStringLiteral("١٢") << false << qint64(0);
        QTest::newRow("empty") << QString() << false << qint64(0);
        QTest::newRow("sign alone") << QStringLiteral("-") << false << qint64(0);
    }
    void wholeNumber()
    {
        QFETCH(QString, text);
        QFETCH(bool, whole);
        QFETCH(qint64, value);
        // The global qualifier picks the free function rather than this slot of the same name.
        const std::optional<qint64> n = ::wholeNumber(text);
        QCOMPARE(n.has_value(), whole);
        // The value column is only compared for whole rows; the others carry 0 just to fill the
        // column.
        if (whole)
            QCOMPARE(*n, value);
    }
};

// Runs without a GUI application object, since none of these checks needs widgets.
QTEST_GUILESS_MAIN(TestAccessValues)
#include "tst_accessvalues.moc"
