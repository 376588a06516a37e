// Longer than most: one part's cases side by side with the helpers they
// share; split, each program would repeat them.
#include "data/databaselock.h"
#include "data/datacontrol.h"
#include "data/newdatabase.h"
#include "datafixture.h"

#include <QFile>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSysInfo>
#include <QtTest>

#include <thread>

namespace {

// What a message says apart from the file's path and the names it may
// quote: Latin letters there would be the engine's own English.
QString latinLeftIn(QString message, const QString &path, const QStringList &names = {})
{
    // The path is removed in the form shownPath gives it, which is the form the Arabic test also
    // expects in the message, so Latin letters in a temporary folder's name are never counted.
    message.remove(shownPath(path));
    for (const QString &n : names)
        message.remove(n);
    // Static, so the pattern is built once for all rows. It matches runs of ASCII letters only, so
    // Arabic text, digits and punctuation are never found.
    static const QRegularExpression latin(QStringLiteral("[A-Za-z]+"));
    QStringList found;
    for (auto it = latin.globalMatch(message); it.hasNext();)
        found << it.next().captured();
    // Empty when no Latin word is left, which is what the caller compares against. Otherwise the
    // leftover words are joined by spaces; for example, "ab-cd" gives "ab cd".
    return found.join(QLatin1Char(' '));
}

} // namespace

// Each slot builds its own file through DataFixture or a QTemporaryDir, so no rows carry over
// between cases. Each _data slot feeds rows to the slot of the same name.
class TestData : public QObject
{
    Q_OBJECT

private slots:
    // The settings password reaches the file whole, whatever it holds: a ";"
    // once cut it, and every window and report then said it was wrong.
    void settingsPasswordOpensTheFile_data()
    {
        QTest::addColumn<QString>("password");
        // The later rows carry the characters that separate key=value; pairs (";", "=", braces)
        // and surrounding spaces, and each must arrive unchanged.
        QTest::newRow("plain") << QStringLiteral("Quastroliv");
        QTest::newRow("semicolon") << QStringLiteral("ab;cd");
        QTest::newRow("braces and semicolon") << QStringLiteral("{a}};b}");
        QTest::newRow("ends with semicolon") << QStringLiteral("x;");
        QTest::newRow("Pwd inside") << QStringLiteral("a;Pwd=b");
        QTest::newRow("equals and closing brace") << QStringLiteral("a=b}c");
        QTest::newRow("spaces around") << QStringLiteral(" ab ; cd ");
    }
    void settingsPasswordOpensTheFile()
    {
        QFETCH(QString, password);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("DataSchoolIn.mdb"));
        // The file is made with exactly this password, so it opens only if the password reaches it
        // uncut.
        createDatabase(path, password);
        QFile ini(dir.filePath(QStringLiteral("velmora.ini")));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        // Quoted as an office would write a value with ";" in an INI file.
        ini.write("[database]\npassword=\"" + password.toUtf8() + "\"\n");
        ini.close();
        // Reading the INI back must give the raw string, with the quotes stripped and the spaces
        // kept; for example, " ab ; cd " stays nine characters long.
        QCOMPARE(databasePassword(dir.path()), password);
        // None given: the settings password beside the file.
        {
            // The block ends this control's life before a second control is made on the same file.
            DataControl dc(nullptr, QStringLiteral("Data1"));
            dc.setDatabaseName(path);
            dc.setRecordSource(RecordSource::of(QStringLiteral("REP")));
            dc.refresh();
            QVERIFY(dc.isOpen());
        }
        // Given as a value, it is taken as it stands.
        DataControl dc(nullptr, QStringLiteral("Data1"));
        // The password is passed with the very string the settings route produced, so both routes
        // are tried on identical input.
        dc.setPassword(databasePassword(dir.path()));
        dc.setDatabaseName(path);
        dc.setRecordSource(RecordSource::of(QStringLiteral("REP")));
        dc.refresh();
        QVERIFY(dc.isOpen());
    }

    void refusesFilesItCannotOpen_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("mustName");
        QTest::newRow("wrong password") << "password" << "DataSchoolIn.mdb";
        QTest::newRow("plain file") << "plain" << "DataSchoolIn.mdb";
        QTest::newRow("missing file") << "missing" << "DataSchoolIn.mdb";
        QTest::newRow("missing table") << "table" << "NoSuchTable";
    }
    void refusesFilesItCannotOpen()
    {
        QFETCH(QString, kind);
        QFETCH(QString, mustName);
        // DataFixture supplies a working folder and file. Each row then spoils one thing
        // (password, content, presence or table) before the single refresh.
        DataFixture f;
        DataControl dc(nullptr, QStringLiteral("Data1"));
        // Starts from the right password, so the only fault in each row is the one its branch
        // introduces.
        dc.setPassword(databasePassword(f.folder()));
        dc.setDatabaseName(f.dbPath());
        dc.setRecordSource(RecordSource::of(QStringLiteral("REP")));
        if (kind == QLatin1String("password")) {
            dc.setPassword(QStringLiteral("wrong"));
        } else if (kind == QLatin1String("plain")) {
            QFile::remove(f.dbPath());
            QFile file(f.dbPath());
            QVERIFY(file.open(QIODevice::WriteOnly));
            // The file exists and has content, but only repeated 'x' bytes, so the refusal is
            // about the content and not about a missing file.
            file.write(QByteArray(8192, 'x'));
        } else if (kind == QLatin1String("missing")) {
            QFile::remove(f.dbPath());
        } else {
            dc.setRecordSource(RecordSource::of(QStringLiteral("NoSuchTable")));
        }
        try {
            dc.refresh();
            // Reached only if refresh returns normally; QFAIL ends the row here.
            QFAIL("opened what it should refuse");
        } catch (const EngineError &e) {
            // The message must name the file, or the table for the table row, so the user can tell
            // what was refused.
            QVERIFY2(e.message().contains(mustName), qPrintable(e.message()));
        }
        // Short-circuits for every row except "missing". For that row it checks that the failed
        // open left no new file at the path.
        QVERIFY(kind != QLatin1String("missing") || !QFile::exists(f.dbPath())); // nothing created
    }

    void movesAtTheEnds()
    {
        DataFixture f;
        for (const char *n : {"أ", "ب", "ج"})
            f.addEmployee({{QStringLiteral("Name"), QString::fromUtf8(n)}});
        // The order column is written "name" in lower case against the inserted "Name", and the
        // field lookups below use "NAME" and "Name", so column names match whatever their case.
        auto dc = f.control(RecordSource::of(QStringLiteral("Data2009")).orderedBy({QStringLiteral("name")}));
        Recordset &rs = dc->recordset();
        QCOMPARE(rs.recordCount(), 3);
        // After opening, the current record is the first of the three, so neither end flag is set.
        QVERIFY(!rs.bof() && !rs.eof());
        QCOMPARE(rs.field(QStringLiteral("NAME")).toString(), QStringLiteral("أ")); // any case
        // Moving before the first row sets bof instead of raising, and a moveNext from there lands
        // back on the first row.
        rs.movePrevious();
        QVERIFY(rs.bof());
        rs.moveNext();
        QCOMPARE(rs.field(QStringLiteral("Name")).toString(), QStringLiteral("أ"));
        // moveLast then moveNext goes one past the end and sets eof; movePrevious then returns to
        // the last row, ج.
        rs.moveLast();
        rs.moveNext();
        QVERIFY(rs.eof());
        rs.movePrevious();
        QCOMPARE(rs.field(QStringLiteral("Name")).toString(), QStringLiteral("ج"));
    }

    void emptySourceRaisesOnMoves()
    {
        DataFixture f;
        // No inserted row has TitelIn 9999, so the source is empty. The order clause shows that
        // ordering an empty result is accepted.
        auto dc = f.control(RecordSource::of(QStringLiteral("Data2009")).where(QStringLiteral("TitelIn"), {9999}).orderedBy({QStringLiteral("Kind")}));
        Recordset &rs = dc->recordset();
        QCOMPARE(rs.recordCount(), 0);
        // With no rows, bof and eof are both true at once. Unlike on a filled set, every move then
        // raises instead of setting a flag.
        QVERIFY(rs.bof() && rs.eof());
        QVERIFY_THROWS_EXCEPTION(EngineError, rs.moveFirst());
        QVERIFY_THROWS_EXCEPTION(EngineError, rs.moveNext());
        QVERIFY_THROWS_EXCEPTION(EngineError, rs.movePrevious());
        QVERIFY_THROWS_EXCEPTION(EngineError, rs.moveLast());
        // updateRecord must not raise here, and the count below confirms it inserted nothing.
        dc->updateRecord(); // no current record: nothing happens
        QCOMPARE(f.scalar(QStringLiteral("SELECT count(*) FROM Data2009")).toInt(), 0);
    }

    // A typed source's filter: values are values (a quote matches itself),
    // a long list of keys is not cut at any bound-value limit, a range takes
    // its ends, an unknown column is refused by name, an empty list has no row.
    void typedSourceFilters()
    {
        DataFixture f;
        QVariantList keys;
        // 1200 rows whose TitelIn cycles through 0, 1, 2, so there are 400 of each; every returned
        // key is collected for the ID filter.
        for (int i = 0; i < 1200; ++i)
            keys << f.addEmployee({{QStringLiteral("Name"), QStringLiteral("م%1").arg(i)}, {QStringLiteral("TitelIn"), i % 3}});
        // A name made of quotes and OR is stored as an ordinary value, with TitelIn 7, which no
        // other row has.
        const qint64 quoted = f.addEmployee({{QStringLiteral("Name"), QStringLiteral("' OR '1'='1")}, {QStringLiteral("TitelIn"), 7}});
        const RecordSource staff = RecordSource::of(QStringLiteral("Data2009"));
        const auto count = [&](const RecordSource &s) { return f.control(s)->recordset().recordCount(); };
        // All 1200 keys in one list must come back; a list that was split or cut would give fewer.
        QCOMPARE(count(staff.where(QStringLiteral("ID"), keys)), 1200);
        QCOMPARE(count(staff.where(QStringLiteral("name"), {QStringLiteral("' OR '1'='1")})), 1);
        // A value that differs only by a leading x matches nothing, so the quotes are compared as
        // characters.
        QCOMPARE(count(staff.where(QStringLiteral("Name"), {QStringLiteral("x' OR '1'='1")})), 0);
        QCOMPARE(count(staff.where(QStringLiteral("ID"), {})), 0);
        // Both ends count: TitelIn 1 and 2 give 400 + 400 = 800. The 0 rows and the single 7 fall
        // outside.
        QCOMPARE(count(staff.whereBetween(QStringLiteral("TitelIn"), 1, 2)), 800);
        // TitelIn 7 or 0, ordered by TitelIn: the 400 zeros come first and the one 7 comes last,
        // so moveLast lands on the quoted row.
        auto last = f.control(staff.where(QStringLiteral("TitelIn"), {7, 0}).orderedBy({QStringLiteral("TitelIn")}));
        last->recordset().moveLast();
        QCOMPARE(last->recordset().keyAt(last->recordset().absolutePosition()), quoted);
        try {
            // An unknown column in the order list must raise as soon as the control is built.
            f.control(staff.orderedBy({QStringLiteral("NoSuchField")}));
            QFAIL("an unknown column was accepted");
        } catch (const EngineError &e) {
            QVERIFY(e.message().contains(QStringLiteral("NoSuchField")));
        }
    }

    void findFirstBindsTheValue()
    {
        DataFixture f;
        // Num14 is compared as text here: the two values differ only by a leading zero.
        f.addEmployee({{QStringLiteral("Name"), QStringLiteral("أ")}, {QStringLiteral("Num14"), QStringLiteral("01234567890123")}});
        f.addEmployee({{QStringLiteral("Name"), QStringLiteral("ب")}, {QStringLiteral("Num14"), QStringLiteral("1234567890123")}});
        auto dc = f.control(RecordSource::of(QStringLiteral("Data2009")));
        Recordset &rs = dc->recordset();
        // Finds ب, the 13-digit value, and not the 14-digit one whose number would be equal.
        rs.findFirst(QStringLiteral("Num14"), QStringLiteral("1234567890123"));
        QVERIFY(!rs.noMatch());
        QCOMPARE(rs.field(QStringLiteral("Name")).toString(), QStringLiteral("ب"));
        // Leading zeros count; a quote is a character, not SQL.
        rs.findFirst(QStringLiteral("Num14"), QStringLiteral("' OR '1'='1"));
        // On a failed search noMatch is set, and the current record is not moved.
        QVERIFY(rs.noMatch());
        QCOMPARE(rs.field(QStringLiteral("Name")).toString(), QStringLiteral("ب")); // stayed
        rs.findFirst(QStringLiteral("Num14"), QStringLiteral("01234567890123"));
        QCOMPARE(rs.field(QStringLiteral("Name")).toString(), QStringLiteral("أ"));
    }

    // Pending edits and new rows reach the table on each trigger, and only then.
    void commitTriggers_data()
    {
        QTest::addColumn<QString>("trigger");
        // One row for each action that should store pending changes, plus "none", where nothing is
        // fired and nothing may be stored.
        for (const char *t : {"move", "find", "refresh", "updateRecord", "close", "none"})
            QTest::newRow(t) << t;
    }
    void commitTriggers()
    {
        QFETCH(QString, trigger);
        DataFixture f;
        const qint64 first = f.addEmployee({{QStringLiteral("Name"), QStringLiteral("قديم")}, {QStringLiteral("Num14"), QStringLiteral("1")}});
        f.addEmployee({{QStringLiteral("Name"), QStringLiteral("ثان")}, {QStringLiteral("Num14"), QStringLiteral("2")}});
        auto dc = f.control(RecordSource::of(QStringLiteral("Data2009")));
        // A trigger name that matches no branch, "none" among them, does nothing.
        auto fire = [&] {
            if (trigger == QLatin1String("move")) dc->recordset().moveNext();
            else if (trigger == QLatin1String("find")) dc->recordset().findFirst(QStringLiteral("Num14"), QStringLiteral("2"));
            else if (trigger == QLatin1String("refresh")) dc->refresh();
            else if (trigger == QLatin1String("updateRecord")) dc->updateRecord();
            else if (trigger == QLatin1String("close")) dc->close();
        };
        const bool stores = trigger != QLatin1String("none");

        // The edit goes onto the first record, which is current after opening.
        dc->recordset().setField(QStringLiteral("Name"), QStringLiteral("جديد"));
        QCOMPARE(f.nameAt(first), QStringLiteral("قديم")); // not before the trigger
        fire();
        QCOMPARE(f.nameAt(first), stores ? QStringLiteral("جديد") : QStringLiteral("قديم"));

        // After "close" the control is shut, so it is reopened to give the second half a recordset
        // to add to.
        if (!dc->isOpen())
            dc->refresh();
        dc->recordset().addNew();
        // Before any field is set, the new row shows the table's default for TitelIn, 0.
        QCOMPARE(dc->recordset().field(QStringLiteral("TitelIn")).toInt(), 0); // the table's default
        dc->recordset().setField(QStringLiteral("Name"), QStringLiteral("مضاف"));
        // Firing again must store the added row exactly once, counted by its name, or not at all
        // for "none".
        fire();
        QCOMPARE(f.scalar(QStringLiteral("SELECT count(*) FROM Data2009 WHERE Name=?"), {QStringLiteral("مضاف")}).toInt(),
                 stores ? 1 : 0);
    }

    void untouchedNewRowIsDroppedAndDeleteWorks()
    {
        DataFixture f;
        f.addEmployee({{QStringLiteral("Name"), QStringLiteral("أ")}});
        auto dc = f.control(RecordSource::of(QStringLiteral("Data2009")));
        Recordset &rs = dc->recordset();
        // addNew gives a current row without storing it. Moving away with no field set leaves the
        // table at its one row.
        rs.addNew();
        QVERIFY(rs.hasCurrent());
        rs.moveFirst();
        QCOMPARE(f.scalar(QStringLiteral("SELECT count(*) FROM Data2009")).toInt(), 1);
        // Deletes the stored row; after refresh the set is empty and at bof.
        rs.deleteCurrent();
        dc->refresh();
        QCOMPARE(rs.recordCount(), 0);
        QVERIFY(rs.bof());
        rs.addNew();
        rs.deleteCurrent(); // a row never stored is simply dropped
        // On an empty list a move drops the untouched new row and raises;
        // the boxes are told, so nothing typed goes into a row that is gone.
        rs.addNew();
        // The spy is created after addNew, so it counts only the signal sent when the move drops
        // the new row.
        QSignalSpy told(dc.get(), &DataControl::currentChanged);
        // The only row is the unstored new one, so the list counts as empty: moveFirst drops that
        // row and raises.
        QVERIFY_THROWS_EXCEPTION(EngineError, rs.moveFirst());
        QCOMPARE(told.count(), 1);
        QVERIFY(!rs.hasCurrent());
        QCOMPARE(f.scalar(QStringLiteral("SELECT count(*) FROM Data2009")).toInt(), 0);
    }

    void emptyNameAndSourceReleaseTheFile()
    {
        DataFixture f;
        // Opening on REP makes the control hold the file.
        auto dc = f.control(RecordSource::of(QStringLiteral("REP")));
        QVERIFY(dc->isOpen());
        // Clearing both the name and the source, then refreshing, must close the control.
        dc->setDatabaseName(QString());
        dc->setRecordSource(RecordSource());
        dc->refresh();
        QVERIFY(!dc->isOpen());
        // With nothing open, asking for the recordset raises instead of returning an old one.
        QVERIFY_THROWS_EXCEPTION(EngineError, dc->recordset());
        // Nobody holds the file now: it can be replaced and opened afresh.
        QVERIFY(QFile::rename(f.dbPath(), f.dbPath() + QStringLiteral(".old")));
        // The copy goes back under the original name, so the path now holds a different file with
        // the same content.
        QVERIFY(QFile::copy(f.dbPath() + QStringLiteral(".old"), f.dbPath()));
        dc->setDatabaseName(f.dbPath());
        // "rep" in lower case opens the same table as REP, which holds one row.
        dc->setRecordSource(RecordSource::of(QStringLiteral("rep")));
        dc->refresh();
        QCOMPARE(dc->recordset().recordCount(), 1);
    }

    // One holder at a time, whatever the path is called; a dead holder's lock is taken over.
    void lockKeepsASecondHolderOut()
    {
        DataFixture f;
        // A second name for the same file, so the lock has to recognise the file itself and not
        // compare path strings.
        const QString link = f.folder() + QStringLiteral("/other-name.mdb");
        QVERIFY(QFile::link(f.dbPath(), link));
        {
            DatabaseLock first(f.dbPath());
            // Before any tryLock nothing holds the file, so heldElsewhere is false.
            QVERIFY(!DatabaseLock::heldElsewhere(f.dbPath()));
            QVERIFY(first.tryLock());
            DatabaseLock second(link);
            // The second lock reaches the file by the other name and is refused while first holds
            // it.
            QVERIFY(!second.tryLock());
            QVERIFY(DatabaseLock::heldElsewhere(link));
        }
        // Leaving the block destroys both locks, and the lock file must be gone with them.
        QVERIFY(!QFile::exists(DatabaseLock::lockPath(f.dbPath())));

        // A lock file left by a process that is gone.
        QFile stale(DatabaseLock::lockPath(f.dbPath()));
        QVERIFY(stale.open(QIODevice::WriteOnly));
        // The host name written is this machine's, so the stale lock appears to come from here and
        // not from another computer.
        stale.write("2147480000\nvelmora\n" + QSysInfo::machineHostName().toUtf8() + "\n");
        stale.close();
        DatabaseLock after(f.dbPath());
        QVERIFY(after.tryLock());
    }

    // Every refusal of the engine is an Arabic sentence naming the file (and
    // the table or column), and says whether the program may go on.
    void engineSaysWhyInArabic_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("says");
        QTest::addColumn<bool>("goesOn");
        QTest::addColumn<QStringList>("names");
        // Each row gives the Arabic phrase expected in the message, whether the program may go on,
        // and the Latin names allowed to remain in the text.
        QTest::newRow("no such table") << "table" << "الجدول Data2010 غير موجود" << false << QStringList{QStringLiteral("Data2010")};
        QTest::newRow("no such column") << "column" << "الحقل Nam غير موجود" << false << QStringList{QStringLiteral("Nam")};
        QTest::newRow("locked") << "locked" << "مشغول: برنامج آخر يستعمله الآن" << true << QStringList();
        QTest::newRow("read-only file") << "readonly" << "الملف للقراءة فقط" << true << QStringList();
        QTest::newRow("read-only folder") << "folder" << "مجلده للقراءة فقط" << true << QStringList();
        QTest::newRow("disk full") << "full" << "القرص ممتلئ" << true << QStringList();
        QTest::newRow("damaged") << "damaged" << "تالف أو ليس ملف بيانات البرنامج" << true << QStringList();
    }
    void engineSaysWhyInArabic()
    {
        QFETCH(QString, kind);
        QFETCH(QString, says);
        QFETCH(bool, goesOn);
        QFETCH(QStringList, names);
        DataFixture f;
        const qint64 id = f.addEmployee({{QStringLiteral("Name"), QStringLiteral("قديم")}});
        // Closes the fixture's own connection, so only the control and what each case adds touch
        // the file.
        f.closeDb();
        // A 100 ms wait makes a held lock fail quickly. The guard puts back 5000 ms even when a
        // check returns early.
        Database::setBusyTimeout(100);
        auto restore = qScopeGuard([] { Database::setBusyTimeout(5000); });
        std::unique_ptr<HeldLock> held;
        std::unique_ptr<ReadOnly> readOnly;

        auto dc = f.control(RecordSource::of(QStringLiteral("Data2009")));
        auto db = dc->database();
        // The default action, used by locked, readonly and folder, edits Name and stores it.
        std::function<void()> act = [&] {
            dc->recordset().setField(QStringLiteral("Name"), QStringLiteral("جديد"));
            dc->updateRecord();
        };
        if (kind == QLatin1String("table")) {
            // Table and column only prepare a statement, so the refusal comes from the engine
            // checking the name.
            act = [&] { db->prepare(QStringLiteral("SELECT * FROM Data2010")); };
        } else if (kind == QLatin1String("column")) {
            act = [&] { db->prepare(QStringLiteral("SELECT Nam FROM Data2009")); };
        } else if (kind == QLatin1String("locked")) {
            held = std::make_unique<HeldLock>(f);
        } else if (kind == QLatin1String("readonly") || kind == QLatin1String("folder")) {
            // The control and the database are released before the file or folder is made
            // read-only, then reopened on it.
            dc.reset();
            db.reset();
            readOnly = std::make_unique<ReadOnly>(kind == QLatin1String("folder") ? f.folder() : f.dbPath());
            if (!readOnly->ok())
                QSKIP("this machine cannot make a file read-only for this user (no chattr +i)");
            dc = f.control(RecordSource::of(QStringLiteral("Data2009")));
            db = dc->database();
        } else if (kind == QLatin1String("full")) {
            // The engine's own ceiling on the file's pages is a disk that is full for it.
            auto pages = db->prepare(QStringLiteral("PRAGMA page_count"));
            QVERIFY(pages.step());
            // The page limit is set to the current page count, which leaves no room to grow, so a
            // write that needs a new page fails.
            db->exec(QStringLiteral("PRAGMA max_page_count=%1").arg(pages.value(0).toLongLong()));
            act = [&] {
                // 20000 characters make the Moahal value large enough to need new pages.
                dc->recordset().setField(QStringLiteral("Moahal"), QString(20000, QChar(0x0640)));
                dc->updateRecord();
            };
        } else if (kind == QLatin1String("damaged")) {
            dc.reset();
            db.reset();
            QFile file(f.dbPath());
            QVERIFY(file.open(QIODevice::ReadWrite));
            // The file must be over 16 KiB, so overwriting 4 KiB that starts 8 KiB before the end
            // stays inside it.
            QVERIFY(file.size() > 16 * 1024);
            file.seek(file.size() - 8 * 1024);
            file.write(QByteArray(4096, '\x5a'));
            file.close();
            // The damaged file is opened again inside the action, so the refusal may come either
            // while opening or while preload reads Name and Moahal.
            act = [&] {
                dc = f.control(RecordSource::of(QStringLiteral("Data2009")));
                dc->recordset().preload({QStringLiteral("Name"), QStringLiteral("Moahal")});
            };
        }

        try {
            act();
            QFAIL("the engine did not refuse");
        } catch (const EngineError &e) {
            QVERIFY2(e.message().contains(says), qPrintable(e.message()));
            // Every message names the file in the form shownPath gives.
            QVERIFY2(e.message().contains(shownPath(f.dbPath())), qPrintable(e.message()));
            // With the path and the row's names taken out, no Latin word may remain.
            QCOMPARE(latinLeftIn(e.message(), f.dbPath(), names), QString());
            // leavesWindowOpen is false only for the table and column rows.
            QCOMPARE(e.leavesWindowOpen(), goesOn);
        }
        if (kind == QLatin1String("readonly") || kind == QLatin1String("folder")) {
            // Found out before anything is typed, too.
            QVERIFY_THROWS_EXCEPTION(EngineError, db->requireWritable());
            readOnly->release();
            // Once the restriction is lifted, a fresh open passes the same check, so the refusal
            // came from the read-only state alone.
            Database::open(f.dbPath(), databasePassword(f.folder()))->requireWritable();
        }
        held.reset();
        readOnly.reset();
        // Nothing of the refused save reached the file.
        if (kind != QLatin1String("damaged") && kind != QLatin1String("full"))
            QCOMPARE(f.nameAt(id), QStringLiteral("قديم"));
    }

    // A save that cannot be made now keeps the edit, or the new row, pending
    // and stores it, once, when tried again; a lock let go within the wait
    // is no failure at all.
    void refusedSaveIsKeptForARetry()
    {
        DataFixture f;
        const qint64 id = f.addEmployee({{QStringLiteral("Name"), QStringLiteral("قديم")}});
        // Closed so that the fixture's connection holds nothing while the lock is held below.
        f.closeDb();
        Database::setBusyTimeout(100);
        auto restore = qScopeGuard([] { Database::setBusyTimeout(5000); });
        auto dc = f.control(RecordSource::of(QStringLiteral("Data2009")));
        Recordset &rs = dc->recordset();
        rs.setField(QStringLiteral("Name"), QStringLiteral("معدل"));
        {
            HeldLock held(f);
            // With the file held and a 100 ms wait, updateRecord fails, and the edit must still be
            // pending afterwards.
            QVERIFY_THROWS_EXCEPTION(EngineError, dc->updateRecord());
            QVERIFY_THROWS_EXCEPTION(EngineError, rs.addNew()); // a move stores first, so it stays
        }
        // The held lock ends with the block; the edit is still pending and unchanged.
        QVERIFY(rs.isDirty());
        QCOMPARE(rs.field(QStringLiteral("Name")).toString(), QStringLiteral("معدل"));
        // The retry now stores the edit.
        dc->updateRecord();
        QCOMPARE(f.nameAt(id), QStringLiteral("معدل"));
        // Closed again before the next held block.
        f.closeDb();

        rs.addNew();
        rs.setField(QStringLiteral("Name"), QStringLiteral("مضاف"));
        {
            HeldLock held(f);
            // refresh first tries to store the pending new row. When that is refused it raises,
            // and the row stays new with its value.
            QVERIFY_THROWS_EXCEPTION(EngineError, dc->refresh());
        }
        QVERIFY(rs.isNewRow());
        QCOMPARE(rs.field(QStringLiteral("Name")).toString(), QStringLiteral("مضاف"));
        dc->refresh();
        // A count of 1 means the row was stored once by the retry and not once per attempt.
        QCOMPARE(f.scalar(QStringLiteral("SELECT count(*) FROM Data2009 WHERE Name=?"), {QStringLiteral("مضاف")}).toInt(), 1);
        f.closeDb();

        // Another program holding the file for a moment is waited for, when
        // the file is opened as when a record is stored.
        dc.reset();
        // Back to a 5 s wait, far longer than the 400 ms the holder keeps the file, so waiting
        // succeeds.
        Database::setBusyTimeout(5000);
        // Runs work while another connection holds an exclusive transaction, which a second thread
        // rolls back after 400 ms. It returns how many milliseconds work took.
        auto briefly = [&](auto &&work) {
            auto holder = Database::open(f.dbPath(), databasePassword(f.folder()));
            holder->exec(QStringLiteral("BEGIN EXCLUSIVE"));
            // The thread takes its own copy of holder for the rollback.
            std::thread release([holder] {
                std::this_thread::sleep_for(std::chrono::milliseconds(400));
                holder->exec(QStringLiteral("ROLLBACK"));
            });
            // The guard joins the thread on every way out, because a std::thread destroyed while
            // still joinable calls std::terminate.
            auto joined = qScopeGuard([&] { release.join(); });
            QElapsedTimer clock;
            clock.start();
            work();
            return clock.elapsed();
        };
        // At least 300 ms means the open waited for the holder instead of failing; the margin
        // under 400 covers the time spent before the clock started.
        QVERIFY(briefly([&] { dc = f.control(RecordSource::of(QStringLiteral("Data2009"))); }) >= 300);
        dc->recordset().setField(QStringLiteral("Name"), QStringLiteral("بعد انتظار"));
        QVERIFY(briefly([&] { dc->updateRecord(); }) >= 300);
        // After the waited store nothing is pending, and the row is in the table once.
        QVERIFY(!dc->recordset().isDirty());
        QCOMPARE(f.scalar(QStringLiteral("SELECT count(*) FROM Data2009 WHERE Name=?"), {QStringLiteral("بعد انتظار")}).toInt(), 1);
    }
};

// Runs every private slot in declaration order, each _data slot before its test, without a GUI.
QTEST_GUILESS_MAIN(TestData)
#include "tst_data.moc"
