// Longer than most: one part's cases side by side with the helpers they
// share; split, each program would repeat them.
#include "app/commandline.h"
#include "data/database.h"
#include "data/newdatabase.h"
#include "reporttesting.h"
#include "seed.h"
#include "testsupport.h"
#include "workbooktesting.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QTest>
#include <csignal>

using namespace Qt::StringLiterals;
using namespace reporttesting;

// What the command line is asked, and what its commands leave behind.
class TestCommandLine : public QObject
{
    Q_OBJECT
private slots:
    // Each _data slot fills a table whose rows the slot of the same name then runs once each,
    // reading the columns with QFETCH.
    void decides_data();
    void decides();
    void writesReports();
    void settingsPasswordReachesTheReports_data();
    void settingsPasswordReachesTheReports();
    void writesWorkbooks();
    void neverDestroysAFile_data();
    void neverDestroysAFile();
    void readsPastASaveCutOff();
    void saysAFaultOnce();
    void interruptLeavesNothing_data();
    void interruptLeavesNothing();
};

namespace {

// The program itself, copied into a fixture's folder so that it takes that
// folder's database and definitions as its own.
struct Program
{
    // Stays -1 when the program had to be killed at the time limit; runProgram stores -2 for a
    // crash, so neither can match an expected status of 0, 1 or 2.
    int status = -1;
    // Both streams are decoded with the local 8-bit encoding once the process has ended.
    QString out, err;
};

// Copies the executable whose path the build gives into `folder` and makes it owner read, write
// and execute so that it can be started there; false if either step fails, including when a file
// of that name already sits in the folder, since QFile::copy does not overwrite.
bool installProgram(const QString &folder)
{
    const QString copy = QDir(folder).filePath(u"velmora"_s);
    return QFile::copy(QStringLiteral(VELMORA_PROGRAM), copy)
        && QFile::setPermissions(copy, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// Starts the installed copy with `folder` as its working directory and waits up to 15 seconds; the
// result holds the exit code and both output streams.
Program runProgram(const QString &folder, const QStringList &args)
{
    QProcess p;
    p.setWorkingDirectory(folder);
    // The copy is started by its full path in the fixture folder, so a program of the same name
    // elsewhere is never the one run.
    p.start(QDir(folder).filePath(u"velmora"_s), args);
    Program r;
    // A command ends by itself at once; one that opened the windows would
    // not, and is stopped long before anything there could act.
    if (!p.waitForFinished(15000)) {
        // Killing alone leaves the process unreaped; the wait that follows ends it before
        // returning, and its output is not read.
        p.kill();
        p.waitForFinished();
        r.err = u"still running: it opened its windows"_s;
        return r;
    }
    // A crash becomes -2 rather than the meaningless exit code Qt reports for it.
    r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
    r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
    r.err = QString::fromLocal8Bit(p.readAllStandardError());
    return r;
}

// The folders under `folder`: a refused command makes none either.
QStringList folders(const QString &folder)
{
    QStringList found;
    // Walks every level below `folder`, hidden folders included, so a stray dot-folder made by a
    // command would show too.
    for (QDirIterator it(folder, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
         it.hasNext();)
        found << QDir(folder).relativeFilePath(it.next());
    // Sorted so that two listings taken before and after a run compare equal whatever order the
    // iterator met them in.
    found.sort();
    return found;
}

} // namespace

// Columns are the full argument list, the expected mode as an int, and the exact error text, which
// is empty for every accepted line.
void TestCommandLine::decides_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("error");

    using M = CommandLine::Mode;
    // A list title, used both as the value of --title and of --select.
    const QString t = u"( موجهو اللغات )"_s;
    // The program name is put first, as argv[0] would be, so parse sees what a real start would
    // pass; the error defaults to empty.
    auto row = [](const char *name, QStringList args, M mode, const QString &error = {}) {
        args.prepend(u"velmora"_s);
        QTest::newRow(name) << args << int(mode) << error;
    };
    row("nothing opens the windows", {}, M::Windows);
    row("report", {u"--report"_s, u"Sdata.rpt"_s, u"--pdf"_s, u"o.pdf"_s}, M::Report);
    row("report with title", {u"--report"_s, u"Seryy1.rpt"_s, u"--title"_s, t, u"--pdf"_s, u"o.pdf"_s}, M::Report);
    // The "--option=value" spelling gives the same mode as the option and value as two words.
    row("report, value with =", {u"--report=Sdata.rpt"_s, u"--pdf=o.pdf"_s}, M::Report);
    row("select", {u"--select"_s, t, u"--pdf-dir"_s, u"d"_s}, M::Select);
    row("help", {u"--help"_s}, M::Help);
    row("version", {u"--version"_s}, M::Version);
    // Empty values are refused, and the blank select row shows that a value of spaces alone counts
    // as empty too.
    row("empty report", {u"--report"_s, u""_s, u"--pdf"_s, u"o.pdf"_s}, M::Usage, u"القيمة بعد --report فارغة."_s);
    row("blank select", {u"--select"_s, u"  "_s, u"--pdf-dir"_s, u"d"_s}, M::Usage, u"القيمة بعد --select فارغة."_s);
    row("empty pdf", {u"--report"_s, u"Sdata.rpt"_s, u"--pdf"_s, u""_s}, M::Usage, u"القيمة بعد --pdf فارغة."_s);
    // An option at the very end, with no word after it, is a different fault from an empty value.
    row("missing value", {u"--report"_s, u"Sdata.rpt"_s, u"--pdf"_s}, M::Usage, u"القيمة ناقصة بعد --pdf"_s);
    row("report to a workbook", {u"--report"_s, u"Seryy1.rpt"_s, u"--title"_s, t, u"--xlsx"_s, u"o.xlsx"_s}, M::Report);
    row("report to both", {u"--report"_s, u"EhsaaN.rpt"_s, u"--pdf"_s, u"o.pdf"_s, u"--xlsx"_s, u"o.xlsx"_s}, M::Report);
    row("select to workbooks", {u"--select"_s, t, u"--xlsx-dir"_s, u"d"_s}, M::Select);
    row("select to both", {u"--select"_s, t, u"--pdf-dir"_s, u"d"_s, u"--xlsx-dir"_s, u"d"_s}, M::Select);
    row("no output", {u"--report"_s, u"Sdata.rpt"_s}, M::Usage, u"حدد الملف الناتج بالخيار --pdf أو --xlsx."_s);
    row("no output folder", {u"--select"_s, t}, M::Usage,
        u"حدد مجلد الملفات الناتجة بالخيار --pdf-dir أو --xlsx-dir."_s);
    row("empty xlsx", {u"--report"_s, u"Sdata.rpt"_s, u"--xlsx"_s, u" "_s}, M::Usage, u"القيمة بعد --xlsx فارغة."_s);
    row("xlsx-dir with report", {u"--report"_s, u"Sdata.rpt"_s, u"--xlsx"_s, u"o.xlsx"_s, u"--xlsx-dir"_s, u"d"_s},
        M::Usage, u"الخيار --xlsx-dir يصحب --select وحده."_s);
    row("xlsx with select", {u"--select"_s, t, u"--xlsx-dir"_s, u"d"_s, u"--xlsx"_s, u"o.xlsx"_s}, M::Usage,
        u"مع --select يؤخذ العنوان من --select والملفات إلى --pdf-dir أو --xlsx-dir."_s);
    // "o" and "./o" name the same file, so the two outputs are compared as paths, not as text.
    row("one file for both", {u"--report"_s, u"Sdata.rpt"_s, u"--pdf"_s, u"o"_s, u"--xlsx"_s, u"./o"_s}, M::Usage,
        u"ملف PDF وملف Excel لا يكونان ملفاً واحداً."_s);
    row("xlsx alone", {u"--xlsx"_s, u"o.xlsx"_s}, M::Usage,
        u"الخيار --xlsx لا يعمل وحده: يصحب --report أو --select."_s);
    row("xlsx twice", {u"--report"_s, u"Sdata.rpt"_s, u"--xlsx"_s, u"a.xlsx"_s, u"--xlsx"_s, u"b.xlsx"_s},
        M::Usage, u"الخيار --xlsx مكرر."_s);
    row("unknown option", {u"--report"_s, u"Sdata.rpt"_s, u"--bogus"_s}, M::Usage, u"خيار غير معروف: bogus"_s);
    row("stray word", {u"Sdata.rpt"_s}, M::Usage, u"قيمة بلا خيار: Sdata.rpt"_s);
    row("both commands", {u"--report"_s, u"Sdata.rpt"_s, u"--select"_s, t, u"--pdf"_s, u"o.pdf"_s}, M::Usage,
        u"اطلب تقريراً واحداً (--report) أو اختيار الكشوف (--select)، لا الاثنين."_s);
    row("companion alone", {u"--pdf"_s, u"o.pdf"_s}, M::Usage,
        u"الخيار --pdf لا يعمل وحده: يصحب --report أو --select."_s);
    row("twice", {u"--report"_s, u"Sdata.rpt"_s, u"--report"_s, u"EhsaaN.rpt"_s, u"--pdf"_s, u"o.pdf"_s},
        M::Usage, u"الخيار --report مكرر."_s);
    // A server address for --database; with it the same commands are accepted as with the local
    // file.
    const QString server = u"postgresql://clerk1@dbhost/velmora"_s;
    row("windows on a server", {u"--database"_s, server}, M::Windows);
    row("report from a server", {u"--database"_s, server, u"--report"_s, u"Sdata.rpt"_s, u"--pdf"_s, u"o.pdf"_s}, M::Report);
    // --copy-from needs --database as its target and stands alone, as the two rows after the
    // backup row show.
    row("copy onto a server", {u"--database"_s, server, u"--copy-from"_s, u"DataSchoolIn.mdb"_s, u"--replace"_s}, M::Copy);
    row("backup", {u"--backup"_s, u"b.mdb"_s}, M::Backup);
    row("copy without a target", {u"--copy-from"_s, u"DataSchoolIn.mdb"_s}, M::Usage,
        u"حدد الهدف بالخيار --database مع --copy-from."_s);
    row("copy with a report", {u"--database"_s, server, u"--copy-from"_s, u"a.mdb"_s, u"--report"_s, u"Sdata.rpt"_s},
        M::Usage, u"الأمر --copy-from وحده، لا يجتمع مع --report."_s);
    row("empty database", {u"--database"_s, u" "_s}, M::Usage, u"القيمة بعد --database فارغة."_s);
    // A report name with any folder part is refused, so reports are only taken from the program's
    // folder.
    row("report with folder", {u"--report"_s, u"../x/Sdata.rpt"_s, u"--pdf"_s, u"o.pdf"_s}, M::Usage,
        u"اسم ملف التقرير بلا مجلد: التقارير تقرأ من مجلد البرنامج."_s);
}

// Only parses: no file is read or written, except that a Usage result must also make run return 2
// without needing a real program folder.
void TestCommandLine::decides()
{
    QFETCH(QStringList, args);
    QFETCH(int, mode);
    QFETCH(QString, error);
    const CommandLine c = CommandLine::parse(args);
    QCOMPARE(int(c.mode), mode);
    QCOMPARE(c.error, error);
    // opensWindows is true for the Windows mode and for no other.
    QCOMPARE(c.opensWindows(), mode == int(CommandLine::Mode::Windows));
    if (c.mode == CommandLine::Mode::Usage)
        QCOMPARE(c.run(QDir::tempPath()), 2);
}

// Runs the commands inside the test process through CommandLine::run, with the fixture folder
// taken as the program folder.
void TestCommandLine::writesReports()
{
    Fixture fx;
    QVERIFY(copyReports(fx.folder()));
    const QString commercial = u"( موجهو المواد التجارية )"_s;
    const QString directors = u"( مديرو العموم ومديرو الإدارات )"_s;
    // The first employee is expected on the commercial list and the second on the directors' list,
    // which is what the three checks below rely on.
    fx.addEmployee({{u"Name"_s, u"أحمـــد محمود حسن"_s}, {u"TitelIn"_s, 6}, {u"Kind"_s, 1}});
    fx.addEmployee({{u"Name"_s, u"مصطفى عادل يونس"_s}, {u"TitelIn"_s, 1}, {u"Kind"_s, 1}});
    QTemporaryDir out;

    const QString one = out.filePath(u"cli.pdf"_s);
    auto run = [&](const QStringList &args) {
        return CommandLine::parse(QStringList{u"velmora"_s} + args).run(fx.folder());
    };
    QCOMPARE(run({u"--report"_s, u"Seryy1.rpt"_s, u"--title"_s, commercial, u"--pdf"_s, one}), 0);
    QVERIFY(has(pdfText(one), u"أحمـــد محمود حسن"_s));
    QVERIFY(!has(pdfText(one), u"مصطفى عادل يونس"_s));
    // The title as typed with spaces around it is the same list.
    const QString padded = out.filePath(u"padded.pdf"_s);
    // Passes only if the title is trimmed before it is matched against the list titles.
    QCOMPARE(run({u"--report"_s, u"Seryy1.rpt"_s, u"--title"_s, u"  "_s + commercial + u" "_s, u"--pdf"_s, padded}), 0);
    QVERIFY(has(pdfText(padded), u"أحمـــد محمود حسن"_s));

    // --select prints what the title calls for: the directors' title, Seryy2.
    const QString dir = out.filePath(u"select"_s);
    QCOMPARE(run({u"--select"_s, directors, u"--pdf-dir"_s, dir}), 0);
    // The output folder does not exist beforehand, so --select creates it, and exactly one file is
    // written there for this title.
    QCOMPARE(QDir(dir).entryList(QDir::Files), QStringList{u"Seryy2.pdf"_s});
    QVERIFY(has(pdfText(QDir(dir).filePath(u"Seryy2.pdf"_s)), u"مصطفى عادل يونس"_s));

    // An unknown report ends with status 1 and no output file is left behind.
    QCOMPARE(run({u"--report"_s, u"Nothing.rpt"_s, u"--pdf"_s, out.filePath(u"n.pdf"_s)}), 1);
    QVERIFY(!QFile::exists(out.filePath(u"n.pdf"_s)));
}

// The settings password reaches a report's database whole, whatever it
// holds: once cut at a ";", every report said it was wrong.
void TestCommandLine::settingsPasswordReachesTheReports_data()
{
    // Each password holds a ";", and two also hold braces or "=", characters that carry meaning
    // inside a connection string.
    QTest::addColumn<QString>("password");
    QTest::newRow("semicolon") << u"ab;cd"_s;
    QTest::newRow("braces, equals, semicolon") << u"{a}=;b}"_s;
    QTest::newRow("Pwd inside") << u"a;Pwd=b"_s;
}

void TestCommandLine::settingsPasswordReachesTheReports()
{
    QFETCH(QString, password);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The database is made with the password and the settings file carries the same value for the
    // program to read.
    createDatabase(databaseFilePath(dir.path()), password);
    QFile ini(dir.filePath(u"velmora.ini"_s));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    // Written in quotes, so the settings reader takes the whole string, ";" included, as the
    // value.
    ini.write("[database]\npassword=\"" + password.toUtf8() + "\"\n");
    ini.close();
    QVERIFY(copyReports(dir.path()));
    const QString pdf = dir.filePath(u"out.pdf"_s);
    // Status 0 and a non-empty PDF show the report opened the database with the password
    // unchanged.
    QCOMPARE(CommandLine::parse({u"velmora"_s, u"--report"_s, u"EhsaaN.rpt"_s, u"--pdf"_s, pdf}).run(dir.path()), 0);
    QVERIFY(QFileInfo(pdf).size() > 0);
}

void TestCommandLine::writesWorkbooks()
{
    using namespace workbooktesting;
    Fixture fx;
    QVERIFY(copyReports(fx.folder()));
    const QString commercial = u"( موجهو المواد التجارية )"_s;
    const QString directors = u"( مديرو العموم ومديرو الإدارات )"_s;
    // The Num14 value is expected in the third cell of this employee's row in the workbook.
    fx.addEmployee({{u"Name"_s, u"أحمـــد محمود حسن"_s}, {u"TitelIn"_s, 6}, {u"Kind"_s, 1},
                    {u"Num14"_s, u"02700101010101"_s}});
    fx.addEmployee({{u"Name"_s, u"مصطفى عادل يونس"_s}, {u"TitelIn"_s, 1}, {u"Kind"_s, 1}});
    QTemporaryDir out;
    auto run = [&](const QStringList &args) {
        return CommandLine::parse(QStringList{u"velmora"_s} + args).run(fx.folder());
    };

    // One report to both kinds at once.
    const QString xlsx = out.filePath(u"list.xlsx"_s), pdf = out.filePath(u"list.pdf"_s);
    QCOMPARE(run({u"--report"_s, u"Seryy1.rpt"_s, u"--title"_s, commercial, u"--xlsx"_s, xlsx,
                  u"--pdf"_s, pdf}), 0);
    QVERIFY(has(pdfText(pdf), u"أحمـــد محمود حسن"_s));
    const QList<Sheet> sheets = readWorkbook(xlsx);
    QCOMPARE(sheets.size(), 1);
    // Finds the row whose first cells are the serial 1 and the name; the value is above 0 when
    // such a row exists.
    const int row = sheets[0].rowStarting({u"1"_s, u"أحمـــد محمود حسن"_s});
    QVERIFY(row > 0);
    QCOMPARE(sheets[0].at(row, 2).text, u"02700101010101"_s);
    QVERIFY(!sheets[0].allText().contains(u"مصطفى عادل يونس"_s));

    // --select writes a workbook for each list the title calls for.
    const QString dir = out.filePath(u"select"_s);
    // Both output folders are the same one, so it ends up holding exactly the PDF and the workbook
    // of the one list.
    QCOMPARE(run({u"--select"_s, directors, u"--xlsx-dir"_s, dir, u"--pdf-dir"_s, dir}), 0);
    QCOMPARE(QDir(dir).entryList(QDir::Files), (QStringList{u"Seryy2.pdf"_s, u"Seryy2.xlsx"_s}));
    QVERIFY(readWorkbook(QDir(dir).filePath(u"Seryy2.xlsx"_s)).value(0).allText().contains(u"مصطفى عادل يونس"_s));
}

// Mistakes and unusable targets, tried on the program itself: the status,
// an Arabic message, and not one byte of the folder changed.
void TestCommandLine::neverDestroysAFile_data()
{
    // Status 1 is a refusal when the command runs, 2 a usage error; `says` is text the error
    // stream must contain.
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("says");
    const QString title = u"( موجهو المواد التجارية )"_s;
    QTest::newRow("pdf onto the database")
        << QStringList{u"--report"_s, u"EhsaaN.rpt"_s, u"--pdf"_s, u"DataSchoolIn.mdb"_s} << 1
        << u"لا يكتب الملف الناتج فوق ملف البيانات"_s;
    // link.pdf is a symbolic link to the database that the test makes, so the target is checked
    // through links, not by its name alone.
    QTest::newRow("pdf onto the database by a link")
        << QStringList{u"--report"_s, u"EhsaaN.rpt"_s, u"--pdf"_s, u"link.pdf"_s} << 1 << u"لا يكتب الملف الناتج فوق ملف البيانات"_s;
    QTest::newRow("pdf onto a definition")
        << QStringList{u"--report"_s, u"Seryy1.rpt"_s, u"--title"_s, title, u"--pdf"_s, u"Sdata.rpt"_s} << 1
        << u"Sdata.rpt"_s;
    // Unlike --pdf-dir, a missing folder in a --pdf path is not created.
    QTest::newRow("pdf into a missing folder")
        << QStringList{u"--report"_s, u"EhsaaN.rpt"_s, u"--pdf"_s, u"no-such-folder/out.pdf"_s} << 1
        << u"no-such-folder"_s;
    // On Linux /dev/full fails every write for lack of space, so the failure only shows once
    // writing starts.
    QTest::newRow("pdf onto a full disk")
        << QStringList{u"--report"_s, u"EhsaaN.rpt"_s, u"--pdf"_s, u"/dev/full"_s} << 1 << u"/dev/full"_s;
    // The folder "lists" already holds links to the database under the names --select would write
    // for this title.
    QTest::newRow("lists onto the database by a link")
        << QStringList{u"--select"_s, title, u"--pdf-dir"_s, u"lists"_s} << 1 << u"لا يكتب الملف الناتج فوق ملف البيانات"_s;
    QTest::newRow("workbook onto the database")
        << QStringList{u"--report"_s, u"EhsaaN.rpt"_s, u"--xlsx"_s, u"DataSchoolIn.mdb"_s} << 1
        << u"لا يكتب الملف الناتج فوق ملف البيانات"_s;
    QTest::newRow("workbook onto the database by a link")
        << QStringList{u"--report"_s, u"EhsaaN.rpt"_s, u"--xlsx"_s, u"link.pdf"_s} << 1
        << u"لا يكتب الملف الناتج فوق ملف البيانات"_s;
    // U+202C ends a directional embedding around the file name in the message, so the test expects
    // it right after the name.
    QTest::newRow("workbook onto a definition")
        << QStringList{u"--report"_s, u"EhsaaN.rpt"_s, u"--xlsx"_s, u"Sdata.rpt"_s} << 1
        << u"Sdata.rpt\u202C\" موجود وليس ملف Excel، فلا يكتب فوقه."_s;
    QTest::newRow("workbook into a missing folder")
        << QStringList{u"--report"_s, u"EhsaaN.rpt"_s, u"--xlsx"_s, u"no-such-folder/out.xlsx"_s} << 1
        << u"no-such-folder"_s;
    QTest::newRow("workbook onto a device")
        << QStringList{u"--report"_s, u"EhsaaN.rpt"_s, u"--xlsx"_s, u"/dev/full"_s} << 1 << u"/dev/full"_s;
    QTest::newRow("workbooks onto the database by a link")
        << QStringList{u"--select"_s, title, u"--xlsx-dir"_s, u"lists"_s} << 1 << u"لا يكتب الملف الناتج فوق ملف البيانات"_s;
    // Found only once the report is known to be a list, yet it is still a usage error with status
    // 2.
    QTest::newRow("workbook of a list without title")
        << QStringList{u"--report"_s, u"Seryy1.rpt"_s, u"--xlsx"_s, u"out.xlsx"_s} << 2
        << u"التقرير Seryy1.rpt كشف لعنوان: حدد العنوان بالخيار --title."_s;
    QTest::newRow("empty report") << QStringList{u"--report"_s, u""_s, u"--pdf"_s, u"out.pdf"_s} << 2
                                  << u"القيمة بعد --report فارغة."_s;
    QTest::newRow("empty select") << QStringList{u"--select"_s, u""_s, u"--pdf-dir"_s, u"lists"_s} << 2
                                  << u"القيمة بعد --select فارغة."_s;
    QTest::newRow("empty title") << QStringList{u"--report"_s, u"Seryy1.rpt"_s, u"--title"_s, u""_s, u"--pdf"_s, u"out.pdf"_s}
                                 << 2 << u"القيمة بعد --title فارغة."_s;
    QTest::newRow("list without title") << QStringList{u"--report"_s, u"Seryy1.rpt"_s, u"--pdf"_s, u"out.pdf"_s} << 2
                                        << u"التقرير Seryy1.rpt كشف لعنوان: حدد العنوان بالخيار --title."_s;
    // A title that is no list's title: one letter off, or a kashida short.
    const QString unknown = u"لا يوجد كشف بالعنوان \"( موجهو المواد التجاريه )\" في عناوين الكشوف"_s;
    // A title that is not among the list titles refuses the whole command, so neither the PDF nor
    // the workbook is written.
    QTest::newRow("mistyped title")
        << QStringList{u"--report"_s, u"Seryy1.rpt"_s, u"--title"_s, u"( موجهو المواد التجاريه )"_s, u"--pdf"_s,
                       u"out.pdf"_s, u"--xlsx"_s, u"out.xlsx"_s}
        << 1 << unknown;
    // The kashidas in a title are matched as they stand, not ignored.
    QTest::newRow("title a kashida short")
        << QStringList{u"--report"_s, u"Seryy2.rpt"_s, u"--title"_s, u"( التطـــــوير التكنولوجـــــــي )"_s,
                       u"--pdf"_s, u"out.pdf"_s}
        << 1 << u"( التطـــــوير التكنولوجـــــــي )"_s;
    // The message quotes the title without the spaces typed around it.
    QTest::newRow("select a mistyped title")
        << QStringList{u"--select"_s, u" ( موجهو المواد التجاريه ) "_s, u"--pdf-dir"_s, u"new"_s, u"--xlsx-dir"_s,
                       u"new"_s}
        << 1 << unknown;
    QTest::newRow("title for a report without one")
        << QStringList{u"--report"_s, u"EhsaaN.rpt"_s, u"--title"_s, title, u"--pdf"_s, u"out.pdf"_s} << 2
        << u"التقرير EhsaaN.rpt لا يأخذ عنواناً: احذف الخيار --title."_s;
}

// Runs the real program as a separate process, so the exit status and the error stream are the
// ones a user would see.
void TestCommandLine::neverDestroysAFile()
{
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QString, says);
    Fixture fx;
    QVERIFY(copyReports(fx.folder()));
    QVERIFY(installProgram(fx.folder()));
    fx.addEmployee({{u"Name"_s, u"أحمـــد محمود حسن"_s}, {u"TitelIn"_s, 6}, {u"Kind"_s, 1}});
    // The fixture's connection is closed first, so the program is the only one using the database
    // while it runs.
    fx.closeDb();
    QVERIFY(QFile::link(fx.dbPath(), QDir(fx.folder()).filePath(u"link.pdf"_s)));
    // The list --select writes for this title, there already: a link to the database.
    QVERIFY(QDir(fx.folder()).mkdir(u"lists"_s));
    // Links under the names --select would use, so writing a list there would write through to the
    // database.
    QVERIFY(QFile::link(fx.dbPath(), QDir(fx.folder()).filePath(u"lists/Seryy00.pdf"_s)));
    QVERIFY(QFile::link(fx.dbPath(), QDir(fx.folder()).filePath(u"lists/Seryy00.xlsx"_s)));
    // The digest and the folder list are taken after all the setup, so any change the command
    // makes shows as a difference.
    const auto before = folderDigest(fx.folder());
    const QStringList foldersBefore = folders(fx.folder());

    const Program run = runProgram(fx.folder(), args);
    QCOMPARE(run.status, status);
    QVERIFY2(run.err.contains(says), qPrintable(run.err));
    // U+0627 is the Arabic letter alef; its presence shows the message is in Arabic.
    QVERIFY2(run.err.contains(QChar(0x0627)), qPrintable(run.err)); // Arabic
    // A usage error also prints the usage text.
    if (status == 2)
        QVERIFY2(run.err.contains(u"الاستخدام:"_s), qPrintable(run.err));
    QCOMPARE(folderDigest(fx.folder()), before);
    QCOMPARE(folders(fx.folder()), foldersBefore);
}

// A writer killed in the middle of a save leaves its journal beside the
// file; the command line still reads the records as they were before it.
void TestCommandLine::readsPastASaveCutOff()
{
    Fixture fx;
    QVERIFY(copyReports(fx.folder()));
    QVERIFY(installProgram(fx.folder()));
    const QString commercial = u"( موجهو المواد التجارية )"_s;
    fx.addEmployee({{u"Name"_s, u"أحمـــد محمود حسن"_s}, {u"TitelIn"_s, 6}, {u"Kind"_s, 1}});
    fx.closeDb();
    // The file's bytes before the cut-off save, to show below that the save really changed the
    // file.
    QFile original(fx.dbPath());
    QVERIFY(original.open(QIODevice::ReadOnly));
    const QByteArray bytes = original.readAll();
    original.close();

    // A child process started under the role "die-mid-save" on the database path; it is killed at
    // once, and the checks after it show the save was cut off, with a journal left and the file's
    // bytes changed.
    std::unique_ptr<QProcess> writer = childrole::start(u"die-mid-save"_s, fx.dbPath());
    QVERIFY(writer);
    childrole::kill(*writer);
    QVERIFY(QFileInfo(fx.dbPath() + u"-journal"_s).size() > 0);
    QVERIFY(original.open(QIODevice::ReadOnly));
    QVERIFY(original.readAll() != bytes); // the file itself is half-written
    original.close();

    const QString pdf = QDir(fx.folder()).filePath(u"list.pdf"_s);
    // The program must read the database as it was before the save began, not the half-written
    // state.
    const Program run = runProgram(fx.folder(), {u"--report"_s, u"Seryy1.rpt"_s, u"--title"_s, commercial, u"--pdf"_s, pdf});
    QVERIFY2(run.status == 0, qPrintable(run.err));
    QVERIFY(has(pdfText(pdf), u"أحمـــد محمود حسن"_s));
    // A string the fixture never added must not reach the report, so nothing of the cut-off save
    // is read.
    QVERIFY(!has(pdfText(pdf), u"نصف حفظ"_s));
    // The save that was cut off is undone in the file itself.
    QVERIFY(!QFileInfo::exists(fx.dbPath() + u"-journal"_s) || QFileInfo(fx.dbPath() + u"-journal"_s).size() == 0);
    // One row with the name the fixture added, as before the save.
    QCOMPARE(fx.scalar(u"SELECT count(*) FROM Data2009"_s).toInt(), 1);
    QCOMPARE(fx.scalar(u"SELECT Name FROM Data2009"_s).toString(), u"أحمـــد محمود حسن"_s);
}

// A fault both files meet (no database where it is looked for) is said once.
void TestCommandLine::saysAFaultOnce()
{
    Fixture fx;
    QVERIFY(copyReports(fx.folder()));
    QVERIFY(installProgram(fx.folder()));
    fx.closeDb();
    const auto before = folderDigest(fx.folder());
    // gone.mdb does not exist, and both outputs are asked for so that each writer meets the same
    // missing database.
    const Program run = runProgram(fx.folder(), {u"--database"_s, u"gone.mdb"_s, u"--report"_s, u"EhsaaN.rpt"_s,
                                                 u"--pdf"_s, u"out.pdf"_s, u"--xlsx"_s, u"out.xlsx"_s});
    QCOMPARE(run.status, 1);
    QVERIFY2(run.err.contains(u"gone.mdb"_s), qPrintable(run.err));
    QStringList lines = run.err.split(u'\n', Qt::SkipEmptyParts);
    // removeDuplicates returns how many lines it dropped; 0 means no line of the error stream was
    // printed twice.
    QVERIFY2(lines.removeDuplicates() == 0, qPrintable(run.err));
    // The failed command left every file in the folder as it was.
    QCOMPARE(folderDigest(fx.folder()), before);
}

// Ctrl+C, kill or a closed terminal while a file is being written: the
// half-written file beside the target goes, and the status is the shell's.
void TestCommandLine::interruptLeavesNothing_data()
{
    // Each status is 128 plus the signal's number, as a shell reports it: SIGHUP 1 gives 129,
    // SIGINT 2 gives 130, SIGTERM 15 gives 143.
    QTest::addColumn<QString>("option");
    QTest::addColumn<int>("signal");
    QTest::addColumn<int>("status");
    QTest::newRow("Ctrl+C during a PDF") << u"--pdf"_s << SIGINT << 130;
    QTest::newRow("kill during a PDF") << u"--pdf"_s << SIGTERM << 143;
    QTest::newRow("terminal closed during a PDF") << u"--pdf"_s << SIGHUP << 129;
    QTest::newRow("Ctrl+C during a workbook") << u"--xlsx"_s << SIGINT << 130;
    QTest::newRow("kill during a workbook") << u"--xlsx"_s << SIGTERM << 143;
}

void TestCommandLine::interruptLeavesNothing()
{
    QFETCH(QString, option);
    QFETCH(int, signal);
    QFETCH(int, status);
    Fixture fx;
    QVERIFY(copyReports(fx.folder()));
    QVERIFY(installProgram(fx.folder()));
    fx.closeDb();
    // Enough records that the desires form is still being written when the signal comes.
    addSampleEmployees(fx.dbPath(), databasePassword(fx.folder()), 4000);
    const auto before = folderDigest(fx.folder());

    QProcess p;
    p.setWorkingDirectory(fx.folder());
    // The output is out.pdf or out.xlsx, the extension being the option without its leading "--".
    p.start(QDir(fx.folder()).filePath(u"velmora"_s),
            {u"--report"_s, u"SortRoasaa.rpt"_s, option, u"out."_s + option.mid(2)});
    QVERIFY(p.waitForStarted());
    // Files ending in ".part" are the half-written files beside the target; the first one seen
    // means writing has begun.
    const auto parts = [&] { return QDir(fx.folder()).entryList({u"*.part"_s}, QDir::Files); };
    // Waits up to 60 seconds for a part file to appear, or for the program to end first.
    QVERIFY2(QTest::qWaitFor([&] { return !parts().isEmpty() || p.state() == QProcess::NotRunning; }, 60000),
             "no file was begun");
    // If the program already ended, no signal could reach it mid-write and the row fails rather
    // than passing empty.
    QVERIFY2(p.state() == QProcess::Running, "the report ended before it could be interrupted");
    ::kill(pid_t(p.processId()), signal);
    QVERIFY(p.waitForFinished(60000));
    const QString err = QString::fromLocal8Bit(p.readAllStandardError());
    // NormalExit with 128 plus the signal number means the program caught the signal and ended
    // itself with that status; a death by the signal would be a crash exit.
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QVERIFY2(p.exitCode() == status, qPrintable(u"%1: %2"_s.arg(p.exitCode()).arg(err)));
    QVERIFY2(err.contains(u"أوقف الأمر"_s), qPrintable(err));
    // The same digest as before: the part file was removed and no output file was left.
    QCOMPARE(folderDigest(fx.folder()), before);
}

// Entry point from the test support; the child role that readsPastASaveCutOff starts through
// childrole::start needs a main of this kind.
VELMORA_TEST_MAIN_WITH_CHILDREN(TestCommandLine)
#include "tst_commandline.moc"
