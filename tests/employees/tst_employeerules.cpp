// Plain rules of the employee window, each checked against a table of cases.
// Long by choice: one table per rule, kept in one program beside each other.
#include "employees/namefit.h"
#include "employees/namegauge.h"
#include "employees/qualification.h"
#include "employees/recordcheck.h"
#include "employees/rules.h"
#include "form3texts.h"
#include "employees/titlerule.h"

#include <QtTest>

using namespace Qt::Literals::StringLiterals;

namespace {
// The Arabic tatweel, U+0640; the title and name rows below insert it or remove it to build texts
// that differ from a valid one by a single kashida.
const QString kashida = QStringLiteral("\u0640");
// Fourteen digits, the length the record check accepts for an ID; the 13- and 15-character rows
// are made from it with left(13) and by appending one digit.
const QString validId = QStringLiteral("29001011234567");
}

// Each slot with a _data twin is table-driven: Qt Test runs the slot once per row, and QFETCH
// reads that row's columns by name, so a column's name and type must match between the two.
class TestEmployeeRules : public QObject
{
    Q_OBJECT
private slots:
    void numeric_data();
    void numeric();
    void trimming_data();
    void trimming();
    void title_data();
    void title();
    void listSources();
    void qualification_data();
    void qualification();
    void recordCheck_data();
    void recordCheck();
    void everyBrokenRule_data();
    void everyBrokenRule();
    void gaugeVerdict_data();
    void gaugeVerdict();
    void widthCountsEveryCharacter();
    void nameFit_data();
    void nameFit();
    void kashidaJointsAsWritingAllows();
};

// By this table, isNumeric accepts what a number parser accepts once outer spaces are dropped: an
// optional sign, at most one point (leading or trailing too), and an exponent only with digits
// before and after it.
void TestEmployeeRules::numeric_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("numeric");
    QTest::newRow("digits") << u"1985"_s << true;
    QTest::newRow("fourteen digits") << validId << true;
    QTest::newRow("leading zeros") << u"0012"_s << true;
    QTest::newRow("plus sign") << u"+1234567890123"_s << true;
    QTest::newRow("minus sign") << u"-1985"_s << true;
    QTest::newRow("decimal point") << u"19.85"_s << true;
    QTest::newRow("leading point") << u".1985"_s << true;
    QTest::newRow("trailing point") << u"1985."_s << true;
    QTest::newRow("exponent") << u"1E5"_s << true;
    QTest::newRow("signed exponent") << u"2.5e-3"_s << true;
    QTest::newRow("leading and trailing spaces") << u"  1985 "_s << true;
    // Empty and blank texts are not numbers, so an empty ID or year field fails any rule built on
    // isNumeric.
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("blank") << u"   "_s << false;
    QTest::newRow("inner space") << u"19 85"_s << false;
    QTest::newRow("two numbers") << u"1985 1986"_s << false;
    QTest::newRow("two points") << u"1.9.85"_s << false;
    QTest::newRow("two signs") << u"+-5"_s << false;
    QTest::newRow("sign alone") << u"-"_s << false;
    QTest::newRow("point alone") << u"."_s << false;
    QTest::newRow("exponent without digits") << u"1E"_s << false;
    QTest::newRow("exponent alone") << u"E5"_s << false;
    QTest::newRow("letter") << u"12a4"_s << false;
    // The qualification example is not numeric as a whole, which is why the qualification rule
    // takes its year and probe from the end of the text.
    QTest::newRow("arabic letters") << u"\u0628.\u062a\u062c\u0627\u0631\u0629 1985"_s << false;
    QTest::newRow("letter then year") << u"\u06291985"_s << false;
    // Only the plain space counts as padding here; a tab makes the text non-numeric, matching
    // trimSpaces below.
    QTest::newRow("tab is not a space") << u"\t1985"_s << false;
}

void TestEmployeeRules::numeric()
{
    QFETCH(QString, text);
    QFETCH(bool, numeric);
    QCOMPARE(isNumeric(text), numeric);
}

// trimSpaces removes only U+0020 from both ends, unlike QString::trimmed, which would also strip
// the tab and the no-break space that these rows keep.
void TestEmployeeRules::trimming_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("trimmed");
    QTest::newRow("both ends") << u"  \u0623\u062d\u0645\u062f  "_s << u"\u0623\u062d\u0645\u062f"_s;
    QTest::newRow("inner spaces stay") << u" a  b "_s << u"a  b"_s;
    QTest::newRow("tab stays") << u"\ta "_s << u"\ta"_s;
    QTest::newRow("no-break space stays") << u"\u00a0a"_s << u"\u00a0a"_s;
    QTest::newRow("only spaces") << u"    "_s << QString();
    // A kashida is not a space, so it survives at the end; only the space after it is removed.
    QTest::newRow("kashida before trailing space") << (u"\u0623\u062d\u0645\u062f"_s + kashida + u" "_s)
                                                   << (u"\u0623\u062d\u0645\u062f"_s + kashida);
}

void TestEmployeeRules::trimming()
{
    QFETCH(QString, text);
    QFETCH(QString, trimmed);
    QCOMPARE(trimSpaces(text), trimmed);
}

// Two verdicts per title: whether titleRule chooses the administrators' lists, and whether frame1
// stays shown. Only the exact administrators text gives the administrators' lists, and with them
// frame1 is hidden.
void TestEmployeeRules::title_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("administrators");
    QTest::addColumn<bool>("frame1Shown");

    const QString admin = form3kit::expected(u"administrators title"_s);
    QTest::newRow("administrators exact") << admin << true << false;
    QString oneKashidaLess = admin;
    // indexOf finds the first kashida, so exactly one is removed from the long run.
    oneKashidaLess.remove(oneKashidaLess.indexOf(kashida), 1);
    QTest::newRow("administrators one kashida less") << oneKashidaLess << false << true;
    QString oneKashidaMore = admin;
    // Inserting at the first kashida's index doubles it, adding exactly one character.
    oneKashidaMore.insert(oneKashidaMore.indexOf(kashida), kashida);
    QTest::newRow("administrators one kashida more") << oneKashidaMore << false << true;
    QTest::newRow("administrators trailing space") << (admin + u" "_s) << false << true;
    QString noInnerSpace = admin;
    // Index 1 is the space after the opening parenthesis, so this copy differs only by that space.
    noInnerSpace.remove(1, 1);
    QTest::newRow("administrators without its inner space") << noInnerSpace << false << true;
    // These marked titles hide frame1 but keep the normal lists. The next row is the same title
    // without its kashidas and shows frame1, so the match depends on the exact kashidas.
    QTest::newRow("development mark")
        << u"( \u0627\u0644\u062a\u0637\u0640\u0640\u0640\u0640\u0640\u0640\u0648\u064a\u0631 \u0627\u0644\u062a\u0643\u0646\u0648\u0644\u0648\u062c\u0640\u0640\u0640\u0640\u0640\u0640\u0640\u0640\u0640\u064a )"_s
        << false << false;
    QTest::newRow("ta-ta without kashida") << u"( \u0627\u0644\u062a\u0637\u0648\u064a\u0631 )"_s << false << true;
    QTest::newRow("coordination mark") << u"( \u0645\u0633\u0626\u0648\u0644\u0648 \u0627\u0644\u062a\u0646\u0633\u064a\u0642 )"_s << false << false;
    QTest::newRow("deputy mark") << u"( \u0648\u0643\u064a\u0644 \u0627\u0644\u0645\u062f\u064a\u0631\u064a\u0629 )"_s << false << false;
    QTest::newRow("head mark") << u"( \u0631\u0626\u064a\u0633 \u0642\u0633\u0645 )"_s << false << false;
    QTest::newRow("director mark") << u"( \u0645\u062f\u064a\u0631 )"_s << false << false;
    // Frame1 is hidden even when the mark appears inside a longer word, so the rule matches text
    // contained in the title, not a whole title.
    QTest::newRow("director inside a longer word") << u"\u0627\u0644\u0645\u062f\u064a\u0631\u064a\u0629"_s << false << false;
    QTest::newRow("inspectors") << u"( \u0645\u0648\u062c\u0647\u0648 \u0627\u0644\u0644\u063a\u0627\u062a )"_s << false << true;
    // Both the row of kashidas that stands for no title and a null text fall back to the normal
    // lists with frame1 shown.
    QTest::newRow("empty title") << form3kit::expected(u"empty title"_s) << false << true;
    QTest::newRow("no text at all") << QString() << false << true;
}

void TestEmployeeRules::title()
{
    QFETCH(QString, title);
    QFETCH(bool, administrators);
    QFETCH(bool, frame1Shown);
    const TitleRule rule = titleRule(title);
    QCOMPARE(rule.lists == TitleRule::Lists::Administrators, administrators);
    QCOMPARE(rule.frame1Shown, frame1Shown);
}

// The administrators narrow jobs to NjopS 65 to 71 and cadre to KAS equal to 0. Normal titles
// allow jobs 1 to 71 and cadre 1 to 46. The widened sources open jobs to 0 through 100 but keep
// the normal cadre range.
void TestEmployeeRules::listSources()
{
    QCOMPARE(narrowedSources(TitleRule::Lists::Administrators).jobs,
             RecordSource::of(u"JopS"_s).orderedBy({u"NjopS"_s}).whereBetween(u"NjopS"_s, 65, 71));
    QCOMPARE(narrowedSources(TitleRule::Lists::Administrators).cadre,
             RecordSource::of(u"JKader"_s).orderedBy({u"KAS"_s}).where(u"KAS"_s, {0}));
    QCOMPARE(narrowedSources(TitleRule::Lists::Normal).jobs,
             RecordSource::of(u"JopS"_s).orderedBy({u"NjopS"_s}).whereBetween(u"NjopS"_s, 1, 71));
    QCOMPARE(narrowedSources(TitleRule::Lists::Normal).cadre,
             RecordSource::of(u"JKader"_s).orderedBy({u"KAS"_s}).whereBetween(u"KAS"_s, 1, 46));
    QCOMPARE(widenedSources().jobs, RecordSource::of(u"JopS"_s).orderedBy({u"NjopS"_s}).whereBetween(u"NjopS"_s, 0, 100));
    QCOMPARE(widenedSources().cadre, RecordSource::of(u"JKader"_s).orderedBy({u"KAS"_s}).whereBetween(u"KAS"_s, 1, 46));
}

// From these rows, year is the last four characters of the trimmed text and probe the last five
// with spaces removed. For "abc 12", the year is "c 12" and the probe is "bc 12". Texts shorter
// than that are returned whole.
void TestEmployeeRules::qualification_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("trimmed");
    QTest::addColumn<QString>("year");
    QTest::addColumn<QString>("probe");
    const QString commerce = u"\u0628.\u062a\u062c\u0627\u0631\u0629"_s;
    // The last five characters here are " 1985"; dropping the space makes the probe equal to the
    // year.
    QTest::newRow("example") << (commerce + u" 1985"_s) << (commerce + u" 1985"_s) << u"1985"_s << u"1985"_s;
    QTest::newRow("spaces around") << (u"  "_s + commerce + u" 1985  "_s) << (commerce + u" 1985"_s)
                                   << u"1985"_s << u"1985"_s;
    QTest::newRow("no space before year") << (commerce + u"1985"_s) << (commerce + u"1985"_s) << u"1985"_s
                                          << (u"\u0629"_s + u"1985"_s);
    QTest::newRow("five digits") << (commerce + u" 19851"_s) << (commerce + u" 19851"_s) << u"9851"_s << u"19851"_s;
    QTest::newRow("short text") << u"ab"_s << u"ab"_s << u"ab"_s << u"ab"_s;
    QTest::newRow("empty") << QString() << QString() << QString() << QString();
    QTest::newRow("year split by space") << u"x 85 1"_s << u"x 85 1"_s << u"85 1"_s << u"85 1"_s;
    QTest::newRow("space before a two-digit year") << u"abc 12"_s << u"abc 12"_s << u"c 12"_s << u"bc 12"_s;
}

void TestEmployeeRules::qualification()
{
    QFETCH(QString, text);
    QFETCH(QString, trimmed);
    QFETCH(QString, year);
    QFETCH(QString, probe);
    const Qualification q = qualificationRule(text);
    QCOMPARE(q.text, trimmed);
    QCOMPARE(q.year, year);
    QCOMPARE(q.probe, probe);
}

// The columns follow the member order of RecordCheckInput, because recordCheck builds it by brace
// initialisation. An empty message means the record passes.
void TestEmployeeRules::recordCheck_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("red");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("probe");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("year");
    QTest::addColumn<QString>("message"); // empty: passes

    const QString name = u"\u0623\u062d\u0645\u062f \u0645\u062d\u0645\u062f"_s;
    const QString title = u"( \u0645\u0648\u062c\u0647\u0648 \u0627\u0644\u0644\u063a\u0627\u062a )"_s;
    const QString commerceYear = u"\u0629"_s + u"1985"_s; // probe of the example without its space

    QTest::newRow("complete record") << name << false << title << u"1985"_s << validId << u"1985"_s << QString();
    // An empty name short-circuits the check: a red gauge, no title, a bad probe and a bad ID all
    // pass.
    QTest::newRow("empty measured name passes everything")
        << QString() << true << form3kit::expected(u"empty title"_s) << u"19851"_s << u"12"_s << QString() << QString();
    QTest::newRow("empty title") << name << false << form3kit::expected(u"empty title"_s) << u"1985"_s << validId << u"1985"_s << form3kit::expected(u"no title"_s);
    // The title check comes before the ID check, so only the title message shows.
    QTest::newRow("empty title before wrong id") << name << true << form3kit::expected(u"empty title"_s) << u"1985"_s << u"1"_s << u"1985"_s
                                                 << form3kit::expected(u"no title"_s);
    // A null title is not the kashida row that means "no title", so it passes.
    QTest::newRow("title box without text is not the empty title")
        << name << false << QString() << u"1985"_s << validId << u"1985"_s << QString();
    QTest::newRow("red gauge") << name << true << title << u"1985"_s << validId << u"1985"_s << form3kit::expected(u"name width"_s);
    // In these rows a year passes only as four numeric characters. A probe that is itself numeric
    // fails unless it equals the year, so a fifth digit, sign or point before the year breaks the
    // rule.
    QTest::newRow("five-digit year") << name << false << title << u"19851"_s << validId << u"9851"_s << form3kit::expected(u"year"_s);
    QTest::newRow("minus before year") << name << false << title << u"-1985"_s << validId << u"1985"_s << form3kit::expected(u"year"_s);
    QTest::newRow("point before year") << name << false << title << u".1985"_s << validId << u"1985"_s << form3kit::expected(u"year"_s);
    QTest::newRow("year probe failure before wrong id")
        << name << false << title << u"19851"_s << u"1"_s << u"9851"_s << form3kit::expected(u"year"_s);
    QTest::newRow("13-character id") << name << false << title << u"1985"_s << validId.left(13) << u"1985"_s
                                     << form3kit::expected(u"national id"_s);
    QTest::newRow("15-character id") << name << false << title << u"1985"_s << (validId + u"1"_s) << u"1985"_s
                                     << form3kit::expected(u"national id"_s);
    QTest::newRow("non-numeric id") << name << false << title << u"1985"_s << u"2900101123456a"_s << u"1985"_s
                                    << form3kit::expected(u"national id"_s);
    QTest::newRow("id with inner space") << name << false << title << u"1985"_s << u"2900101 234567"_s << u"1985"_s
                                         << form3kit::expected(u"national id"_s);
    // Fourteen characters that isNumeric accepts, the plus sign included, satisfy the ID rule; it
    // does not demand digits only.
    QTest::newRow("plus and 13 digits is an id") << name << false << title << u"1985"_s << u"+2900101123456"_s
                                                 << u"1985"_s << QString();
    QTest::newRow("year of four zeros") << name << false << title << u"0000"_s << validId << u"0000"_s << QString();
    QTest::newRow("no year") << name << false << title << u"\u062a\u062c\u0627\u0631\u0629"_s << validId
                             << u"\u062c\u0627\u0631\u0629"_s << form3kit::expected(u"year"_s);
    QTest::newRow("empty qualification") << name << false << title << QString() << validId << QString() << form3kit::expected(u"year"_s);
    // The probe starts with a letter and is not numeric, so it is not held against the year.
    QTest::newRow("example without its space") << name << false << title << commerceYear << validId << u"1985"_s
                                                << QString();
    QTest::newRow("three-digit year") << name << false << title << u"985"_s << validId << u"985"_s << form3kit::expected(u"year"_s);
    // The probe is taken as given rather than from the year, so a non-numeric leftover passes when
    // the year itself is good.
    QTest::newRow("probe left from an earlier text") << name << false << title << u"Text16"_s << validId
                                                     << u"1985"_s << QString();
}

void TestEmployeeRules::recordCheck()
{
    QFETCH(QString, name);
    QFETCH(bool, red);
    QFETCH(QString, title);
    QFETCH(QString, probe);
    QFETCH(QString, id);
    QFETCH(QString, year);
    QFETCH(QString, message);
    // The braces must list the fields in RecordCheckInput's declaration order; swapping id and
    // year would still compile, since both are strings.
    const RecordCheckResult result = checkRecord({name, red, title, probe, id, year});
    QCOMPARE(result.pass, message.isEmpty());
    QCOMPARE(result.message, message);
}

// Each row lists every broken rule as message keys in the order the user meets them. The row names
// "every rule, the year once" and "id before year" show that order: a bad probe reports the year
// message before the ID, while a bad year alone reports it after the ID.
void TestEmployeeRules::everyBrokenRule_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("red");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("probe");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("year");
    QTest::addColumn<QStringList>("broken"); // keys of the messages, in the order the user meets them

    const QString name = u"\u0623\u062d\u0645\u062f \u0645\u062d\u0645\u062f"_s;
    const QString title = u"( \u0645\u0648\u062c\u0647\u0648 \u0627\u0644\u0644\u063a\u0627\u062a )"_s;
    const QString empty = form3kit::expected(u"empty title"_s);
    QTest::newRow("nothing broken") << name << false << title << QString() << validId << u"1985"_s << QStringList();
    // The probe "19851" and the empty year both break the year rule, yet its message appears only
    // once.
    QTest::newRow("every rule, the year once")
        << name << true << empty << u"19851"_s << u"1"_s << QString()
        << QStringList{u"no title"_s, u"name width"_s, u"year"_s, u"national id"_s};
    QTest::newRow("id before year") << name << false << title << QString() << u"1"_s << QString()
                                    << QStringList{u"national id"_s, u"year"_s};
    QTest::newRow("width and year") << name << true << title << QString() << validId << u"98"_s
                                    << QStringList{u"name width"_s, u"year"_s};
    // An empty name produces no failures at all, as in the single-message check.
    QTest::newRow("empty name hides all") << QString() << true << empty << u"19851"_s << u"1"_s << QString()
                                          << QStringList();
}

void TestEmployeeRules::everyBrokenRule()
{
    // The list the import report gives; its first is what the check shows.
    QFETCH(QString, name);
    QFETCH(bool, red);
    QFETCH(QString, title);
    QFETCH(QString, probe);
    QFETCH(QString, id);
    QFETCH(QString, year);
    QFETCH(QStringList, broken);
    // One input feeds both calls, so the failure list and the single message are compared on the
    // same record.
    const RecordCheckInput in{name, red, title, probe, id, year};
    QStringList messages;
    for (const QString &key : broken)
        messages << form3kit::expected(key);
    QCOMPARE(recordCheckFailures(in), messages);
    // QStringList::value(0) gives an empty string for an empty list, matching a passing check's
    // empty message.
    QCOMPARE(checkRecord(in).message, messages.value(0));
}

void TestEmployeeRules::gaugeVerdict_data()
{
    QTest::addColumn<double>("width");
    QTest::addColumn<bool>("green");
    QTest::newRow("empty") << 0.0 << false;
    QTest::newRow("well below") << 2000.0 << false;
    QTest::newRow("exactly low threshold") << 3550.0 << false;
    QTest::newRow("just above low threshold") << 3550.01 << true;
    QTest::newRow("one twip above") << 3551.0 << true;
    QTest::newRow("middle") << 3640.0 << true;
    QTest::newRow("one twip below box width") << 3734.0 << true;
    QTest::newRow("exactly box width") << 3735.0 << false;
    QTest::newRow("wider than the box") << 4000.0 << false;
}

void TestEmployeeRules::gaugeVerdict()
{
    QFETCH(double, width);
    QFETCH(bool, green);
    QCOMPARE(nameWidthSuitable(width), green);
}

// The width is measured on the untrimmed text: a trailing space and an inserted kashida each add
// to it, and an empty name measures zero.
void TestEmployeeRules::widthCountsEveryCharacter()
{
    const QString name = u"\u0623\u062d\u0645\u062f"_s;
    const double plain = nameWidthTwips(name);
    QVERIFY(plain > 0);
    QCOMPARE(nameWidthTwips(QString()), 0.0);
    QVERIFY(nameWidthTwips(name + u" "_s) > plain);
    QVERIFY(nameWidthTwips(u"\u0623\u062d"_s + kashida + u"\u0645\u062f"_s) > plain);
}

namespace {

// A face of round numbers: each letter 200 twips, a space 100, a mark on a
// letter nothing, a kashida as given.
WidthTwips plainWidth(double kashidaWidth)
{
    // The lambda captures the kashida width by value, so the returned WidthTwips stays valid after
    // plainWidth returns. For example, "محمد علي" is 7 letters at 200 plus one space at 100,
    // giving 1500.
    return [kashidaWidth](const QString &text) {
        double w = 0;
        for (QChar c : text)
            w += c == u'\u0640' ? kashidaWidth
                 : c == u' '    ? 100
                 : c.joiningType() == QChar::Joining_Transparent ? 0 : 200;
        return w;
    };
}

// The parameter is a copy, so remove() changes only that copy and returns it.
QString withoutKashidas(QString text)
{
    return text.remove(u'\u0640');
}

// Where Arabic writing takes a kashida, written out letter by letter: after
// a letter that joins the next one (not one of ا د ذ ر ز و ة ء آ أ إ ؤ),
// before a letter, inside a word, never between lam and alef, never between
// a letter and the mark it carries. Empty when every kashida is so placed.
QString misplacedKashida(const QString &text)
{
    // Letters after which no kashida may follow, and the alef forms that may not be split from a
    // preceding lam.
    static const QString nonJoining = u"\u0627\u062f\u0630\u0631\u0632\u0648\u0629\u0621\u0622\u0623\u0625\u0624"_s;
    static const QString alefs = u"\u0627\u0622\u0623\u0625"_s;
    auto isMark = [](QChar c) { return c.joiningType() == QChar::Joining_Transparent; };
    for (int i = 0; i < text.size(); ++i) {
        if (text.at(i) != u'\u0640')
            continue;
        // Walking back over kashidas and marks finds the base letter of the run. A mark directly
        // after a kashida is caught by the check on the letter after the run.
        int b = i - 1;
        while (b >= 0 && (text.at(b) == u'\u0640' || isMark(text.at(b))))
            --b;
        // The forward walk skips only kashidas, so a run of them is judged once, by the letters on
        // either side.
        int a = i + 1;
        while (a < text.size() && text.at(a) == u'\u0640')
            ++a;
        // A run that touches either end of the text has no letter on that side.
        if (b < 0 || a >= text.size())
            return u"at an end of the name: "_s + text;
        const QChar before = text.at(b), after = text.at(a);
        if (before == u' ' || after == u' ')
            return u"beside a space: "_s + text;
        if (nonJoining.contains(before))
            return u"after a letter that does not join: "_s + text;
        if (isMark(after))
            return u"between a letter and its mark: "_s + text;
        if (before == u'\u0644' && alefs.contains(after))
            return u"inside lam-alef: "_s + text;
    }
    // An empty result means every kashida sits at an allowed joint; nameFit prints a non-empty
    // result as the failure text.
    return QString();
}

} // namespace

// Outcomes are stored as int, and the enum is converted on both sides for the comparison. An empty
// fitted column leaves the kashida positions open; width, letters and placement are still checked.
void TestEmployeeRules::nameFit_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<double>("kashidaWidth");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QString>("fitted"); // when the place of every kashida is known
    const int fitted = int(NameFit::Outcome::Fitted), suitable = int(NameFit::Outcome::Suitable);
    // محمد علي: 7 letters and a space, 1500 twips; two kashidas of 1100
    // reach 3700, the first at the end of each word.
    QTest::newRow("one at each word's end") << u"محمد علي"_s << 1100.0 << fitted << u"محمـد علـي"_s;
    // Outer spaces and the kashidas at the word ends are dropped first, giving the same result as
    // the row above.
    QTest::newRow("spaces and end kashidas go first")
        << u"  ـمحمد علي ـ "_s << 1100.0 << fitted << u"محمـد علـي"_s;
    // Ten letters and two spaces make 2200. Thirty-six kashidas of 37 reach only 3532, so
    // thirty-seven are needed, giving 3569.
    QTest::newRow("many small ones") << u"محمد علي حسن"_s << 37.0 << fitted << QString();
    // Fourteen letters and two spaces make 3000. Twelve kashidas of 45 reach 3540, still at or
    // below the low threshold; thirteen give 3585.
    QTest::newRow("lam and alef stay joined") << u"سلامة عبد السلام"_s << 45.0 << fitted << QString();
    // Marks weigh nothing, so the width is 1500. Twenty-six kashidas of 80 give 3580, while
    // twenty-five stop at 3500.
    QTest::newRow("marks stay on their letters") << u"مُحَمَّد عَلِي"_s << 80.0 << fitted << QString();
    // 17 letters and 3 spaces: 3700.
    QTest::newRow("already suitable") << u"محمد احمد محمود سالم"_s << 100.0 << suitable << u"محمد احمد محمود سالم"_s;
    // The trailing space makes 3800, which is too wide; trimming alone brings it to 3700. The
    // outcome is Fitted, not Suitable, because the name changed.
    QTest::newRow("suitable once trimmed") << u"محمد احمد محمود سالم "_s << 100.0 << fitted
                                           << u"محمد احمد محمود سالم"_s;
    // 13 letters, 2 spaces and 24 kashidas of 100: 5200; 9 kashidas stay.
    QTest::newRow("too wide: kashidas taken out")
        << u"مـــحـــمـــد عـــبـــد الـــعـــزيـــز"_s << 100.0 << fitted << QString();
    // Twenty-two letters and two spaces make 4600, and with no kashidas to take out the name
    // cannot shrink.
    QTest::newRow("too wide without kashidas") << u"عبدالرحمن محمد عبدالعزيز"_s << 100.0
                                               << int(NameFit::Outcome::TooWide) << QString();
    // Every letter here is one that does not join the next, so there is no joint for a kashida.
    QTest::newRow("no letter joins the next") << u"داود رزاز"_s << 100.0 << int(NameFit::Outcome::NoJoint)
                                              << QString();
    // The only joint would split lam from alef, which is not allowed.
    QTest::newRow("lam-alef alone") << u"لا"_s << 100.0 << int(NameFit::Outcome::NoJoint) << QString();
    // Four kashidas of 500 reach 3500, five 4000: the band is passed over.
    QTest::newRow("one kashida passes the band") << u"محمد علي"_s << 500.0
                                                 << int(NameFit::Outcome::CannotReach) << QString();
    // Kashidas of zero width never add anything, so the 1500 never grows into the band.
    QTest::newRow("kashidas of no width") << u"محمد علي"_s << 0.0 << int(NameFit::Outcome::CannotReach)
                                          << QString();
    // Trimming leaves nothing to fit.
    QTest::newRow("blank") << u"   "_s << 100.0 << int(NameFit::Outcome::Empty) << QString();
}

// A failed fit must return the name unchanged and have a failure text. A successful fit must land
// in the band, keep the trimmed letters once kashidas are ignored, and place every kashida where
// the writing allows.
void TestEmployeeRules::nameFit()
{
    QFETCH(QString, name);
    QFETCH(double, kashidaWidth);
    QFETCH(int, outcome);
    QFETCH(QString, fitted);
    const WidthTwips width = plainWidth(kashidaWidth);
    const NameFit fit = fitNameWidth(name, width);
    QCOMPARE(int(fit.outcome), outcome);
    if (!fit.fits()) {
        QCOMPARE(fit.name, name); // nothing changed
        QVERIFY(!nameFitFailure(fit.outcome).isEmpty());
        return;
    }
    if (!fitted.isEmpty())
        QCOMPARE(fit.name, fitted);
    // The width is printed on failure so a miss shows how far outside the band the name landed.
    QVERIFY2(nameWidthSuitable(width(fit.name)), qPrintable(QString::number(width(fit.name))));
    QCOMPARE(withoutKashidas(fit.name), withoutKashidas(name).trimmed());
    const QString misplaced = misplacedKashida(fit.name);
    QVERIFY2(misplaced.isEmpty(), qPrintable(misplaced));
}

// Each value is an index before which a kashida may be inserted.
void TestEmployeeRules::kashidaJointsAsWritingAllows()
{
    // عبد السلام: ع|ب|د, then ال|س|ل|ا|م: after ع, after ب (before د),
    // after ل of "ال", after س; not after د or ا, not between ل and ا.
    QCOMPARE(kashidaJoints(u"عبد السلام"_s), (QList<int>{1, 2, 6, 7}));
    // A kashida already there extends: the joint stays before the next letter.
    QCOMPARE(kashidaJoints(u"مـحمد"_s), (QList<int>{2, 3, 4}));
    // A name whose letters never join gets no joints, matching the NoJoint outcome of the fit.
    QVERIFY(kashidaJoints(u"داود رزاز"_s).isEmpty());
}

// QTEST_MAIN supplies main(), creating the application object and running every private slot. The
// moc include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestEmployeeRules)
#include "tst_employeerules.moc"
