// Several clerks at once on one server, each with a connection of their
// own, through the same data controls the windows use.
#include "datafixture.h"
#include "testserver.h"

#include "data/copydatabase.h"
#include "data/databaselock.h"

#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// One clerk's program: a data control over the staff on the clerk's own connection.
struct Clerk
{
    explicit Clerk(const QString &uri, const QString &source = u"select * from Data2009 order by TitelIn,Kind,JopJop,Daraga,DateMoahal"_s)
    {
        dc.setDatabaseName(uri);
        dc.setRecordSource(source);
        dc.refresh();
        if (source.contains(u"Data2009"_s))
            dc.recordset().setUniqueField(u"Num14"_s, u"هذا الرقم موجود من قبل"_s);
    }
    Recordset &rs() { return dc.recordset(); }
    // Shows the record with this key, as a clerk who moved onto it.
    void show(qint64 key)
    {
        for (int i = 0; i < rs().recordCount(); ++i)
            if (rs().keyAt(i) == key)
                rs().setAbsolutePosition(i);
    }
    DataControl dc;
};

} // namespace

class TestClerks : public QObject
{
    Q_OBJECT
    TestServer *server = nullptr;
    QString owner, clerk1, clerk2;
    QList<RecordConflict> asked;
    QStringList notices;

    void answer(ConflictChoice choice)
    {
        setConflictQuestion([this, choice](const RecordConflict &c) {
            asked << c;
            return choice;
        });
    }

private slots:
    void initTestCase()
    {
        server = TestServer::instance();
        QVERIFY2(server, "the private PostgreSQL cluster did not start");
        setNoticeHandler([this](const QString &m) { notices << m; });
    }

    // Each case on a fresh database with three people.
    void init()
    {
        DataFixture f;
        f.addEmployee({{u"Name"_s, u"أحمد محمود"_s}, {u"Num14"_s, u"27001010101011"_s}, {u"TitelIn"_s, 1}, {u"Tel"_s, u"0100"_s}});
        f.addEmployee({{u"Name"_s, u"منى عادل"_s}, {u"Num14"_s, u"27001010101012"_s}, {u"TitelIn"_s, 2}});
        f.addEmployee({{u"Name"_s, u"سعيد حسن"_s}, {u"Num14"_s, u"27001010101013"_s}, {u"TitelIn"_s, 3}});
        f.closeDb();
        const QString name = server->newDatabase();
        owner = server->uri(name);
        clerk1 = server->uri(name, u"clerk1"_s);
        clerk2 = server->uri(name, u"clerk2"_s);
        CopyOptions options;
        options.filePassword = databasePassword(f.folder());
        copyDatabase(databaseFilePath(f.folder()), owner, options);
        asked.clear();
        notices.clear();
    }
    void cleanup() { setConflictQuestion({}); }

    // A changes the telephone and moves on; B, who read the record before,
    // changes the name and moves on: B is asked, and nothing is decided for B.
    void secondSaveIsAsked_data()
    {
        QTest::addColumn<int>("choice");
        QTest::addColumn<QString>("name");   // stored afterwards
        QTest::addColumn<QString>("tel");
        QTest::addColumn<bool>("pending");   // B's typing still waits
        QTest::newRow("keep theirs") << int(ConflictChoice::KeepTheirs) << u"أحمد محمود"_s << u"0111"_s << false;
        QTest::newRow("store mine") << int(ConflictChoice::StoreMine) << u"أحمد محمود علي"_s << u"0111"_s << false;
        QTest::newRow("box closed") << int(ConflictChoice::Undecided) << u"أحمد محمود"_s << u"0111"_s << true;
    }
    void secondSaveIsAsked()
    {
        QFETCH(int, choice);
        QFETCH(QString, name);
        QFETCH(QString, tel);
        QFETCH(bool, pending);
        Clerk a(clerk1), b(clerk2);
        const qint64 key = a.rs().keyAt(0);
        a.show(key);
        b.show(key);
        a.rs().setField(u"Tel"_s, u"0111"_s);
        a.rs().moveNext();
        answer(ConflictChoice(choice));
        b.rs().setField(u"Name"_s, u"أحمد محمود علي"_s);
        bool refused = false;
        try {
            b.rs().moveNext();
        } catch (const EngineError &e) {
            refused = e.leavesWindowOpen();
        }
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.first().changedBy, u"clerk1"_s);
        QVERIFY(!asked.first().changedAt.isEmpty());
        QCOMPARE(asked.first().theirs.value(u"Tel"_s).toString(), u"0111"_s);
        QCOMPARE(asked.first().mine.value(u"Name"_s).toString(), u"أحمد محمود علي"_s);
        QVERIFY(!asked.first().deleted);
        QCOMPARE(refused, pending);
        QCOMPARE(b.rs().isDirty(), pending);
        if (pending)
            QCOMPARE(b.rs().field(u"Name"_s).toString(), u"أحمد محمود علي"_s); // still in the boxes
        auto db = Database::open(owner, QString());
        QCOMPARE(scalar(*db, u"SELECT Name FROM Data2009 WHERE ID=?"_s, {key}).toString(), name);
        QCOMPARE(scalar(*db, u"SELECT Tel FROM Data2009 WHERE ID=?"_s, {key}).toString(), tel);
        QCOMPARE(scalar(*db, u"SELECT ChangedBy FROM Data2009 WHERE ID=?"_s, {key}).toString(),
                 choice == int(ConflictChoice::StoreMine) ? u"clerk2"_s : u"clerk1"_s);
    }

    // B's save after A deleted the record: stored as a new record or dropped, as B says.
    void recordDeletedMeanwhile_data()
    {
        QTest::addColumn<int>("choice");
        QTest::addColumn<int>("rows");
        QTest::newRow("stored as new") << int(ConflictChoice::StoreAsNew) << 3;
        QTest::newRow("dropped") << int(ConflictChoice::Drop) << 2;
    }
    void recordDeletedMeanwhile()
    {
        QFETCH(int, choice);
        QFETCH(int, rows);
        Clerk a(clerk1), b(clerk2);
        const qint64 key = a.rs().keyAt(1);
        a.show(key);
        b.show(key);
        a.rs().deleteCurrent();
        answer(ConflictChoice(choice));
        b.rs().setField(u"Tel"_s, u"0122"_s);
        b.rs().moveFirst();
        QCOMPARE(asked.size(), 1);
        QVERIFY(asked.first().deleted);
        auto db = Database::open(owner, QString());
        QCOMPARE(scalar(*db, u"SELECT count(*) FROM Data2009"_s).toInt(), rows);
        QVERIFY(!scalar(*db, u"SELECT 1 FROM Data2009 WHERE ID=?"_s, {key}).isValid());
        const QVariant again = scalar(*db, u"SELECT Name FROM Data2009 WHERE Tel = '0122'"_s);
        QCOMPARE(again.isValid(), choice == int(ConflictChoice::StoreAsNew));
        if (again.isValid())
            QCOMPARE(again.toString(), u"منى عادل"_s);
        QVERIFY(!b.rs().isDirty());
    }

    // Two clerks type the same new national ID: the first store wins, the
    // second is refused with the duplicate message, its typing kept.
    void oneNationalIdForTwoClerks()
    {
        Clerk a(clerk1), b(clerk2);
        a.rs().addNew();
        a.rs().setField(u"Name"_s, u"زينب"_s);
        a.rs().setField(u"Num14"_s, u"28002020202020"_s);
        b.rs().addNew();
        b.rs().setField(u"Name"_s, u"هدى"_s);
        b.rs().setField(u"Num14"_s, u"28002020202020"_s);
        a.dc.updateRecord();
        try {
            b.dc.updateRecord();
            QFAIL("the same national ID was stored twice");
        } catch (const EngineError &e) {
            QCOMPARE(e.message(), u"لم يحفظ السجل. هذا الرقم موجود من قبل"_s);
            QVERIFY(e.leavesWindowOpen());
        }
        QVERIFY(b.rs().isNewRow());
        QCOMPARE(b.rs().field(u"Name"_s).toString(), u"هدى"_s);
        // An edit of an existing record to a taken ID is refused the same way.
        b.rs().setField(u"Num14"_s, u"28002020202021"_s);
        b.dc.updateRecord();
        const qint64 hoda = b.rs().keyAt(b.rs().absolutePosition());
        b.rs().setField(u"Num14"_s, u"27001010101011"_s);
        QVERIFY_THROWS_EXCEPTION(EngineError, b.dc.updateRecord());
        auto db = Database::open(owner, QString());
        QCOMPARE(scalar(*db, u"SELECT count(*) FROM Data2009 WHERE Num14 = '28002020202020'"_s).toInt(), 1);
        QCOMPARE(scalar(*db, u"SELECT Num14 FROM Data2009 WHERE ID=?"_s, {hoda}).toString(), u"28002020202021"_s);
        // The server itself keeps one record per ID, whatever the client:
        // not even the owner's own statement makes a second.
        QVERIFY_THROWS_EXCEPTION(EngineError, db->exec(u"UPDATE Data2009 SET Num14 = '27001010101011' WHERE Name = 'سعيد حسن'"_s));
        QCOMPARE(scalar(*db, u"SELECT count(*) FROM Data2009 WHERE Num14 = '27001010101011'"_s).toInt(), 1);
    }

    // What others stored appears at the next refresh; a record deleted by
    // another clerk is skipped, with a line said.
    void othersWorkAppears()
    {
        Clerk a(clerk1), b(clerk2);
        a.rs().addNew();
        a.rs().setField(u"Name"_s, u"كريم"_s);
        a.dc.updateRecord();
        QCOMPARE(b.rs().recordCount(), 3);
        b.dc.refresh();
        QCOMPARE(b.rs().recordCount(), 4);
        const qint64 second = b.rs().keyAt(1);
        a.show(second);
        a.rs().deleteCurrent();
        b.rs().moveFirst();
        b.rs().moveNext(); // onto the deleted one
        QCOMPARE(notices.size(), 1);
        QVERIFY(b.rs().keyAt(b.rs().absolutePosition()) != second);
        QCOMPARE(b.rs().recordCount(), 3);
    }

    // On a server the windows' lock keeps out only the same clerk's second
    // copy on this machine; other clerks work beside it.
    void oneCopyPerClerk()
    {
        DatabaseLock first(clerk1);
        QVERIFY(first.tryLock());
        QVERIFY(DatabaseLock::heldElsewhere(clerk1) || !DatabaseLock(clerk1).tryLock());
        DatabaseLock other(clerk2);
        QVERIFY(other.tryLock());
        QVERIFY(!DatabaseLock::lockPath(clerk1).contains(u"127.0.0.1"_s)); // no folder named after a URI
    }

    // The directorate's record follows the same rule.
    void directorateRecord()
    {
        Clerk a(clerk1, u"SchoolDa"_s), b(clerk2, u"SchoolDa"_s);
        a.rs().setField(u"Edara"_s, u"إدارة الشروق"_s);
        a.dc.updateRecord();
        answer(ConflictChoice::KeepTheirs);
        b.rs().setField(u"Year"_s, u"2026 / 2027"_s);
        b.dc.updateRecord();
        QCOMPARE(asked.size(), 1);
        QCOMPARE(b.rs().field(u"Edara"_s).toString(), u"إدارة الشروق"_s);
        auto db = Database::open(owner, QString());
        QCOMPARE(scalar(*db, u"SELECT Edara FROM SchoolDa"_s).toString(), u"إدارة الشروق"_s);
    }
};

QTEST_GUILESS_MAIN(TestClerks)
#include "tst_clerks.moc"
