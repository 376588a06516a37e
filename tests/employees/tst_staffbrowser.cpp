// The staff browser on a real database file, without a window: the four
// orderings, the move sequence, adding and deleting, and the ID questions.
#include "employees/staffbrowser.h"

#include "data/datacontrol.h"
#include "datafixture.h"

#include <QtTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// Plays the window: logs each step and answers the check as told.
class LoggedSteps : public StaffSteps
{
public:
    // Every callback the browser makes is appended here as one word, in call order; the tests
    // compare the whole list, so both the order and the count of steps matter.
    QStringList log;
    // Returned by checkRecord: false makes the browser refuse a move or an add, which then returns
    // false and stays on the same row.
    bool passes = true;
    // Record keys handed back by reviewIds; the Review ordering shows exactly these records.
    QVariantList held;

    void leaveBoxes() override { log << u"leave"_s; }
    bool checkRecord() override
    {
        log << u"check"_s;
        return passes;
    }
    void widenLists() override { log << u"widen"_s; }
    void narrowLists() override { log << u"narrow"_s; }
    void measureName() override { log << u"measure"_s; }
    void followProbe() override { log << u"follow"_s; }
    // Logs nothing itself, so after a Review ordering the only sign that the list was asked for is
    // the "review N" entry from reviewListRead.
    QVariantList reviewIds() override { return held; }
    void orderingChosen(StaffOrdering) override { log << u"ordering"_s; }
    // The count is logged, so with held = {ahmad, jamal} the log gets "review 2".
    void reviewListRead(int count) override { log << u"review %1"_s.arg(count); }
};

// Walks the recordset from first to eof and collects Name, so the cursor ends past the last row.
// The recordCount check returns an empty list for an empty set without moving at all.
QStringList shownNames(DataControl &dc)
{
    QStringList names;
    Recordset &rs = dc.recordset();
    if (rs.recordCount() == 0)
        return names;
    for (rs.moveFirst(); !rs.eof(); rs.moveNext())
        names << rs.field(u"Name"_s).toString();
    return names;
}

// Only jamal and basem get an ID; the duplicate tests use kId2 as the ID that another record
// holds.
const QString kId1 = u"29001011234561"_s;
const QString kId2 = u"29001011234572"_s;

} // namespace

// init gives each test four fresh employees and a browser already in the ByTitle ordering with an
// empty log, so each expected log starts with the test's own first action.
class TestStaffBrowser : public QObject
{
    Q_OBJECT

    std::unique_ptr<DataFixture> fx;
    // cleanup destroys the browser before dc and dc before fx, because the browser works on dc's
    // recordset and dc comes from the fixture.
    std::unique_ptr<DataControl> dc;
    LoggedSteps steps;
    std::unique_ptr<StaffBrowser> browser;
    // Row keys returned by addEmployee, used to fill the review list and to find rows after they
    // move or are deleted.
    qint64 jamal = 0, basem = 0, thabet = 0, ahmad = 0;

private slots:
    void init()
    {
        fx = std::make_unique<DataFixture>();
        // Titles and kinds give ByTitle the order thabet (1,1), jamal (1,2), basem (2,1), ahmad
        // (2,2), which is the first row of orderings_data and the positions 0 to 3 that the move
        // and delete tests use.
        jamal = fx->addEmployee({{u"Name"_s, u"جمال"_s}, {u"TitelIn"_s, 1}, {u"Kind"_s, 2}, {u"Num14"_s, kId1}});
        basem = fx->addEmployee({{u"Name"_s, u"باسم"_s}, {u"TitelIn"_s, 2}, {u"Kind"_s, 1}, {u"Num14"_s, kId2}});
        thabet = fx->addEmployee({{u"Name"_s, u"ثابت"_s}, {u"TitelIn"_s, 1}, {u"Kind"_s, 1}});
        ahmad = fx->addEmployee({{u"Name"_s, u"احمد"_s}, {u"TitelIn"_s, 2}, {u"Kind"_s, 2}});
        dc = fx->control(staffTable());
        // A fresh LoggedSteps, so passes and held left over from an earlier test do not carry into
        // this one; the browser is handed this same object, and later changes to it reach the
        // browser.
        steps = LoggedSteps();
        browser = std::make_unique<StaffBrowser>(*dc, steps);
        browser->order(StaffOrdering::ByTitle);
        // The ordering call above logged "ordering"; clearing the log keeps it out of every test's
        // expected list.
        steps.log.clear();
    }
    void cleanup()
    {
        browser.reset();
        dc.reset();
        fx.reset();
    }

    void orderings_data()
    {
        QTest::addColumn<StaffOrdering>("ordering");
        QTest::addColumn<qint64>("title");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<bool>("part");
        // The title argument is passed as 0 for the orderings that show every record.
        QTest::newRow("by title, then kind") << StaffOrdering::ByTitle << qint64(0)
                                             << QStringList{u"ثابت"_s, u"جمال"_s, u"باسم"_s, u"احمد"_s} << false;
        QTest::newRow("alphabetical") << StaffOrdering::Alphabetical << qint64(0)
                                      << QStringList{u"احمد"_s, u"باسم"_s, u"ثابت"_s, u"جمال"_s} << false;
        // Title 2 keeps only basem and ahmad, still in kind order, and showsPart becomes true.
        QTest::newRow("one title") << StaffOrdering::OneTitle << qint64(2) << QStringList{u"باسم"_s, u"احمد"_s}
                                   << true;
        // No record has title 99: the list is empty, which shownNames handles through its
        // recordCount check.
        QTest::newRow("a title nobody has") << StaffOrdering::OneTitle << qint64(99) << QStringList{} << true;
    }
    void orderings()
    {
        QFETCH(StaffOrdering, ordering);
        QFETCH(qint64, title);
        QFETCH(QStringList, names);
        QFETCH(bool, part);
        browser->order(ordering, title);
        QCOMPARE(shownNames(*dc), names);
        QCOMPARE(browser->ordering(), ordering);
        QCOMPARE(browser->showsPart(), part);
        QVERIFY(!browser->reviewing());
        // An ordering other than Review logs only "ordering" and never asks the window for a
        // review list.
        QCOMPARE(steps.log, QStringList{u"ordering"_s});
    }

    // The review list holds the records the window names, in the title
    // ordering's order, and is found afresh at each re-read.
    void reviewListIsAskedAtEachRead()
    {
        // The held order is ahmad then jamal, but the records are shown jamal then ahmad: the
        // review list follows the title ordering, not the order the window gives.
        steps.held = {ahmad, jamal};
        browser->order(StaffOrdering::Review);
        QCOMPARE(shownNames(*dc), (QStringList{u"جمال"_s, u"احمد"_s}));
        QVERIFY(browser->reviewing());
        QVERIFY(browser->showsPart());
        QCOMPARE(steps.log, (QStringList{u"ordering"_s, u"review 2"_s}));

        steps.held = {basem};
        // reread asks reviewIds again, so the changed held list replaces the earlier one.
        browser->reread();
        QCOMPARE(shownNames(*dc), QStringList{u"باسم"_s});
        QVERIFY(browser->reviewing());

        // Any other list is only read again.
        browser->order(StaffOrdering::Alphabetical);
        steps.log.clear();
        steps.held = {};
        browser->reread();
        QCOMPARE(shownNames(*dc).size(), 4);
        // After Alphabetical, reread ignores the now empty held list, still shows all 4 records
        // and makes no callback.
        QVERIFY(steps.log.isEmpty());
    }

    void moveSequence_data()
    {
        QTest::addColumn<StaffBrowser::Move>("move");
        QTest::addColumn<int>("from");
        QTest::addColumn<bool>("passes");
        QTest::addColumn<int>("to");
        // Positions count from 0 over the four ByTitle rows: "first" goes from 2 to 0, and Last
        // from 0 goes to 3.
        QTest::newRow("first") << StaffBrowser::Move::First << 2 << true << 0;
        QTest::newRow("previous") << StaffBrowser::Move::Previous << 2 << true << 1;
        QTest::newRow("previous at the first stays") << StaffBrowser::Move::Previous << 0 << true << 0;
        QTest::newRow("next") << StaffBrowser::Move::Next << 1 << true << 2;
        QTest::newRow("next at the last stays") << StaffBrowser::Move::Next << 3 << true << 3;
        QTest::newRow("last") << StaffBrowser::Move::Last << 0 << true << 3;
        // When the check refuses, the browser stays on the row it left, even for Last.
        QTest::newRow("refused: no move") << StaffBrowser::Move::Next << 1 << false << 1;
        QTest::newRow("refused: not even to the last") << StaffBrowser::Move::Last << 0 << false << 0;
    }
    void moveSequence()
    {
        QFETCH(StaffBrowser::Move, move);
        QFETCH(int, from);
        QFETCH(bool, passes);
        QFETCH(int, to);
        Recordset &rs = dc->recordset();
        rs.setAbsolutePosition(from);
        // The key is taken before the move, so the stored Tel can be looked up by ID after the
        // cursor has moved.
        const qint64 left = browser->currentKey();
        // What was typed is stored whether the check passes or not.
        rs.setField(u"Tel"_s, u"0123"_s);
        steps.passes = passes;

        QCOMPARE(browser->move(move), passes);
        QCOMPARE(rs.absolutePosition(), to);
        // The pending edit reaches the table under the key of the row that was left, in the
        // refused cases too.
        QCOMPARE(fx->scalar(u"SELECT Tel FROM Data2009 WHERE ID=?"_s, {left}).toString(), u"0123"_s);
        // Leaving, the check, widening, measuring and narrowing are logged even when the check
        // refuses; only the probe step depends on whether the position really changed.
        QStringList expected{u"leave"_s, u"check"_s, u"widen"_s};
        if (to != from)
            expected << u"follow"_s; // only a record really left takes the probe away
        expected << u"measure"_s << u"narrow"_s;
        QCOMPARE(steps.log, expected);
    }

    void addRecord_data()
    {
        QTest::addColumn<bool>("passes");
        QTest::newRow("passed") << true;
        QTest::newRow("refused") << false;
    }
    void addRecord()
    {
        QFETCH(bool, passes);
        steps.passes = passes;
        // Position 1 is jamal in the ByTitle ordering.
        dc->recordset().setAbsolutePosition(1);
        // addRecord returns the check's answer and is on a new blank row only when the check
        // passed.
        QCOMPARE(browser->addRecord(), passes);
        QCOMPARE(dc->recordset().isNewRow(), passes);
        // No "follow" step here, unlike a move to another row.
        QCOMPARE(steps.log, (QStringList{u"leave"_s, u"check"_s, u"widen"_s, u"measure"_s, u"narrow"_s}));
        // A blank record nobody typed into is not stored by leaving it.
        browser->move(StaffBrowser::Move::First);
        // Still 4 rows after moving back to the first row, whether a blank row was added or not.
        QCOMPARE(fx->scalar(u"SELECT COUNT(*) FROM Data2009"_s).toInt(), 4);
    }

    void deleteRecord()
    {
        dc->recordset().setAbsolutePosition(1); // جمال
        QCOMPARE(browser->currentKey(), jamal);
        // deleteRecord returns the number of records left in the shown list: 4 minus jamal gives
        // 3.
        QCOMPARE(browser->deleteRecord(), 3);
        QVERIFY(fx->scalar(u"SELECT COUNT(*) FROM Data2009 WHERE ID=?"_s, {jamal}).isNull()
                || fx->scalar(u"SELECT COUNT(*) FROM Data2009 WHERE ID=?"_s, {jamal}).toInt() == 0);
        QCOMPARE(shownNames(*dc), (QStringList{u"ثابت"_s, u"باسم"_s, u"احمد"_s}));
        // A delete logs no check, and "follow" comes after "measure", the reverse of the order in
        // a move.
        QCOMPARE(steps.log,
                 (QStringList{u"leave"_s, u"widen"_s, u"measure"_s, u"follow"_s, u"narrow"_s}));
    }

    // Deleting the last record of a list leaves a blank one to type into,
    // stored only when typed into.
    void deletingTheLastLeavesABlankRecord()
    {
        // Title 2 leaves two records in the list: basem and ahmad.
        browser->order(StaffOrdering::OneTitle, 2);
        dc->recordset().moveFirst();
        QCOMPARE(browser->deleteRecord(), 1);
        dc->recordset().moveFirst();
        // Deleting the only record left returns 0 and puts the recordset on a new row.
        QCOMPARE(browser->deleteRecord(), 0);
        QVERIFY(dc->recordset().isNewRow());
        // 4 employees minus the two deleted; the blank row is not written to the table.
        QCOMPARE(fx->scalar(u"SELECT COUNT(*) FROM Data2009"_s).toInt(), 2);
        dc->updateRecord();
        // Updating the blank row that nobody typed into still writes nothing.
        QCOMPARE(fx->scalar(u"SELECT COUNT(*) FROM Data2009"_s).toInt(), 2);
    }

    void checkOnLeaving()
    {
        // The gauge's name left over from a record shown before, too wide.
        RecordCheckInput refused;
        refused.measuredName = u"جمال"_s;
        refused.gaugeRed = true;
        // The check refuses this input while the list has records, and the refusal comes with a
        // message.
        QVERIFY(!browser->checkOnLeaving(refused).pass);
        QVERIFY(!browser->checkOnLeaving(refused).message.isEmpty());
        browser->order(StaffOrdering::OneTitle, 99);
        // Once the list is empty, the same input passes with no message.
        QVERIFY(browser->checkOnLeaving(refused).pass);
        QVERIFY(browser->checkOnLeaving(refused).message.isEmpty());
    }

    void duplicateId_data()
    {
        QTest::addColumn<int>("at");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("held");
        // Arabic-Indic digits have to match the stored ASCII ID.
        const QString arabic = u"٢٩٠٠١٠١١٢٣٤٥٧٢"_s; // kId2 in Arabic digits
        QTest::newRow("another's ID") << 0 << kId2 << true;
        QTest::newRow("another's ID in Arabic digits") << 0 << arabic << true;
        // Position 2 is basem, who holds kId2: a record's own ID is never taken for a duplicate.
        QTest::newRow("the record's own ID") << 2 << kId2 << false;
        QTest::newRow("an ID nobody holds") << 0 << u"29001011234599"_s << false;
        // Thirteen digits, or thirteen digits and a letter, are never reported as held, even
        // though kId2 begins with them.
        QTest::newRow("not yet 14 digits") << 0 << kId2.left(13) << false;
        QTest::newRow("not digits") << 0 << kId2.left(13) + u'x' << false;
    }
    void duplicateId()
    {
        QFETCH(int, at);
        QFETCH(QString, typed);
        QFETCH(bool, held);
        dc->recordset().setAbsolutePosition(at);
        QCOMPARE(browser->idHeldByAnother(typed, u"Sery1"_s), held);
    }

    void duplicateIdOnANewRecord()
    {
        // A new row has no key of its own, so an ID held by any stored record counts as held by
        // another.
        dc->recordset().addNew();
        QVERIFY(browser->idHeldByAnother(kId1, u"Sery1"_s));
        QVERIFY(!browser->idHeldByAnother(u"29001011234599"_s, u"Sery1"_s));
    }

    void idStoredOutsideTheList()
    {
        // jamal has title 1, so kId1 is outside the shown list; idStored still finds it because it
        // looks in the stored records, not in the list.
        browser->order(StaffOrdering::OneTitle, 2);
        QVERIFY(browser->idStored(kId1));
        QVERIFY(!browser->idStored(u"29001011234599"_s));
    }
};

// The test runs without a window, so the LoggedSteps object plays the window.
QTEST_GUILESS_MAIN(TestStaffBrowser)
#include "tst_staffbrowser.moc"
