// Longer than most: every case runs on the one private cluster this program
// starts; a second program would start and set up another.
// Several clerks at once on one server, each with a connection of their
// own, through the same data controls the windows use.
#include "cutproxy.h"
#include "datafixture.h"
#include "testserver.h"

#include "data/copydatabase.h"
#include "data/databaselock.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// One clerk's program: a data control over the staff on the clerk's own connection.
struct Clerk
{
    explicit Clerk(const QString &uri, const RecordSource &source = RecordSource::of(u"Data2009"_s).orderedBy({u"TitelIn"_s, u"Kind"_s, u"JopJop"_s, u"Daraga"_s, u"DateMoahal"_s}))
    {
        dc.setDatabaseName(uri);
        dc.setRecordSource(source);
        dc.refresh();
        if (source.table == u"Data2009"_s)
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
    FakeDataAsks asks;

    void answer(ConflictChoice choice)
    {
        asks.conflictQuestion = [this, choice](const RecordConflict &c) {
            asked << c;
            return choice;
        };
    }

    // A file of three other people, copied over the server's records by the
    // owner with --replace; the logins the owner was told of.
    QStringList replaceRecords()
    {
        DataFixture other;
        other.addEmployee({{u"Name"_s, u"كمال يوسف"_s}, {u"Num14"_s, u"26001010101011"_s}, {u"TitelIn"_s, 1}});
        other.addEmployee({{u"Name"_s, u"نادية سمير"_s}, {u"Num14"_s, u"26001010101012"_s}, {u"TitelIn"_s, 2}});
        other.addEmployee({{u"Name"_s, u"هشام فتحي"_s}, {u"Num14"_s, u"26001010101013"_s}, {u"TitelIn"_s, 3}});
        other.closeDb();
        CopyOptions options;
        options.replace = true;
        options.filePassword = databasePassword(other.folder());
        QStringList told;
        options.beforeReplace = [&](const QStringList &logins) { told = logins; };
        copyDatabase(databaseFilePath(other.folder()), owner, options);
        return told;
    }

    // What the clerk is asked when a store fails; `setAside` is the answer.
    QStringList storeQuestions;
    void answerStoreFailure(bool setAside)
    {
        asks.storeFailureQuestion = [this, setAside](const QString &q) {
            storeQuestions << q;
            return setAside;
        };
    }

private slots:
    void initTestCase()
    {
        server = TestServer::instance();
        QVERIFY2(server, "the private PostgreSQL cluster did not start");
        asks.onNotice = [this](const QString &m) { notices << m; };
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
        storeQuestions.clear();
    }
    void cleanup()
    {
        asks.conflictQuestion = {};
        asks.storeFailureQuestion = {};
        Database::setServerTimeouts(5000, 10000, 30000, 300000);
    }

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
        Clerk a(clerk1, RecordSource::of(u"SchoolDa"_s)), b(clerk2, RecordSource::of(u"SchoolDa"_s));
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

    // The owner replaces the records while a clerk has one open: nothing
    // the clerk read before is written after, whatever the store; the clerk
    // is told who replaced them, and the typing stays until they set it aside.
    void replaceWhileARecordIsOpen_data()
    {
        QTest::addColumn<QString>("work");
        QTest::addColumn<bool>("setAside");
        QTest::newRow("an edit, kept in the boxes") << u"edit"_s << false;
        QTest::newRow("an edit, set aside") << u"edit"_s << true;
        QTest::newRow("a new record, kept in the boxes") << u"new"_s << false;
        QTest::newRow("a deletion") << u"delete"_s << false;
    }
    void replaceWhileARecordIsOpen()
    {
        QFETCH(QString, work);
        QFETCH(bool, setAside);
        Clerk a(clerk1);
        const qint64 key = a.rs().keyAt(0);
        a.show(key);
        if (work == u"new"_s) {
            a.rs().addNew();
            a.rs().setField(u"Name"_s, u"زينب"_s);
        }
        QCOMPARE(replaceRecords(), QStringList{u"clerk1"_s});
        auto db = Database::open(owner, QString());
        const QString before = server->superuser(u"SELECT string_agg(\"ID\" || \"Name\" || coalesce(\"Tel\", ''), ',' ORDER BY \"ID\") FROM \"Data2009\""_s,
                                                 owner.section(u'/', -1));
        answerStoreFailure(setAside);
        QString said;
        try {
            if (work == u"delete"_s) {
                a.rs().deleteCurrent();
            } else {
                if (work == u"edit"_s)
                    a.rs().setField(u"Tel"_s, u"0199"_s);
                a.dc.updateRecord();
            }
        } catch (const EngineError &e) {
            QVERIFY(e.leavesWindowOpen());
            said = e.message();
        }
        if (work != u"delete"_s) {
            QCOMPARE(storeQuestions.size(), 1);
            said = storeQuestions.first();
        }
        QVERIFY2(said.contains(u"velmora_owner"_s) && said.contains(u"استبدل"_s), qPrintable(said));
        // No row of another person was changed, none added, none deleted.
        QCOMPARE(server->superuser(u"SELECT string_agg(\"ID\" || \"Name\" || coalesce(\"Tel\", ''), ',' ORDER BY \"ID\") FROM \"Data2009\""_s,
                                   owner.section(u'/', -1)),
                 before);
        if (work == u"delete"_s) {
            // Nothing typed waits: the records as they are now are shown,
            // and the clerk moves on among them.
            QCOMPARE(a.rs().field(u"Name"_s).toString(), u"كمال يوسف"_s);
            a.rs().moveNext();
            QCOMPARE(a.rs().field(u"Name"_s).toString(), u"نادية سمير"_s);
            return;
        }
        QCOMPARE(a.rs().isDirty(), !setAside);
        if (!setAside) {
            // Tried again, refused again: still nothing lands.
            QVERIFY_THROWS_EXCEPTION(EngineError, a.dc.updateRecord());
            return;
        }
        // Read again: the records as they are now, and the next edit lands
        // on the person shown.
        const QString shown = a.rs().field(u"Name"_s).toString();
        QVERIFY2(shown == u"كمال يوسف"_s, qPrintable(shown));
        a.rs().setField(u"Tel"_s, u"0155"_s);
        a.dc.updateRecord();
        QCOMPARE(scalar(*db, u"SELECT Name FROM Data2009 WHERE Tel = '0155'"_s).toString(), shown);
    }

    // The line is cut after the server did the work and before its answer
    // came back: the next save finds it stored and stores nothing twice.
    void lostAnswerStoresOnce_data()
    {
        QTest::addColumn<QByteArray>("cutAfter");
        QTest::addColumn<QString>("nationalId");
        QTest::addColumn<bool>("newRecord");
        QTest::newRow("a new record") << QByteArray("INSERT INTO") << QString() << true;
        QTest::newRow("a new record with a national ID") << QByteArray("COMMIT") << u"28503030303030"_s << true;
        QTest::newRow("an edit") << QByteArray("UPDATE") << QString() << false;
    }
    void lostAnswerStoresOnce()
    {
        QFETCH(QByteArray, cutAfter);
        QFETCH(QString, nationalId);
        QFETCH(bool, newRecord);
        CutProxy proxy(server->port());
        QString through = clerk1;
        through.replace(u":%1/"_s.arg(server->port()), u":%1/"_s.arg(proxy.port()));
        Clerk a(through);
        if (newRecord) {
            a.rs().addNew();
            a.rs().setField(u"Name"_s, u"ياسر"_s);
            if (!nationalId.isEmpty())
                a.rs().setField(u"Num14"_s, nationalId);
        }
        a.rs().setField(u"Tel"_s, u"0177"_s);
        proxy.cutAfter(cutAfter);
        try {
            a.dc.updateRecord();
            QFAIL("the answer came back");
        } catch (const EngineError &e) {
            QVERIFY2(e.leavesWindowOpen() && e.message().contains(u"127.0.0.1"_s), qPrintable(e.message()));
        }
        QCOMPARE(proxy.cuts(), 1);
        QVERIFY(a.rs().isDirty());
        a.rs().setField(u"Choose1"_s, u"رغبة"_s); // typed meanwhile: stored with it
        a.dc.updateRecord();
        QVERIFY(!a.rs().isDirty());
        QVERIFY(!a.rs().isNewRow());
        auto db = Database::open(owner, QString());
        QCOMPARE(scalar(*db, u"SELECT count(*) FROM Data2009"_s).toInt(), newRecord ? 4 : 3);
        QCOMPARE(scalar(*db, u"SELECT count(*) FROM Data2009 WHERE Tel = '0177' AND Choose1 = 'رغبة'"_s).toInt(), 1);
        const qint64 shown = a.rs().keyAt(a.rs().absolutePosition());
        QCOMPARE(scalar(*db, u"SELECT ID FROM Data2009 WHERE Tel = '0177'"_s).toLongLong(), shown);
        // Stored once, then the typing of meanwhile once over it.
        QCOMPARE(scalar(*db, u"SELECT RowVersion FROM Data2009 WHERE ID = ?"_s, {shown}).toInt(), newRecord ? 2 : 3);
    }

    // A value the server refuses (an ID of thousands of digits, longer than its
    // index takes): said in Arabic with the place, kept in the boxes, and
    // the record can be left only by the clerk's own choice.
    void failingStoreCanBeSetAside_data()
    {
        QTest::addColumn<bool>("setAside");
        QTest::newRow("kept to try again") << false;
        QTest::newRow("set aside") << true;
    }
    void failingStoreCanBeSetAside()
    {
        QFETCH(bool, setAside);
        QString id;
        for (int i = 0; i < 6000; ++i)
            id += QChar(u'0' + QRandomGenerator::global()->bounded(10));
        answerStoreFailure(setAside);
        {
            Clerk a(clerk1);
            a.rs().addNew();
            a.rs().setField(u"Name"_s, u"رامي"_s);
            a.rs().setField(u"Tel"_s, u"0188"_s);
            a.rs().setField(u"Num14"_s, id);
            bool closed = true;
            try {
                a.dc.close(); // the window closing
            } catch (const EngineError &e) {
                closed = false;
                QVERIFY(e.leavesWindowOpen() && e.shown()); // said once, in the question
            }
            QCOMPARE(closed, setAside);
            QCOMPARE(storeQuestions.size(), 1);
            const QString q = storeQuestions.first();
            QVERIFY2(q.contains(u"127.0.0.1"_s) && q.contains(u"أطول مما يقبله الخادم"_s), qPrintable(q));
            QVERIFY2(!q.contains(u"(رمز الخطأ 54000)"_s) && !q.contains(u"index"_s), qPrintable(q));
            if (!closed) {
                QCOMPARE(a.rs().field(u"Tel"_s).toString(), u"0188"_s);
                QCOMPARE(a.rs().field(u"Num14"_s).toString(), id);
                a.rs().setField(u"Num14"_s, u"28504040404040"_s); // put right: stored
                a.dc.close();
            }
        }
        auto db = Database::open(owner, QString());
        QCOMPARE(scalar(*db, u"SELECT count(*) FROM Data2009 WHERE Tel = '0188'"_s).toInt(), setAside ? 0 : 1);
        QCOMPARE(scalar(*db, u"SELECT count(*) FROM Data2009"_s).toInt(), setAside ? 3 : 4);
    }

    // B deletes a record A changed since B read it: B is told who changed
    // it and when, and chooses.
    void deleteAgainstEdit_data()
    {
        QTest::addColumn<int>("choice");
        QTest::addColumn<bool>("deleted");
        QTest::newRow("kept") << int(ConflictChoice::KeepTheirs) << false;
        QTest::newRow("deleted all the same") << int(ConflictChoice::StoreMine) << true;
        QTest::newRow("box closed") << int(ConflictChoice::Undecided) << false;
    }
    void deleteAgainstEdit()
    {
        QFETCH(int, choice);
        QFETCH(bool, deleted);
        Clerk a(clerk1), b(clerk2);
        const qint64 key = a.rs().keyAt(0);
        a.show(key);
        b.show(key);
        a.rs().setField(u"Tel"_s, u"0144"_s);
        a.dc.updateRecord();
        answer(ConflictChoice(choice));
        bool refused = false;
        try {
            b.rs().deleteCurrent();
        } catch (const EngineError &e) {
            refused = e.leavesWindowOpen();
        }
        QCOMPARE(refused, choice == int(ConflictChoice::Undecided));
        QCOMPARE(asked.size(), 1);
        QVERIFY(asked.first().deleting);
        QCOMPARE(asked.first().changedBy, u"clerk1"_s);
        QCOMPARE(asked.first().theirs.value(u"Tel"_s).toString(), u"0144"_s);
        auto db = Database::open(owner, QString());
        QCOMPARE(scalar(*db, u"SELECT count(*) FROM Data2009 WHERE ID = ?"_s, {key}).toInt(), deleted ? 0 : 1);
        if (!deleted)
            QCOMPARE(scalar(*db, u"SELECT Tel FROM Data2009 WHERE ID = ?"_s, {key}).toString(), u"0144"_s);
    }

    // A record another clerk deleted is named with who deleted it: in the
    // line said when moving onto it, and in the question when saving it.
    void whoDeletedIsSaid()
    {
        Clerk a(clerk1), b(clerk2);
        const qint64 first = a.rs().keyAt(0), second = a.rs().keyAt(1);
        a.show(first);
        a.rs().setField(u"Tel"_s, u"0166"_s);
        for (qint64 key : {first, second}) {
            b.show(key);
            b.rs().deleteCurrent();
        }
        answer(ConflictChoice::Drop);
        a.rs().moveLast(); // the save of the first: deleted meanwhile
        QCOMPARE(asked.size(), 1);
        QVERIFY(asked.first().deleted);
        QCOMPARE(asked.first().changedBy, u"clerk2"_s);
        QVERIFY(!asked.first().changedAt.isEmpty());
        a.rs().moveFirst(); // onto the second, deleted too
        QVERIFY2(!notices.isEmpty() && notices.last().contains(u"clerk2"_s), qPrintable(notices.join(u'\n')));
        // A replace empties the tables without filling the log.
        replaceRecords();
        QCOMPARE(server->superuser(u"SELECT count(*) FROM \"DeletedRecords\""_s, owner.section(u'/', -1)), u"0"_s);
    }

    // Nothing waits for ever: a lock held elsewhere or a slow statement ends
    // in an Arabic message naming the place, within the session's limits,
    // and the typing is kept for the next try.
    void waitsAreBounded_data()
    {
        QTest::addColumn<QString>("hold");
        QTest::newRow("a replace under way") << u"UPDATE \"RecordsGeneration\" SET \"Generation\" = \"Generation\""_s;
        QTest::newRow("another session's lock on the record") << u"SELECT 1 FROM \"Data2009\" FOR UPDATE"_s;
        QTest::newRow("a slow statement") << QString();
    }
    void waitsAreBounded()
    {
        QFETCH(QString, hold);
        Database::setServerTimeouts(300, 800, 300, 800);
        const QString name = owner.section(u'/', -1);
        auto holder = Database::open(owner, QString());
        std::optional<Transaction> held;
        if (hold.isEmpty()) {
            server->superuser(u"CREATE FUNCTION slow() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN PERFORM pg_sleep(3); RETURN NEW; END $$;"
                              u" CREATE TRIGGER slow BEFORE UPDATE ON \"Data2009\" FOR EACH ROW EXECUTE FUNCTION slow();"_s, name);
        } else {
            held.emplace(*holder);
            holder->exec(hold);
        }
        Clerk a(clerk1);
        a.show(a.rs().keyAt(0));
        a.rs().setField(u"Tel"_s, u"0133"_s);
        QElapsedTimer clock;
        clock.start();
        try {
            a.dc.updateRecord();
            QFAIL("the store went through");
        } catch (const EngineError &e) {
            QVERIFY2(e.leavesWindowOpen() && e.message().contains(u"127.0.0.1"_s), qPrintable(e.message()));
        }
        QVERIFY2(clock.elapsed() < 2500, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(a.rs().field(u"Tel"_s).toString(), u"0133"_s);
        // A report's read has its own, longer limit, and is told the same way.
        if (hold.isEmpty()) {
            auto reader = Database::open(clerk2, QString());
            Transaction snapshot(*reader, Transaction::Kind::Snapshot);
            QVERIFY_THROWS_EXCEPTION(EngineError, scalar(*reader, u"SELECT pg_sleep(2)"_s));
            server->superuser(u"DROP TRIGGER slow ON \"Data2009\""_s, name);
        }
        held.reset();
        a.dc.updateRecord();
        QVERIFY(!a.rs().isDirty());
    }

    // The server's time in the clerk's own zone.
    void clerkTimeIsLocal_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("utc");
        QTest::newRow("UTC") << u"2026-12-13 17:45:12.123456+00"_s << u"2026-12-13T17:45:12Z"_s;
        QTest::newRow("an offset with minutes") << u"2026-12-13 23:15:00+05:30"_s << u"2026-12-13T17:45:00Z"_s;
        QTest::newRow("west of Greenwich, across midnight") << u"2026-12-13 22:00:01-03"_s << u"2026-12-14T01:00:01Z"_s;
    }
    void clerkTimeIsLocal()
    {
        QFETCH(QString, server);
        QFETCH(QString, utc);
        const QByteArray zone = qgetenv("TZ");
        qputenv("TZ", "XYZ-3"); // three hours ahead of UTC, as Cairo in summer
        const QString local = QDateTime::fromString(utc, Qt::ISODate).toLocalTime().toString(u"yyyy-MM-dd hh:mm:ss"_s);
        const QString shown = clerkTime(server);
        if (zone.isNull())
            qunsetenv("TZ");
        else
            qputenv("TZ", zone);
        QCOMPARE(shown, local);
        QVERIFY(shown != QDateTime::fromString(utc, Qt::ISODate).toString(u"yyyy-MM-dd hh:mm:ss"_s));
    }
};

QTEST_GUILESS_MAIN(TestClerks)
#include "tst_clerks.moc"
