/*
 * Checks that FileReplace writes to a temporary file in the target's own folder and puts it in the
 * target's place only on commit. Each case works in a fresh QTemporaryDir. Once the FileReplace
 * object is out of scope, each case lists the folder including hidden entries, so any temporary
 * left behind shows up. The cases cover commit with Replace or Keep, a missing or unwritable
 * folder, a commit refused or never made, and a chosen name pattern for the temporary.
 */
#include "data/filereplace.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

// A file put in place of another is there whole or not at all, and nothing
// is left beside it.
class TestFileReplace : public QObject
{
    Q_OBJECT

    static void write(const QString &file, const QByteArray &bytes)
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Compares the count written with the size, so a short write fails the case.
        QCOMPARE(f.write(bytes), bytes.size());
    }
    static QByteArray read(const QString &file)
    {
        QFile f(file);
        // Returns empty when the file cannot be opened, so a missing target compares equal to an
        // empty QByteArray.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Hidden names too: the temporaries start with a dot.
    static QStringList entries(const QString &folder)
    {
        QStringList e = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        // Sorted, so the comparison with an expected list does not depend on the directory's
        // order.
        e.sort();
        return e;
    }

private slots:
    void commits_data()
    {
        QTest::addColumn<bool>("targetThere");
        QTest::addColumn<bool>("keep");
        QTest::addColumn<bool>("placed");
        // Keep refuses to overwrite a file that is already there, so only the last row expects
        // commit to return false.
        QTest::newRow("new file") << false << false << true;
        QTest::newRow("replaces a file") << true << false << true;
        QTest::newRow("keep: new file") << false << true << true;
        QTest::newRow("keep: a file is there") << true << true << false;
    }
    void commits()
    {
        QFETCH(bool, targetThere);
        QFETCH(bool, keep);
        QFETCH(bool, placed);
        QTemporaryDir dir;
        const QString target = dir.filePath(u"out.db"_s);
        if (targetThere) {
            write(target, "old");
            // The old file is made readable by others, so the check below shows that its modes are
            // not carried over.
            QVERIFY(QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther));
        }
        {
            FileReplace file(target);
            QVERIFY(file.create());
            // The temporary must sit in the target's own folder.
            QCOMPARE(QFileInfo(file.temporaryPath()).absolutePath(), dir.path());
            write(file.temporaryPath(), "new");
            QCOMPARE(read(target), targetThere ? QByteArray("old") : QByteArray()); // nothing seen before commit
            QCOMPARE(file.commit(QFileDevice::ReadOwner | QFileDevice::WriteOwner,
                                 keep ? FileReplace::Existing::Keep : FileReplace::Existing::Replace),
                     placed);
            // errorString is empty exactly when commit succeeded.
            QCOMPARE(file.errorString().isEmpty(), placed);
        }
        QCOMPARE(read(target), placed ? QByteArray("new") : QByteArray("old"));
        if (placed)
            // Owner, group and others as given; an older file's modes do not carry over.
            QCOMPARE(QFile::permissions(target) & QFileDevice::Permissions(0x7077),
                     QFileDevice::Permissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        // Only the target remains: by now the temporary has either been placed or removed.
        QCOMPARE(entries(dir.path()), QStringList{u"out.db"_s});
    }

    void folderMissing()
    {
        QTemporaryDir dir;
        FileReplace file(dir.filePath(u"no such folder/out.db"_s));
        // create fails at once when the folder is missing, leaving no temporary path and giving a
        // reason.
        QVERIFY(!file.create());
        QVERIFY(!file.errorString().isEmpty());
        QVERIFY(file.temporaryPath().isEmpty());
        // commit after a failed create fails too, instead of writing anything.
        QVERIFY(!file.commit(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        QVERIFY(entries(dir.path()).isEmpty());
    }

    void folderNotWritable()
    {
        QTemporaryDir dir;
        const QString target = dir.filePath(u"out.db"_s);
        write(target, "old");
        // With write permission gone, an ordinary user cannot create the temporary in this folder.
        QVERIFY(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        // The superuser writes into any folder of a disc; /proc takes no file from anyone.
        const bool asOwner = !QFileInfo(dir.path()).isWritable();
        // If the folder is still writable, the test runs as superuser, and the refusal is checked
        // under /proc instead.
        const QString refused = asOwner ? target : u"/proc/velmora-filereplace.db"_s;
        bool created = true;
        QString why;
        {
            FileReplace file(refused);
            created = file.create();
            why = file.errorString();
        }
        // Restored before any check, because a failing QVERIFY returns at once, and QTemporaryDir
        // could then not remove the folder's contents.
        QVERIFY(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        QVERIFY(!created);
        QVERIFY(!why.isEmpty());
        // The refused path must not have appeared, unless it is the target, which was there from
        // the start.
        QVERIFY(!QFileInfo::exists(refused) || refused == target);
        QCOMPARE(read(target), QByteArray("old"));
        QCOMPARE(entries(dir.path()), QStringList{u"out.db"_s});
    }

    // Written half way, then given up (an error thrown past it), or the last
    // step refused: the target as it was and no temporary left.
    void failureLeavesTargetAsItWas_data()
    {
        QTest::addColumn<bool>("commitRefused");
        QTest::newRow("given up mid-write") << false;
        QTest::newRow("rename refused") << true;
    }
    void failureLeavesTargetAsItWas()
    {
        QFETCH(bool, commitRefused);
        QTemporaryDir dir;
        const QString target = dir.filePath(u"out.db"_s);
        if (commitRefused) {
            // A folder that holds a file cannot be renamed over.
            QVERIFY(QDir(dir.path()).mkpath(u"out.db"_s));
            write(target + u"/inside"_s, "old");
        } else {
            write(target, "old");
        }
        {
            FileReplace file(target);
            QVERIFY(file.create());
            write(file.temporaryPath(), "half");
            if (commitRefused) {
                QVERIFY(!file.commit(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
                QVERIFY(!file.errorString().isEmpty());
                // A refused commit removes its temporary at once, before the object is destroyed.
                QVERIFY(!QFile::exists(file.temporaryPath()));
            }
        }
        // In the mid-write row the object is destroyed without any commit, and that alone must
        // remove the temporary.
        QCOMPARE(entries(dir.path()), QStringList{u"out.db"_s});
        QCOMPARE(read(commitRefused ? target + u"/inside"_s : target), QByteArray("old"));
    }

    void temporaryNamed()
    {
        QTemporaryDir dir;
        // The second argument is a name pattern: the parts before and after XXXXXX must appear in
        // the temporary's name.
        FileReplace file(dir.filePath(u"out.pdf"_s), u"out.pdf.XXXXXX.part"_s);
        QVERIFY(file.create());
        const QString name = QFileInfo(file.temporaryPath()).fileName();
        QVERIFY2(name.startsWith(u"out.pdf."_s) && name.endsWith(u".part"_s), qPrintable(name));
    }
};

QTEST_GUILESS_MAIN(TestFileReplace)
#include "tst_filereplace.moc"
