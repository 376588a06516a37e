/*
 * Tests that readDateText turns dates typed in many styles into the window's year/month/day style,
 * or leaves them as typed. Each data row gives a typed string, the Result expected and the text
 * expected. A Read row's text is rewritten as year/month/day without leading zeros. Every other
 * row expects the typed text back unchanged, even a null string or blanks. A year-last date is
 * read only when a part above 12 settles which part is the day, or when both readings give the
 * same date.
 */
#include "import/datetext.h"

#include <QtTest>

using namespace Qt::StringLiterals;

// Registers the Result enum with the meta-type system so QTest::addColumn and QFETCH can carry it
// as a column.
Q_DECLARE_METATYPE(DateReading::Result)

// Dates as offices typed them into the old file, read for the employee
// window's style "1995/5/16".
class TestDateText : public QObject
{
    Q_OBJECT
private slots:
    void styles_data()
    {
        using R = DateReading::Result;
        QTest::addColumn<QString>("typed");
        QTest::addColumn<R>("result");
        QTest::addColumn<QString>("text"); // the window's style, or the text kept as typed

        // Year first: year/month/day whatever the separator and zeros.
        QTest::newRow("window's own style") << u"1995/5/16"_s << R::Read << u"1995/5/16"_s;
        QTest::newRow("leading zeros") << u"2008/11/05"_s << R::Read << u"2008/11/5"_s;
        QTest::newRow("dashes, year first") << u"2011-02-01"_s << R::Read << u"2011/2/1"_s;
        // With the year first the order is always year/month/day, so 1 and 2, both of which could
        // be a month, still give January 2nd and are never called ambiguous.
        QTest::newRow("year first is never day/month swapped") << u"2011/1/2"_s << R::Read << u"2011/1/2"_s;
        // Year last: a part above 12 tells which is the day.
        QTest::newRow("day first, dashes") << u"19-08-2019"_s << R::Read << u"2019/8/19"_s;
        // 16 cannot be a month, so it must be the day, which makes 5 the month and gives
        // 1995/5/16.
        QTest::newRow("month first (16 > 12)") << u"5/16/1995"_s << R::Read << u"1995/5/16"_s;
        QTest::newRow("day first (13 > 12)") << u"13/5/1975"_s << R::Read << u"1975/5/13"_s;
        QTest::newRow("dots") << u"16.5.1995"_s << R::Read << u"1995/5/16"_s;
        QTest::newRow("backslashes") << u"16\\5\\1995"_s << R::Read << u"1995/5/16"_s;
        // Both readings give 3 March, so nothing is left to guess and the row is Read, not
        // Ambiguous.
        QTest::newRow("day equals month") << u"03-03-2011"_s << R::Read << u"2011/3/3"_s;
        QTest::newRow("spaces around") << u"  1995 / 5 / 16 "_s << R::Read << u"1995/5/16"_s;
        // Arabic-Indic digits, as the official list showed them, and the
        // Persian forms; a direction mark from a copied text is no obstacle.
        QTest::newRow("Arabic-Indic, day first") << u"١٩-٠٨-٢٠١٩"_s << R::Read << u"2019/8/19"_s;
        QTest::newRow("Arabic-Indic, year first") << u"٢٠٠٨/١١/٠٥"_s << R::Read << u"2008/11/5"_s;
        QTest::newRow("Arabic-Indic, dashes") << u"٢٠١١-٠٢-٠١"_s << R::Read << u"2011/2/1"_s;
        QTest::newRow("Arabic-Indic, no zeros") << u"٢٠١٥/٦/١٧"_s << R::Read << u"2015/6/17"_s;
        QTest::newRow("Persian digits") << u"۲۰۱۵/۶/۱۷"_s << R::Read << u"2015/6/17"_s;
        QTest::newRow("direction mark") << u"\u200F17/6/2015"_s << R::Read << u"2015/6/17"_s;

        // Both ways a date, and not the same one: never guessed.
        QTest::newRow("4/12/1986") << u"4/12/1986"_s << R::Ambiguous << u"4/12/1986"_s;
        QTest::newRow("12-02-1986") << u"12-02-1986"_s << R::Ambiguous << u"12-02-1986"_s;
        QTest::newRow("Arabic-Indic, ambiguous") << u"٠٥-٠٦-٢٠٠٧"_s << R::Ambiguous << u"٠٥-٠٦-٢٠٠٧"_s;

        // Not a whole date: kept as typed.
        QTest::newRow("empty") << QString() << R::Empty << QString();
        QTest::newRow("spaces") << u"   "_s << R::Empty << u"   "_s;
        QTest::newRow("a year alone") << u"1985"_s << R::Unreadable << u"1985"_s;
        QTest::newRow("words") << u"غير معروف"_s << R::Unreadable << u"غير معروف"_s;
        // The separators and digit counts fit, but zero parts make no calendar date.
        QTest::newRow("zeros") << u"0000/00/00"_s << R::Unreadable << u"0000/00/00"_s;
        QTest::newRow("month 13, year first") << u"2001/13/45"_s << R::Unreadable << u"2001/13/45"_s;
        // Each part is in range on its own, but the combined date does not exist, so the row is
        // Unreadable rather than wrapping into March.
        QTest::newRow("no 31st of February") << u"31/2/2001"_s << R::Unreadable << u"31/2/2001"_s;
        QTest::newRow("no 29th of February 2001") << u"2001/2/29"_s << R::Unreadable << u"2001/2/29"_s;
        QTest::newRow("both parts above 12") << u"13/14/2001"_s << R::Unreadable << u"13/14/2001"_s;
        // A year must have four digits, so 95 is not widened to a full year.
        QTest::newRow("two-digit year") << u"16/5/95"_s << R::Unreadable << u"16/5/95"_s;
        QTest::newRow("year in the middle") << u"16/1995/5"_s << R::Unreadable << u"16/1995/5"_s;
        // The year has four digits but falls outside the accepted range.
        QTest::newRow("year out of range") << u"0995/5/16"_s << R::Unreadable << u"0995/5/16"_s;
        // One date must use one separator throughout.
        QTest::newRow("mixed separators") << u"1995/5-16"_s << R::Unreadable << u"1995/5-16"_s;
        QTest::newRow("with a time") << u"1995/5/16 12:00:00 ص"_s << R::Unreadable << u"1995/5/16 12:00:00 ص"_s;
        QTest::newRow("two dates") << u"1995/5/16 1995/5/16"_s << R::Unreadable << u"1995/5/16 1995/5/16"_s;
        QTest::newRow("four parts") << u"1995/5/16/1"_s << R::Unreadable << u"1995/5/16/1"_s;
        QTest::newRow("a part missing") << u"1995//16"_s << R::Unreadable << u"1995//16"_s;
        // A day written with three digits is refused, even though its value, 16, is a valid day.
        QTest::newRow("three-digit day") << u"1995/5/016"_s << R::Unreadable << u"1995/5/016"_s;
    }

    void styles()
    {
        QFETCH(QString, typed);
        QFETCH(DateReading::Result, result);
        QFETCH(QString, text);
        // Checks both the result and the text, so a row whose result is right but whose text is
        // reformatted or left alone wrongly still fails.
        const DateReading read = readDateText(typed);
        QCOMPARE(read.result, result);
        QCOMPARE(read.text, text);
    }
};

// readDateText needs no application object, so the test runs without one.
QTEST_APPLESS_MAIN(TestDateText)
#include "tst_datetext.moc"
