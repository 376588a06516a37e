#include "app/commandline.h"
#include "reporttesting.h"
#include "testsupport.h"

#include <QDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace reporttesting;

// What the command line is asked, and what its commands leave behind.
class TestCommandLine : public QObject
{
    Q_OBJECT
private slots:
    void decides_data();
    void decides();
    void writesReports();
};

void TestCommandLine::decides_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("error");

    using M = CommandLine::Mode;
    const QString t = u"( موجهو اللغات )"_s;
    auto row = [](const char *name, QStringList args, M mode, const QString &error = {}) {
        args.prepend(u"velmora"_s);
        QTest::newRow(name) << args << int(mode) << error;
    };
    row("nothing opens the windows", {}, M::Windows);
    row("report", {u"--report"_s, u"Sdata.rpt"_s, u"--pdf"_s, u"o.pdf"_s}, M::Report);
    row("report with title", {u"--report"_s, u"Seryy1.rpt"_s, u"--title"_s, t, u"--pdf"_s, u"o.pdf"_s}, M::Report);
    row("report, value with =", {u"--report=Sdata.rpt"_s, u"--pdf=o.pdf"_s}, M::Report);
    row("select", {u"--select"_s, t, u"--pdf-dir"_s, u"d"_s}, M::Select);
    row("help", {u"--help"_s}, M::Help);
    row("version", {u"--version"_s}, M::Version);
    row("empty report", {u"--report"_s, u""_s, u"--pdf"_s, u"o.pdf"_s}, M::Usage, u"القيمة بعد --report فارغة."_s);
    row("blank select", {u"--select"_s, u"  "_s, u"--pdf-dir"_s, u"d"_s}, M::Usage, u"القيمة بعد --select فارغة."_s);
    row("empty pdf", {u"--report"_s, u"Sdata.rpt"_s, u"--pdf"_s, u""_s}, M::Usage, u"القيمة بعد --pdf فارغة."_s);
    row("missing value", {u"--report"_s, u"Sdata.rpt"_s, u"--pdf"_s}, M::Usage, u"القيمة ناقصة بعد --pdf"_s);
    row("no pdf", {u"--report"_s, u"Sdata.rpt"_s}, M::Usage, u"حدد ملف PDF الناتج بالخيار --pdf."_s);
    row("no pdf-dir", {u"--select"_s, t}, M::Usage, u"حدد مجلد ملفات PDF بالخيار --pdf-dir."_s);
    row("unknown option", {u"--report"_s, u"Sdata.rpt"_s, u"--bogus"_s}, M::Usage, u"خيار غير معروف: bogus"_s);
    row("stray word", {u"Sdata.rpt"_s}, M::Usage, u"قيمة بلا خيار: Sdata.rpt"_s);
    row("both commands", {u"--report"_s, u"Sdata.rpt"_s, u"--select"_s, t, u"--pdf"_s, u"o.pdf"_s}, M::Usage,
        u"اطلب تقريراً واحداً (--report) أو اختيار الكشوف (--select)، لا الاثنين."_s);
    row("companion alone", {u"--pdf"_s, u"o.pdf"_s}, M::Usage,
        u"الخيار --pdf لا يعمل وحده: يصحب --report أو --select."_s);
    row("twice", {u"--report"_s, u"Sdata.rpt"_s, u"--report"_s, u"EhsaaN.rpt"_s, u"--pdf"_s, u"o.pdf"_s},
        M::Usage, u"الخيار --report مكرر."_s);
    row("report with folder", {u"--report"_s, u"../x/Sdata.rpt"_s, u"--pdf"_s, u"o.pdf"_s}, M::Usage,
        u"اسم ملف التقرير بلا مجلد: التقارير تقرأ من مجلد البرنامج."_s);
}

void TestCommandLine::decides()
{
    QFETCH(QStringList, args);
    QFETCH(int, mode);
    QFETCH(QString, error);
    const CommandLine c = CommandLine::parse(args);
    QCOMPARE(int(c.mode), mode);
    QCOMPARE(c.error, error);
    QCOMPARE(c.opensWindows(), mode == int(CommandLine::Mode::Windows));
    if (c.mode == CommandLine::Mode::Usage)
        QCOMPARE(c.run(QDir::tempPath()), 2);
}

void TestCommandLine::writesReports()
{
    Fixture fx;
    QVERIFY(copyReports(fx.folder()));
    const QString commercial = u"( موجهو المواد التجارية )"_s;
    const QString directors = u"( مديرو العموم ومديرو الإدارات )"_s;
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

    // --select prints what the title calls for: the directors' title, Seryy2.
    const QString dir = out.filePath(u"select"_s);
    QCOMPARE(run({u"--select"_s, directors, u"--pdf-dir"_s, dir}), 0);
    QCOMPARE(QDir(dir).entryList(QDir::Files), QStringList{u"Seryy2.pdf"_s});
    QVERIFY(has(pdfText(QDir(dir).filePath(u"Seryy2.pdf"_s)), u"مصطفى عادل يونس"_s));

    QCOMPARE(run({u"--report"_s, u"Nothing.rpt"_s, u"--pdf"_s, out.filePath(u"n.pdf"_s)}), 1);
    QVERIFY(!QFile::exists(out.filePath(u"n.pdf"_s)));
}

QTEST_MAIN(TestCommandLine)
#include "tst_commandline.moc"
