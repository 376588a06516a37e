#include "app/commandline.h"
#include "data/database.h"
#include "data/databaselock.h"
#include "data/newdatabase.h"

#include "accessdamage.h"
#include "datafixture.h"

#include <QFontDatabase>
#include <QProcess>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const QString fixtures = QStringLiteral(VELMORA_IMPORT_FIXTURES);


// The program copied into a folder of its own, with its database: what
// "from the program's folder" means.
struct ProgramFolder
{
    QTemporaryDir dir;
    QString program;

    ProgramFolder()
    {
        program = dir.filePath(u"velmora"_s);
        QFile::copy(QStringLiteral(VELMORA_PROGRAM), program);
        QFile::setPermissions(program, QFile::permissions(program) | QFile::ExeOwner);
        createDatabase(database(), databasePassword(dir.path()));
    }
    QString database() const { return databasePath(dir.path()); }
    qint64 staff() const
    {
        auto st = Database::open(database(), databasePassword(dir.path()), true)->prepare(u"SELECT count(*) FROM Data2009"_s);
        st.step();
        return st.value(0).toLongLong();
    }

    struct Result
    {
        int code = -1;
        QString out, err;
    };
    Result run(const QStringList &args) const
    {
        QProcess p;
        p.setWorkingDirectory(dir.path());
        p.start(program, args);
        p.waitForFinished(120000);
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                QString::fromLocal8Bit(p.readAllStandardOutput()), QString::fromLocal8Bit(p.readAllStandardError())};
    }
};

} // namespace

class TestImportCommand : public QObject
{
    Q_OBJECT
private slots:
    void decides_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("replace");
        QTest::addColumn<QString>("password");
        using M = CommandLine::Mode;
        auto row = [](const char *name, QStringList args, M mode, const QString &error = {}, bool replace = false,
                      const QString &password = {}) {
            args.prepend(u"velmora"_s);
            QTest::newRow(name) << args << int(mode) << error << replace << password;
        };
        row("import", {u"--import"_s, u"old.mdb"_s}, M::Import);
        row("with password and replace", {u"--import"_s, u"old.mdb"_s, u"--password"_s, u"P w"_s, u"--replace"_s},
            M::Import, {}, true, u"P w"_s);
        row("replace first", {u"--replace"_s, u"--import=old.mdb"_s}, M::Import, {}, true);
        row("no file", {u"--import"_s}, M::Usage, u"القيمة ناقصة بعد --import"_s);
        row("empty file", {u"--import"_s, u""_s}, M::Usage, u"القيمة بعد --import فارغة."_s);
        row("empty password", {u"--import"_s, u"old.mdb"_s, u"--password"_s, u""_s}, M::Usage,
            u"القيمة بعد --password فارغة."_s);
        row("password alone", {u"--password"_s, u"x"_s}, M::Usage, u"الخيار --password يصحب --import وحده."_s);
        row("replace alone", {u"--replace"_s}, M::Usage, u"الخيار --replace يصحب --import أو --copy-from أو --backup."_s);
        row("with a report", {u"--import"_s, u"old.mdb"_s, u"--report"_s, u"Sdata.rpt"_s, u"--pdf"_s, u"o.pdf"_s},
            M::Usage, u"الاستيراد (--import) أمر وحده، لا يجتمع مع --report أو --select."_s);
        row("with a pdf", {u"--import"_s, u"old.mdb"_s, u"--pdf"_s, u"o.pdf"_s}, M::Usage,
            u"الخيار --pdf لا يصحب --import."_s);
        row("twice", {u"--import"_s, u"a.mdb"_s, u"--import"_s, u"b.mdb"_s}, M::Usage, u"الخيار --import مكرر."_s);
    }
    void decides()
    {
        QFETCH(QStringList, args);
        QFETCH(int, mode);
        QFETCH(QString, error);
        QFETCH(bool, replace);
        QFETCH(QString, password);
        const CommandLine c = CommandLine::parse(args);
        QCOMPARE(int(c.mode), mode);
        QCOMPARE(c.error, error);
        QVERIFY(!c.opensWindows());
        if (c.mode == CommandLine::Mode::Import) {
            QCOMPARE(c.replace, replace);
            QCOMPARE(c.password.value_or(QString()), password);
            QCOMPARE(c.password.has_value(), !password.isEmpty());
        }
    }

    void importsFromTheProgramFolder()
    {
        ProgramFolder folder;
        const auto done = folder.run({u"--import"_s, fixtures + u"/access-small.mdb"_s});
        QCOMPARE(done.code, 0);
        QVERIFY2(done.out.contains(u"تقرير استيراد ملف Access"_s), qPrintable(done.out));
        QVERIFY(done.out.contains(u"Data2009: قرئ 40، كتب 40"_s));
        QVERIFY(done.out.contains(u"Sery1: يبني البرنامج Sery1 بنفسه"_s));
        // The empty title, and the dates typed day or month first that read both ways.
        QVERIFY2(done.out.contains(u"سجلات تحتاج مراجعة ("_s), qPrintable(done.out));
        QVERIFY(done.out.contains(u"عنوان الكشف هو العنوان الفارغ"_s));
        QVERIFY(done.out.contains(u"تاريخ يقرأ على وجهين (اليوم أولاً أو الشهر أولاً)"_s));
        // The records the employee window will hold; without the face on
        // this machine only the first record's title and year hold it.
        const bool face = QFontDatabase::families().contains(u"AGA Juhyna Regular"_s);
        QCOMPARE(done.out.contains(u"لم يفحص عرض الأسماء"_s), !face);
        QVERIFY(done.out.contains(face ? u"سجلات لا تسمح نافذة العاملين بمغادرتها قبل تصحيحها ("_s
                                       : u"سجلات لا تسمح نافذة العاملين بمغادرتها قبل تصحيحها (1):"_s));
        QCOMPARE(folder.staff(), qint64(40));
        QVERIFY(!QFile::exists(DatabaseLock::lockPath(folder.database())));

        // Now the database holds staff: replaced only with --replace.
        const QByteArray before = fileBytes(folder.database());
        const auto refused = folder.run({u"--import"_s, fixtures + u"/access-edge.mdb"_s});
        QCOMPARE(refused.code, 1);
        QVERIFY(refused.err.contains(u"40 سجلاً"_s));
        QVERIFY(refused.err.contains(u"--replace"_s));
        QVERIFY(refused.out.isEmpty());
        QCOMPARE(fileBytes(folder.database()), before);

        const auto replaced = folder.run({u"--import"_s, fixtures + u"/access-edge.mdb"_s, u"--replace"_s});
        QCOMPARE(replaced.code, 0);
        QVERIFY(replaced.out.contains(u"حفظت قاعدة البيانات السابقة باسم"_s));
        QVERIFY(replaced.out.contains(u"Data2009، الصف 5: عبير كمال منصور"_s));
        QCOMPARE(folder.staff(), qint64(17));
    }

    // A damaged file: refused in Arabic alone (none of the library's
    // English), status 1, the database as it was, nothing left beside it.
    void damagedFileIsRefused_data()
    {
        QTest::addColumn<QString>("damage");
        for (const QString &damage : {u"the last page cut off"_s, u"the catalogue zeroed"_s, u"a staff page zeroed"_s,
                                      u"version byte read as Jet 3"_s})
            QTest::newRow(qPrintable(damage)) << damage;
    }
    void damagedFileIsRefused()
    {
        QFETCH(QString, damage);
        const QByteArray bytes = jettesting::damagedAccessFile(fileBytes(fixtures + u"/access-small.mdb"_s), damage);
        QVERIFY(!bytes.isEmpty());
        ProgramFolder folder;
        const QString source = folder.dir.filePath(u"old.mdb"_s);
        {
            QFile out(source);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(bytes);
        }
        const QDir dir(folder.dir.path());
        const QStringList filesBefore = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
        const QByteArray before = fileBytes(folder.database());
        // Qt itself warns in English where a desktop session would have set this.
        QTemporaryDir runtime;
        QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QByteArray sessionRuntime = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
        auto restore = qScopeGuard([&] {
            if (sessionRuntime.isEmpty())
                qunsetenv("XDG_RUNTIME_DIR");
            else
                qputenv("XDG_RUNTIME_DIR", sessionRuntime);
        });
        const auto refused = folder.run({u"--import"_s, source, u"--replace"_s});
        QCOMPARE(refused.code, 1);
        QVERIFY2(refused.err.startsWith(u"ملف Access تالف أو ناقص"_s), qPrintable(refused.err));
        QVERIFY(refused.err.contains(source));
        for (const QString &line : refused.err.split(u'\n', Qt::SkipEmptyParts)) {
            bool arabic = false;
            for (QChar c : line)
                arabic = arabic || c.script() == QChar::Script_Arabic;
            QVERIFY2(arabic, qPrintable(line));
        }
        QVERIFY(refused.out.isEmpty());
        QCOMPARE(fileBytes(folder.database()), before);
        QCOMPARE(dir.entryList(QDir::Files | QDir::Hidden | QDir::System), filesBefore);
    }

    void refusedWhileTheWindowsHoldTheDatabase()
    {
        ProgramFolder folder;
        const QByteArray before = fileBytes(folder.database());
        DatabaseLock windows(folder.database()); // held by this process, as the windows hold it
        QVERIFY(windows.tryLock());
        const auto refused = folder.run({u"--import"_s, fixtures + u"/access-small.mdb"_s, u"--replace"_s});
        QCOMPARE(refused.code, 1);
        QVERIFY2(refused.err.contains(u"نوافذ البرنامج مفتوحة"_s), qPrintable(refused.err));
        QCOMPARE(fileBytes(folder.database()), before);
        windows.unlock();
        QCOMPARE(folder.run({u"--import"_s, fixtures + u"/access-small.mdb"_s}).code, 0);
    }

    // Killed while it works, the import leaves the database as it was; killed
    // after putting the new one in place, the import is whole.
    void killedHalfwayChangesNothing()
    {
        ProgramFolder folder;
        QVERIFY(folder.run({u"--import"_s, fixtures + u"/access97-cp1256.mdb"_s}).code == 0);
        const QByteArray before = fileBytes(folder.database());
        QDir dir(folder.dir.path());
        for (const QString &copy : dir.entryList({u"DataSchoolIn-*.mdb"_s}, QDir::Files))
            QFile::remove(dir.filePath(copy)); // the delivered file the first import replaced
        int halfway = 0;
        for (int attempt = 0; attempt < 40 && halfway < 3; ++attempt) {
            QProcess p;
            p.setWorkingDirectory(dir.path());
            p.start(folder.program, {u"--import"_s, fixtures + u"/access-edge.mdb"_s, u"--replace"_s});
            QVERIFY(p.waitForStarted());
            bool killed = false;
            // Killed as soon as the new database is being built beside the current one.
            while (!p.waitForFinished(1)) {
                if (!dir.entryList({u".DataSchoolIn.mdb.import-*"_s}, QDir::Files | QDir::Hidden).isEmpty()) {
                    p.kill();
                    p.waitForFinished();
                    killed = true;
                    break;
                }
            }
            const QStringList copies = dir.entryList({u"DataSchoolIn-*.mdb"_s}, QDir::Files);
            if (fileBytes(folder.database()) == before) {
                QVERIFY(killed);
                // Killed between keeping the copy and the swap: the copy is the same file.
                for (const QString &copy : copies) {
                    QCOMPARE(fileBytes(dir.filePath(copy)), before);
                    QFile::remove(dir.filePath(copy));
                }
                ++halfway;
            } else {
                // Done before the kill: the whole new file, and the old one kept.
                QCOMPARE(folder.staff(), qint64(17));
                QCOMPARE(copies.size(), 1);
                QCOMPARE(fileBytes(dir.filePath(copies.first())), before);
                QFile::remove(folder.database());
                QVERIFY(QFile::rename(dir.filePath(copies.first()), folder.database()));
            }
            for (const QString &junk : dir.entryList({u".DataSchoolIn.mdb.import-*"_s}, QDir::Files | QDir::Hidden))
                QFile::remove(dir.filePath(junk));
            QFile::remove(DatabaseLock::lockPath(folder.database()));
        }
        QVERIFY2(halfway > 0, "no import was caught half way");
        QCOMPARE(folder.staff(), qint64(40));
    }

    void passwordIsCheckedAndNeverShown()
    {
        ProgramFolder folder;
        // This office has its own database password, not the old file's.
        QSettings(QDir(folder.dir.path()).filePath(u"velmora.ini"_s), QSettings::IniFormat)
            .setValue(u"database/password"_s, u"Zerqa"_s);
        QFile::remove(folder.database());
        createDatabase(folder.database(), u"Zerqa"_s);
        const QByteArray before = fileBytes(folder.database());
        const QString file = fixtures + u"/access-password.mdb"_s;

        const auto none = folder.run({u"--import"_s, file});
        QCOMPARE(none.code, 1);
        QVERIFY(none.err.contains(u"محمي بكلمة مرور"_s));
        const auto wrong = folder.run({u"--import"_s, file, u"--password"_s, u"Sesame77"_s});
        QCOMPARE(wrong.code, 1);
        QVERIFY(wrong.err.contains(u"كلمة مرور ملف Access غير صحيحة"_s));
        for (const auto &r : {none, wrong})
            for (const QString &secret : {u"Sesame77"_s, u"Quastroliv"_s, u"Zerqa"_s})
                QVERIFY(!r.err.contains(secret) && !r.out.contains(secret));
        QCOMPARE(fileBytes(folder.database()), before);

        const auto right = folder.run({u"--import"_s, file, u"--password"_s, u"Quastroliv"_s});
        QCOMPARE(right.code, 0);
        QVERIFY(!right.out.contains(u"Quastroliv"_s));
        QCOMPARE(folder.staff(), qint64(40));
    }
};

QTEST_MAIN(TestImportCommand) // asks the font database whether the face is installed
#include "tst_importcommand.moc"
