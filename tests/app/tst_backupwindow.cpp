/*
 * Tests the backup window registered as Re: its captions, the copy of the program's database to
 * the fake backup path, and the return to the main menu. copyThenReturn is called directly in
 * place of timer1's ticks: the first call copies and sets the counter to 1, and the second tells
 * the clerk where the copy went and closes the window so that Form1 shows again. Failure cases
 * check that an older copy stays byte for byte, that no half-made file is left beside it and that
 * the program quits. Fixture's fake records messages, calls and paths.
 */
#include "app/backupwindow.h"
#include "app/mainmenu.h"
#include "shellstubs.h"
#include "testsupport.h"
#include "app/windows.h"

#include "data/datacontrol.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>


using namespace Qt::StringLiterals;

namespace {
QByteArray contents(const QString &path)
{
    // A missing or unreadable file gives empty bytes, so comparing it with a real copy fails
    // instead of throwing.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}


void write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // A QVERIFY failure here returns from this helper only; the calling test keeps running with
    // the failure recorded.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Everything in the backup copy's folder: the copy and nothing half-made.
QStringList backupFolder(const Fixture &f)
{
    // Hidden files are listed too, so a dot-named temporary file left beside the copy would show
    // up in the comparison.
    return QFileInfo(f.fake.backup).dir().entryList(QDir::Files | QDir::Hidden);
}
} // namespace

class TestBackupWindow : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        Navigator::clearRegistry();
        Navigator::registerWindow(u"Re"_s, createBackupWindow);
        // The real main menu is registered because the window's second call returns to Form1.
        Navigator::registerWindow(u"Form1"_s, createMainMenu);
    }
    void cleanup()
    {
        closeAllWindows();
        Navigator::clearRegistry();
    }

    void look_data()
    {
        QTest::addColumn<QString>("backup");
        QTest::addColumn<QString>("caption");
        // The Windows row keeps the drive as written; the Linux row wraps the folder in U+202A and
        // U+202C, the left-to-right embedding and pop marks, so that the path reads left to right
        // inside the Arabic caption.
        QTest::newRow("Windows") << u"c:\\Kestrin2015.mdb"_s << u"c:\\        يتــم الآن نسخ الملف على الــ  "_s;
        // Elsewhere the caption names the folder the copy really goes to.
        QTest::newRow("Linux") << u"/home/clerk/Kestrin2015.mdb"_s
                               << u"\u202A/home/clerk\u202C        يتــم الآن نسخ الملف على الــ  "_s;
    }

    void look()
    {
        QFETCH(QString, backup);
        QFETCH(QString, caption);
        Fixture f;
        f.fake.backup = backup;
        auto *w = qobject_cast<BackupWindow *>(Navigator::show(u"Re"_s));
        QVERIFY(w);
        QVERIFY(w->windowFlags() & Qt::FramelessWindowHint);
        // 4680/15 by 1965/15 gives 312 by 131 pixels.
        QCOMPARE(w->size(), QSize(4680 / 15, 1965 / 15));
        QCOMPARE(w->findChild<QLabel *>(u"Label1_0"_s)->text(), caption);
        QCOMPARE(w->findChild<QLabel *>(u"Label1_1"_s)->text(), u"Kestrin2015   باســــــــــــــــــم"_s);
        // timer1 starts at 700 ms with the counter at zero; copies shows the first call changing
        // these to 1000 ms and 1.
        QCOMPARE(w->timer1()->interval(), 700);
        QVERIFY(w->timer1()->isActive());
        QCOMPARE(w->counter(), qint16(0));
    }

    void copies_data()
    {
        QTest::addColumn<bool>("older");
        QTest::newRow("no older copy") << false;
        QTest::newRow("older copy replaced") << true;
    }

    void copies()
    {
        QFETCH(bool, older);
        Fixture f;
        // The older copy is shorter than the database, so the byte comparison also catches a copy
        // written over it without being cut to length.
        if (older)
            write(f.fake.backup, QByteArray("an older, shorter copy"));
        auto *w = qobject_cast<BackupWindow *>(Navigator::show(u"Re"_s));

        w->copyThenReturn();
        QCOMPARE(w->counter(), qint16(1));
        QCOMPARE(w->timer1()->interval(), 1000);
        const QByteArray original = contents(f.dbPath());
        QVERIFY(original.size() > 1000);
        QCOMPARE(contents(f.fake.backup), original);
        // Only the copy's own name may remain, with no temporary file beside it.
        QCOMPARE(backupFolder(f), QStringList{u"Kestrin2015.mdb"_s});
        QVERIFY(f.fake.messages.isEmpty());
        // The first call does not bring back the menu yet.
        QVERIFY(!Navigator::find(u"Form1"_s));
        // The window says in one line where the copy went.
        QCOMPARE(w->findChild<QLabel *>(u"Label1_0"_s)->text(), u"نسخ الملف إلى "_s + shownPath(f.fake.backup));
        // Once the copy is done the second caption is empty and the first names the copy's place.
        QVERIFY(w->findChild<QLabel *>(u"Label1_1"_s)->text().isEmpty());

        // The copy is a database in its own right.
        QVERIFY(Database::open(f.fake.backup, databasePassword(f.folder()))->hasTable(u"REP"_s));
    }

    // Where the copy went is read whole, a clerk's long home folder included.
    void doneLineWhole_data()
    {
        QTest::addColumn<QString>("folder"); // under the fixture's folder
        QTest::newRow("short") << u"c"_s;
        QTest::newRow("long home folder") << u"home/administrator.of.the.examinations.office/backup copies"_s;
    }
    void doneLineWhole()
    {
        QFETCH(QString, folder);
        Fixture f;
        QVERIFY(QDir(f.folder()).mkpath(folder));
        f.fake.backup = f.folder() + u'/' + folder + u"/Kestrin2015.mdb"_s;
        auto *w = qobject_cast<BackupWindow *>(Navigator::show(u"Re"_s));
        w->copyThenReturn();
        QCOMPARE(contents(f.fake.backup), contents(f.dbPath()));
        auto *line = w->findChild<QLabel *>(u"Label1_0"_s);
        QCOMPARE(line->text(), backupDoneCaption(f.fake.backup));
        // The long row checks that a long path still fits: the line keeps at least a 9-point font,
        // its wrapped text fits the label's contents rectangle, and the label lies inside the
        // window.
        QVERIFY(line->font().pointSizeF() >= 9);
        const QRect room = line->contentsRect();
        const int flags = Qt::AlignCenter | (line->wordWrap() ? Qt::TextWordWrap : 0);
        const QRect need = QFontMetrics(line->font()).boundingRect(room, flags, line->text());
        QVERIFY2(need.width() <= room.width() && need.height() <= room.height(), qPrintable(line->text()));
        QVERIFY(w->rect().contains(line->geometry()));
    }

    void menuBackAfterSecondTick()
    {
        Fixture f;
        f.exec(u"UPDATE REP SET Repeat = 1"_s);
        QPointer<BackupWindow> w = qobject_cast<BackupWindow *>(Navigator::show(u"Re"_s));
        w->copyThenReturn();
        // The first call copies without a message; the message comes with the second call.
        QVERIFY(f.fake.messages.isEmpty());
        // The clerk is told, in words that wait to be read, where the copy is.
        f.fake.onMessage = [&](const QString &) { QVERIFY(w && w->isVisible()); };
        w->copyThenReturn();
        QCOMPARE(f.fake.messages, QStringList{backupDoneMessage(f.fake.backup)});
        QVERIFY(backupDoneMessage(f.fake.backup).contains(shownPath(f.fake.backup)));
        // The window closes itself after the message and is deleted on the deferred-delete pass.
        settle();
        QVERIFY(w.isNull());
        auto *menu = qobject_cast<MainMenu *>(Navigator::find(u"Form1"_s));
        QVERIFY(menu);
        QVERIFY(menu->isVisible());
        // The menu comes back with its data connection open and its timer running.
        QVERIFY(menu->data1()->isOpen());
        QVERIFY(menu->timer1()->isActive()); // its check runs again
    }

    // Started from another folder that holds an office's old file under the
    // database's name: the copy is still of the database the windows use.
    void copiesProgramDatabaseWhateverTheWorkingDirectory()
    {
        Fixture f;
        QTemporaryDir elsewhere;
        // The working directory points at a folder holding a file under the database's name, so a
        // copy made from that folder would not match f.dbPath().
        f.fake.workDir = elsewhere.path();
        write(elsewhere.filePath(u"DataSchoolIn.mdb"_s), QByteArray("\x00\x01\x00\x00Standard Jet DB"));
        write(f.fake.backup, QByteArray("the office's previous copy"));
        auto *w = qobject_cast<BackupWindow *>(Navigator::show(u"Re"_s));
        w->copyThenReturn();
        QVERIFY(f.fake.messages.isEmpty());
        QCOMPARE(contents(f.fake.backup), contents(f.dbPath()));
    }

    void notTheProgramDatabaseKeepsOlderCopy_data()
    {
        QTest::addColumn<QString>("source"); // what lies under the database's name
        QTest::newRow("missing") << u"missing"_s;
        QTest::newRow("an Access file") << u"access"_s;
        QTest::newRow("another key") << u"another key"_s;
        QTest::newRow("no program tables") << u"empty database"_s;
    }

    void notTheProgramDatabaseKeepsOlderCopy()
    {
        QFETCH(QString, source);
        Fixture f;
        closeAllWindows();
        // The database file is removed; each row then puts nothing, a Jet-style header padded to
        // 4096 bytes, a database under another key, or one under the program's key without REP in
        // its place.
        QVERIFY(QFile::remove(f.dbPath()));
        if (source == u"access"_s)
            write(f.dbPath(), QByteArray("\x00\x01\x00\x00Standard Jet DB").leftJustified(4096, '\0'));
        else if (source == u"another key"_s)
            Database::create(f.dbPath(), u"not the program's key"_s)->exec(u"CREATE TABLE REP (ID INTEGER PRIMARY KEY)"_s);
        else if (source == u"empty database"_s)
            Database::create(f.dbPath(), databasePassword(f.folder()))->exec(u"CREATE TABLE other (ID INTEGER PRIMARY KEY)"_s);
        const QByteArray older("the office's previous copy");
        write(f.fake.backup, older);
        auto *w = qobject_cast<BackupWindow *>(Navigator::show(u"Re"_s));

        w->copyThenReturn();
        // Exactly one message naming the database's path, one quit call and a stopped timer; the
        // older copy's bytes and the folder listing stay as they were.
        QCOMPARE(f.fake.messages.size(), 1);
        const QString message = f.fake.messages.first();
        QVERIFY2(message.contains(shownPath(f.dbPath())), qPrintable(message));
        QCOMPARE(f.fake.calls, QStringList{u"quit"_s});
        QCOMPARE(contents(f.fake.backup), older);
        QCOMPARE(backupFolder(f), QStringList{u"Kestrin2015.mdb"_s});
        QVERIFY(!w->timer1()->isActive());
    }

    void unwritablePlaceKeepsOlderCopy()
    {
        Fixture f;
        // The copy's place is a folder that does not exist: nothing can be written.
        f.fake.backup = f.folder() + u"/no such folder/Kestrin2015.mdb"_s;
        auto *w = qobject_cast<BackupWindow *>(Navigator::show(u"Re"_s));
        w->copyThenReturn();
        QCOMPARE(f.fake.messages.size(), 1);
        // The message names the copy's file name, and nothing is created at the missing folder.
        QVERIFY(f.fake.messages.first().contains(u"Kestrin2015.mdb"_s));
        QCOMPARE(f.fake.calls, QStringList{u"quit"_s});
        QVERIFY(!QFile::exists(f.fake.backup));
    }

    void releasesMenuConnectionFirst()
    {
        Fixture f;
        f.exec(u"UPDATE REP SET Repeat = 1"_s);
        auto *menu = qobject_cast<MainMenu *>(Navigator::show(u"Form1"_s));
        QVERIFY(menu->data1()->isOpen());
        // The reloaded slot records, at the moment data1 lets go, whether it is closed and whether
        // the copy exists yet; both flags start on the failing value, so a missing signal fails
        // the test.
        bool copyThereAtRelease = true;
        bool released = false;
        connect(menu->data1(), &DataControl::reloaded, this, [&] {
            released = !menu->data1()->isOpen();
            copyThereAtRelease = QFile::exists(f.fake.backup);
        });

        auto *w = qobject_cast<BackupWindow *>(Navigator::show(u"Re"_s));
        w->copyThenReturn();
        QVERIFY(released);
        // The menu's connection is released before the copy is written, and afterwards its
        // database name and record source are empty.
        QVERIFY(!copyThereAtRelease);
        QVERIFY(menu->data1()->databaseName().isEmpty());
        QVERIFY(menu->data1()->recordSource().isEmpty());
        QCOMPARE(contents(f.fake.backup), contents(f.dbPath()));
    }

    // The copy holds every record under the same key as the database: only
    // its owner may read it, as only the owner reads the database.
    void copyIsAsPrivateAsTheDatabase_data()
    {
        QTest::addColumn<bool>("older");
        QTest::newRow("new copy") << false;
        QTest::newRow("older copy readable by all") << true;
    }
    void copyIsAsPrivateAsTheDatabase()
    {
        QFETCH(bool, older);
        Fixture f;
        f.exec(u"UPDATE REP SET Repeat = 1"_s); // a stored change: the file as it is used
        // The database is owner-only (0600), and the copy must end the same even when an older
        // copy was readable by group and others (0644), so replacing that file must not keep its
        // mode.
        QCOMPARE(fileMode(f.dbPath()), 0600);
        if (older) {
            write(f.fake.backup, QByteArray("an older copy"));
            QVERIFY(QFile::setPermissions(f.fake.backup, QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                             | QFileDevice::ReadGroup | QFileDevice::ReadOther));
            QCOMPARE(fileMode(f.fake.backup), 0644);
        }
        auto *w = qobject_cast<BackupWindow *>(Navigator::show(u"Re"_s));
        w->copyThenReturn();
        QVERIFY(f.fake.messages.isEmpty());
        QCOMPARE(contents(f.fake.backup), contents(f.dbPath()));
        QCOMPARE(fileMode(f.fake.backup), 0600);
    }
};

QTEST_MAIN(TestBackupWindow)
#include "tst_backupwindow.moc"
