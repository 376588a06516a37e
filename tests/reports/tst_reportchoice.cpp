/*
 * Checks two functions from the report chooser with data-driven Qt tests. chooseReports turns a
 * title text into the ordered list of definition files to print, and matchesPieces tells whether a
 * title holds a list of pieces one after another. Each *_data slot builds named rows of inputs and
 * expected results. The slot of the same name fetches one row and compares the result of a single
 * call, so every row runs and reports as its own case. The three long titles in the anonymous
 * namespace are kept character for character, kashidas and doubled spaces included, because rows 4
 * to 6 accept only an exact text.
 */
#include "reports/ui/reportchoice.h"

#include <QTest>

using namespace Qt::StringLiterals;

// Which list layouts a title calls for, and in what order.
class TestReportChoice : public QObject
{
    Q_OBJECT
private slots:
    void choice_data();
    void choice();
    void pieces_data();
    void pieces();
};

namespace {
const QString k = u"ـ"_s; // kashida
// Builds n copies of the kashida, so a title made only of stretch marks can be tested;
// kashidas(13) is a 13-character string with no letter in it.
QString kashidas(int n) { return k.repeated(n); }
// The exact-match titles for rows 4 to 6. choice_data checks their lengths (35, 39 and 66), so an
// edit that adds or drops one kashida or space fails there instead of quietly changing what the
// near-miss rows test.
const QString techDev = u"( التطــــــوير التكنولوجـــــــي )"_s;
const QString labKeeper = u"( أمين معمـــــــــــــــــــــــــل  )"_s;
const QString admins = u"( الإداريـــــــــــــــــــــــــــــــــــــــــــــــــــــون )"_s;
}

void TestReportChoice::choice_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("reports");

    // An empty list stands for "no report". QCOMPARE compares list contents, so any empty result
    // matches it.
    const QStringList none;
    const QString s00 = u"Seryy00.rpt"_s, s1 = u"Seryy1.rpt"_s, s2 = u"Seryy2.rpt"_s,
                  s3 = u"Seryy3.rpt"_s;

    // the texts that really sit in the data, exactly as spelt
    QVERIFY(techDev.size() == 35 && labKeeper.size() == 39 && admins.size() == 66);

    // The chooser's own prompt text, an empty text and a text of stretch marks alone must all
    // select nothing.
    QTest::newRow("prompt") << reportPromptText() << none;
    QTest::newRow("empty text") << QString() << none;
    QTest::newRow("empty title of 13 kashidas") << kashidas(13) << none;

    // row 1
    QTest::newRow("computer inspectors") << u"( موجهو الحاسب الآلي )"_s << QStringList{s00};
    QTest::newRow("commercial inspectors") << u"( موجهو المواد التجارية )"_s << QStringList{s00};
    // Row 1 pieces are matched in sequence. A title that has the tj piece only before mwj yields
    // nothing, while one with a second tj after mwj still matches.
    QTest::newRow("tj only before mwj") << u"التجارية موجهو"_s << none;
    QTest::newRow("tj before and after mwj") << u"تجارة موجه تجاري"_s << QStringList{s00};
    // Pieces may touch with nothing between them, because the next piece is looked for right where
    // the previous one ends.
    QTest::newRow("pieces touching") << u"موجحا"_s << QStringList{s00};
    // A kashida inside a piece breaks the match. The pieces are compared as plain substrings, and
    // no stretch mark is taken out first.
    QTest::newRow("kashida inside piece") << u"مـوجهو الحاسب"_s << none;
    QTest::newRow("kashida inside second piece") << u"موجهو حـاسب"_s << none;
    QTest::newRow("ha without mwj") << u"الحاسب الآلي"_s << none;

    // row 2
    QTest::newRow("language inspectors") << u"( موجهو اللغات )"_s << QStringList{s1};
    QTest::newRow("education inspectors") << u"( موجهو التربية الرياضية )"_s << QStringList{s1};
    // Row 2 follows the same order rule as row 1: its second piece counts only after the first.
    QTest::newRow("tarb before mwj") << u"التربية موجه"_s << none;

    // row 3, each word, also inside a longer word
    QTest::newRow("head") << u"( رئيس قسم )"_s << QStringList{s2};
    QTest::newRow("director") << u"( مديرو العموم ومديرو الإدارات )"_s << QStringList{s2};
    QTest::newRow("director inside a word") << u"المديرية"_s << QStringList{s2};
    QTest::newRow("coordination") << u"( مسئولو التنسيق )"_s << QStringList{s2};
    QTest::newRow("deputy") << u"( وكيل المديرية )"_s << QStringList{s2};
    // A kashida inside the word defeats row 3, as it defeats rows 1 and 2.
    QTest::newRow("head with kashida") << u"رئيـس"_s << none;

    // combinations, always in row order
    QTest::newRow("rows 1 and 3") << u"مدير موجهو الحاسب"_s << QStringList{s00, s2};
    QTest::newRow("rows 1 and 2") << u"موجهو الحاسب واللغات"_s << QStringList{s00, s1};
    QTest::newRow("rows 1, 2 and 3") << u"رئيس موجهي الحاسب والتربية"_s << QStringList{s00, s1, s2};
    QTest::newRow("rows 2 and 3") << u"وكيل موجهي اللغات"_s << QStringList{s1, s2};

    // rows 4 to 6: exact texts only
    QTest::newRow("technology development") << techDev << QStringList{s3};
    QTest::newRow("laboratory keeper") << labKeeper << QStringList{s3};
    QTest::newRow("administrators") << admins << QStringList{s3};
    // QString::insert changes its string in place, so the copy t takes the insert and techDev
    // stays intact. The rows after it get the same effect with a temporary QString(...) copy.
    QString t = techDev;
    QTest::newRow("tech dev one kashida more") << t.insert(9, k) << none;
    QTest::newRow("tech dev one kashida less") << QString(techDev).remove(9, 1) << none;
    // In the 35-character title, index 34 is the closing parenthesis and index 33 the space before
    // it, so removing index 33 drops only that space.
    QTest::newRow("tech dev without end space") << QString(techDev).remove(33, 1) << none;
    QTest::newRow("lab keeper one kashida more") << QString(labKeeper).insert(12, k) << none;
    QTest::newRow("lab keeper one kashida less") << QString(labKeeper).remove(12, 1) << none;
    // The lab keeper title ends with two spaces at indexes 36 and 37 before its parenthesis at 38.
    // Removing index 36 leaves one space, and inserting there makes three.
    QTest::newRow("lab keeper one space before parenthesis")
        << QString(labKeeper).remove(36, 1) << none;
    QTest::newRow("lab keeper three spaces") << QString(labKeeper).insert(36, u' ') << none;
    QTest::newRow("lab keeper leading space") << u' ' + labKeeper << none;
    QTest::newRow("administrators one kashida more") << QString(admins).insert(20, k) << none;
    QTest::newRow("administrators one kashida less") << QString(admins).remove(20, 1) << none;
    QTest::newRow("administrators trailing space") << admins + u' ' << none;
}

void TestReportChoice::choice()
{
    QFETCH(QString, title);
    QFETCH(QStringList, reports);
    // The lists are compared element by element, so the files chosen and their order must both
    // match.
    QCOMPARE(chooseReports(title), reports);
}

void TestReportChoice::pieces_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("pieces");
    QTest::addColumn<bool>("match");

    // Each piece must appear after the end of the piece before it; a second piece found only
    // earlier in the title does not count.
    QTest::newRow("second after first") << u"ab-cd"_s << QStringList{u"ab"_s, u"cd"_s} << true;
    QTest::newRow("second only before") << u"cd-ab"_s << QStringList{u"ab"_s, u"cd"_s} << false;
    // the second piece is looked for after the FIRST occurrence of the first
    QTest::newRow("second between two firsts") << u"ab-cd-ab"_s << QStringList{u"ab"_s, u"cd"_s} << true;
    // After "ab" is found at index 0 it ends at index 2, where only "c" remains, so "bc" is not
    // found even though the title contains it.
    QTest::newRow("overlapping pieces") << u"abc"_s << QStringList{u"ab"_s, u"bc"_s} << false;
    QTest::newRow("one piece") << u"xaby"_s << QStringList{u"ab"_s} << true;
    // Matching is case-sensitive: "AB" does not hold "ab".
    QTest::newRow("case counts") << u"AB"_s << QStringList{u"ab"_s} << false;
}

void TestReportChoice::pieces()
{
    QFETCH(QString, title);
    QFETCH(QStringList, pieces);
    QFETCH(bool, match);
    QCOMPARE(matchesPieces(title, pieces), match);
}

// Runs without an application object, since these cases only call string functions.
QTEST_APPLESS_MAIN(TestReportChoice)
#include "tst_reportchoice.moc"
