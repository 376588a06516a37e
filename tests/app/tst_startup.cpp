#include "app/mainmenu.h"
#include "app/startup.h"
#include "kit/clerkquestions.h"
#include "app/windows.h"
#include "shellstubs.h"
#include "testsupport.h"

#include <QApplication>
#include <QDirIterator>
#include <QMessageBox>
#include <QAbstractButton>
#include <QTimer>
#include <QTest>

using namespace Qt::StringLiterals;


// Starting the windows: one copy of the program per database file, a file
// that cannot be written said at once, a fatal error ended with status 1.
class TestStartup : public QObject
{
    Q_OBJECT
private slots:
    void init() { registerMenuAlone(); }
    void cleanup()
    {
        closeAllWindows();
        Navigator::clearRegistry();
    }

    // The question after another clerk's change: who, when, their values
    // beside the clerk's, and each button's meaning; closing decides nothing.
    void conflictQuestion_data()
    {
        QTest::addColumn<bool>("deleted");
        QTest::addColumn<int>("button"); // 0, 1, or -1 for closing the box
        QTest::addColumn<int>("choice");
        QTest::newRow("keep theirs") << false << 0 << int(ConflictChoice::KeepTheirs);
        QTest::newRow("store mine") << false << 1 << int(ConflictChoice::StoreMine);
        QTest::newRow("closed") << false << -1 << int(ConflictChoice::Undecided);
        QTest::newRow("deleted, as new") << true << 0 << int(ConflictChoice::StoreAsNew);
        QTest::newRow("deleted, dropped") << true << 1 << int(ConflictChoice::Drop);
        QTest::newRow("deleted, closed") << true << -1 << int(ConflictChoice::Undecided);
    }
    void conflictQuestion()
    {
        QFETCH(bool, deleted);
        QFETCH(int, button);
        QFETCH(int, choice);
        RecordConflict c;
        c.table = u"Data2009"_s;
        c.key = 7;
        c.deleted = deleted;
        c.changedBy = u"clerk1"_s;
        c.changedAt = u"2026-12-13 10:15:00.123+00"_s;
        if (!deleted)
            c.theirs = {{u"Tel"_s, u"0111"_s}, {u"Name"_s, u"أحمد محمود"_s}};
        c.mine = {{u"Name"_s, u"أحمد محمود علي"_s}};
        QString text;
        QTimer::singleShot(0, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            text = box->text();
            const auto buttons = box->buttons();
            QList<QAbstractButton *> ordered;
            for (QAbstractButton *b : buttons)
                if (box->buttonRole(b) != QMessageBox::RejectRole)
                    ordered << b;
            std::sort(ordered.begin(), ordered.end(), [box](QAbstractButton *a, QAbstractButton *b) {
                return box->buttonRole(a) < box->buttonRole(b); // the accepting one first
            });
            if (button < 0)
                box->reject();
            else
                ordered.at(button)->click();
        });
        QCOMPARE(int(askAboutConflict(c)), choice);
        if (deleted) {
            // Who deleted it, when the server logged it.
            QVERIFY2(text.contains(u"حذف الموظف"_s) && text.contains(u"clerk1"_s), qPrintable(text));
        } else {
            QVERIFY2(text.contains(u"clerk1"_s) && text.contains(u"2026-12-13 10:15:00"_s), qPrintable(text));
            QVERIFY2(text.contains(u"الاسم: عنده «أحمد محمود»، وكتبت أنت «أحمد محمود علي»"_s), qPrintable(text));
        }
    }

    void secondCopyIsRefused()
    {
        Fixture f;
        f.closeDb();
        // The first copy is another process, holding the file.
        std::unique_ptr<QProcess> first = childrole::start(u"hold-lock"_s, f.dbPath());
        QVERIFY(first);
        const auto before = folderDigest(f.folder());
        QVERIFY(before.contains(u"DataSchoolIn.mdb.lock"_s));

        QVERIFY(!claimDatabase());
        QCOMPARE(f.fake.messages.size(), 1);
        const QString said = f.fake.messages.constFirst();
        QVERIFY2(said.startsWith(u"البرنامج مفتوح بالفعل على ملف البيانات "_s), qPrintable(said));
        QVERIFY2(said.contains(shownPath(f.dbPath())), qPrintable(said));
        QCOMPARE(folderDigest(f.folder()), before);
        QVERIFY(QApplication::topLevelWidgets().isEmpty());

        // The first copy dies without a word (a crash, the power gone): the
        // next start takes its lock over.
        childrole::kill(*first);
        std::unique_ptr<DatabaseLock> claim = claimDatabase();
        QVERIFY(claim);
        QCOMPARE(f.fake.messages.size(), 1);
        // Held now by this copy: another start in the meantime is refused too.
        QVERIFY(!claimDatabase());
        QCOMPARE(f.fake.messages.size(), 2);
    }

    void unwritableDatabaseIsSaidAtStart_data()
    {
        QTest::addColumn<bool>("folder");
        QTest::newRow("read-only file") << false;
        QTest::newRow("read-only folder") << true;
    }
    void unwritableDatabaseIsSaidAtStart()
    {
        QFETCH(bool, folder);
        Fixture f;
        f.exec(u"UPDATE REP SET Repeat = 1"_s);
        f.closeDb();
        const auto before = folderDigest(f.folder());
        ReadOnly readOnly(folder ? f.folder() : f.dbPath());
        if (!readOnly.ok())
            QSKIP("this machine cannot make a file read-only for this user (no chattr +i)");

        if (folder) {
            // No lock can be made beside the file: said so, not "already open".
            QVERIFY(!claimDatabase());
            QCOMPARE(f.fake.messages.size(), 1);
            QVERIFY2(f.fake.messages.constFirst().contains(u"مجلده للقراءة فقط"_s), qPrintable(f.fake.messages.constFirst()));
            f.fake.messages.clear();
        }
        // The menu's load step finds it out before anything is typed, and
        // the program ends with a failure status.
        Navigator::show(u"Form1"_s);
        settle();
        QCOMPARE(f.fake.messages.size(), 1);
        const QString said = f.fake.messages.constFirst();
        QVERIFY2(said.startsWith(u"لا يمكن الكتابة في ملف قاعدة البيانات "_s), qPrintable(said));
        QVERIFY2(said.contains(folder ? u"مجلده للقراءة فقط"_s : u"الملف للقراءة فقط"_s), qPrintable(said));
        QVERIFY2(said.contains(shownPath(f.dbPath())), qPrintable(said));
        QCOMPARE(f.fake.quitCount, 1);
        QCOMPARE(f.fake.exitStatus, 1);
        QVERIFY(!Navigator::find(u"Form1"_s));
        readOnly.release();
        QCOMPARE(folderDigest(f.folder()), before);
    }

    // The real platform's end after a fatal error, asked (as a failing load
    // step asks it) before the event loop runs. Last: the real platform ends
    // only once per process.
    void fatalErrorEndsWithStatusOne()
    {
        systemPlatform()->quit(1);
        QCOMPARE(QCoreApplication::exec(), 1);
    }
};

VELMORA_TEST_MAIN_WITH_CHILDREN(TestStartup)

#include "tst_startup.moc"
