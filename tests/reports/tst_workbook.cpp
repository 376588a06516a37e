// Longer than most: one part's cases side by side with the helpers they
// share; split, each program would repeat them.
#include "data/engineerror.h"
#include "kit/progress.h"
#include "reports/output/reportoutput.h"
#include "reports/output/workbook/workbook.h"
#include "reports/ui/reportengine.h"
#include "reporttesting.h"
#include "testsupport.h"
#include "workbooktesting.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include <cmath>

using namespace Qt::StringLiterals;
using namespace reporttesting;
using namespace workbooktesting;

// Reports saved as workbooks and read back by another program, cell by cell
// against the database and against what the paper shows.
class TestWorkbook : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void listAgainstDatabase();
    void everyReportGivesItsSheets_data();
    void everyReportGivesItsSheets();
    void statisticsCountsAreNumbers();
    void statementKeepsTelephoneAsText();
    void printsReadably_data();
    void printsReadably();
    void sheetNames_data();
    void sheetNames();
    void targets_data();
    void targets();
    void stoppedSaveLeavesNothing();
    void databaseIsNeverATarget();

private:
    ReportDocument build(const QString &file, const std::optional<QString> &title);
    std::unique_ptr<Fixture> fx;
    QTemporaryDir out;
};

namespace {

const QString commercial = u"( موجهو المواد التجارية )"_s; // Num 6

// Stops every long work at its first step.
struct StopAtOnce : ProgressListener
{
    int steps = 0;
    void begin(const QString &) override {}
    void end() override {}
    bool advance(qint64, qint64) override
    {
        ++steps;
        return false;
    }
};

struct ListenerScope
{
    explicit ListenerScope(ProgressListener *l) : previous(LongWork::setListener(l)) {}
    ~ListenerScope() { LongWork::setListener(previous); }
    ProgressListener *previous;
};

// The database field under each heading the list definitions use.
QString fieldOf(const QString &heading)
{
    static const QHash<QString, QString> fields{
        {u"الاسم"_s, u"Name"_s},           {u"الرقم القومي"_s, u"Num14"_s},
        {u"تاريخ التعيين"_s, u"DateTaeen"_s}, {u"تاريخ العمل بالوظيفة"_s, u"DateJopNow"_s},
        {u"تاريخ الميلاد"_s, u"DateBearth"_s}, {u"المؤهل وتاريخه"_s, u"Moahal"_s},
        {u"آخر لجنة"_s, u"LastKestrin"_s},  {u"رقم الأمر التنفيذي"_s, u"NumJop"_s}};
    return fields.value(heading);
}

} // namespace

void TestWorkbook::init()
{
    fx = std::make_unique<Fixture>();
    QVERIFY(copyReports(fx->folder()));
    auto add = [this](const QString &name, int grade, const QString &id, const QVariantMap &more = {}) {
        QVariantMap f{{u"Name"_s, name}, {u"TitelIn"_s, 6}, {u"Kind"_s, 1}, {u"JopJop"_s, 12},
                      {u"Daraga"_s, grade}, {u"Num14"_s, id}, {u"KaKa"_s, 5}, {u"Mada1"_s, 1}};
        for (auto it = more.cbegin(); it != more.cend(); ++it)
            f.insert(it.key(), it.value());
        fx->addEmployee(f);
    };
    add(u"أحمـــد محمود حسن"_s, 4, u"27001010101011"_s,
        {{u"DateTaeen"_s, u"1991/10/1"_s}, {u"DateJopNow"_s, u"2015/9/1"_s},
         {u"NumJop"_s, u"0315"_s}, {u"Moahal"_s, u"بكالوريوس تجارة شعبة محاسبة 1989"_s}});
    // An ID typed with a leading zero keeps it, all fourteen digits.
    add(u"خالد إبراهيم سالم"_s, 2, u"02680505111111"_s, {{u"DateTaeen"_s, u"1990/1/15"_s}});
    add(u"سامية فؤاد عبد الله"_s, 5, u"28501011234567"_s);
    fx->addEmployee({{u"Name"_s, u"منى سعيد كامل"_s}, {u"TitelIn"_s, 5}, {u"Kind"_s, 2},
                     {u"Num14"_s, u"29002022222222"_s}, {u"Choose1"_s, u"بنها"_s}});
}

void TestWorkbook::cleanup()
{
    fx.reset();
}

ReportDocument TestWorkbook::build(const QString &file, const std::optional<QString> &title)
{
    return buildDocument(fx->folder(), file, title);
}

void TestWorkbook::listAgainstDatabase()
{
    const QString path = out.filePath(u"list.xlsx"_s);
    runToWorkbook(fx->folder(), u"Seryy00.rpt"_s, commercial, path);
    QString error;
    const QList<Sheet> sheets = readWorkbook(path, &error);
    QVERIFY2(sheets.size() == 1, qPrintable(error));
    const Sheet &s = sheets.first();
    QCOMPARE(s.name, u"كشف ١ سري - موجهو المواد"_s);
    QVERIFY(s.rightToLeft);

    const ReportDocument doc = build(u"Seryy00.rpt"_s, commercial);
    const ReportBlock *grid = nullptr;
    for (const ReportBlock &b : doc.blocks)
        if (b.kind == ReportBlock::Kind::Grid)
            grid = &b;
    QVERIFY(grid);
    QStringList headings;
    for (const ReportColumn &c : grid->columns)
        headings << c.heading;
    const int head = s.rowStarting(headings);
    QVERIFY(head > 0);
    // The heading row and everything above it stay in view.
    QCOMPARE(s.freeze, u"A%1"_s.arg(head + 2));

    // Above the table: the directorate, the list's name and its title.
    QStringList above;
    for (int r = 0; r < head; ++r)
        for (const Cell &c : s.rows[r])
            above << c.text;
    const QString top = above.join(u'\n');
    for (const QString &line : {u"محافظة الجيزة"_s, u"مديرية التربية والتعليم بالجيزة - التعليم الفني التجاري"_s,
                                u"كشف رقم (1) سري"_s, commercial,
                                // the count in the digits of the cells below
                                u"عدد المرشحين بالكشف: 3"_s})
        QVERIFY2(top.contains(line), qPrintable(line));
    // Side by side as on paper: the directorate on the right (the first
    // column of a right-to-left sheet), the year further left on the same row.
    QVERIFY(s.at(0, 0).text.startsWith(u"محافظة الجيزة\n"_s));
    int year = -1;
    // The year in the digits of the cells below, without direction marks.
    for (int c = 1; c < s.rows[0].size(); ++c)
        if (s.at(0, c).text.contains(u"العام الدراسي 2026 / 2027"_s))
            year = c;
    QVERIFY(year > 0);
    // and the directorate's piece spans the columns up to the next piece
    QVERIFY(s.merged.filter(QRegularExpression(u"^A1:[B-Z]1$"_s)).size() == 1);

    // Each row as printed, and each stored field as stored.
    auto db = fx->db();
    Statement st = db->prepare(u"SELECT * FROM Sery1 WHERE TitelIn = 6 "
                               "ORDER BY Kind, JopJop, Daraga, DateMoahal, ID"_s);
    int row = head + 1;
    int count = 0;
    while (st.step()) {
        ++count;
        const QStringList &paper = grid->rows[size_t(count - 1)];
        for (int c = 0; c < headings.size(); ++c) {
            const Cell cell = s.at(row, c);
            if (c == 0) { // the running number: a number, to sort by
                QVERIFY(cell.number);
                QCOMPARE(cell.text, QString::number(count));
                continue;
            }
            QCOMPARE(cell.text, paper[c]);
            QVERIFY2(!cell.number, qPrintable(headings[c]));
            const QString field = fieldOf(headings[c]);
            if (!field.isEmpty()) {
                int i = 0;
                while (i < st.columnCount() && st.columnName(i).compare(field, Qt::CaseInsensitive) != 0)
                    ++i;
                QVERIFY(i < st.columnCount());
                QCOMPARE(cell.text, st.value(i).toString());
            }
        }
        ++row;
    }
    QCOMPARE(count, 3);
    QVERIFY(!s.at(row, 1).present); // nothing more, not the other titles' rows
    QCOMPARE(s.at(head + 1, 2).text, u"02680505111111"_s);
    QCOMPARE(s.at(head + 1, 2).text.size(), 14);
    // "0315" as written, a date as on paper
    QVERIFY(s.allText().contains(u"0315"_s));
    QVERIFY(s.allText().contains(u"1991/10/1"_s));

    // Widths fit the longest value: the qualification is the widest column.
    const int name = int(headings.indexOf(u"الاسم"_s));
    const int qual = int(headings.indexOf(u"المؤهل وتاريخه"_s));
    QVERIFY(s.widths.value(qual) >= u"بكالوريوس تجارة شعبة محاسبة 1989"_s.size());
    QVERIFY(s.widths.value(name) >= u"سامية فؤاد عبد الله"_s.size());
    QVERIFY(s.widths.value(0) < s.widths.value(name));
}

void TestWorkbook::everyReportGivesItsSheets_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("title"); // empty: no filter
    QTest::addColumn<QStringList>("sheets");
    QTest::addColumn<QStringList>("values"); // somewhere in the first sheet

    const QStringList commercialRows{u"أحمـــد محمود حسن"_s, u"27001010101011"_s, u"02680505111111"_s};
    QTest::newRow("Seryy1") << u"Seryy1.rpt"_s << commercial
                            << QStringList{u"كشف ١ سري - موجهو اللغات ومواد"_s} << commercialRows;
    QTest::newRow("Seryy2") << u"Seryy2.rpt"_s << commercial
                            << QStringList{u"كشف ١ سري - الرؤساء والمديرون"_s} << commercialRows;
    QTest::newRow("Seryy3") << u"Seryy3.rpt"_s << commercial
                            << QStringList{u"كشف ١ سري - التطوير التكنولوجي"_s} << commercialRows;
    QTest::newRow("desires") << u"SortRoasaa.rpt"_s << QString()
                             << QStringList{u"استمارة رغبات ندب سير"_s}
                             << QStringList{u"منى سعيد كامل"_s, u"29002022222222"_s, u"بنها"_s};
    QTest::newRow("statistics") << u"EhsaaN.rpt"_s << QString()
                                << QStringList{u"أولاً الأعداد حسب الكشف والنوع"_s,
                                               u"ثانياً الأعداد حسب العمل المكلف"_s,
                                               u"ثالثاً الأعداد حسب الدرجة"_s}
                                << QStringList{commercial, u"الإجمالي"_s};
    QTest::newRow("statement") << u"Sdata.rpt"_s << QString()
                               << QStringList{u"بيان المديرية - الإدارة"_s}
                               << QStringList{u"شارع التحرير"_s, u"0233352140"_s};
}

void TestWorkbook::everyReportGivesItsSheets()
{
    QFETCH(QString, file);
    QFETCH(QString, title);
    QFETCH(QStringList, sheets);
    QFETCH(QStringList, values);
    const QString path = out.filePath(QFileInfo(file).completeBaseName() + u".xlsx"_s);
    runToWorkbook(fx->folder(), file, title.isEmpty() ? std::nullopt : std::optional(title), path);
    QString error;
    const QList<Sheet> read = readWorkbook(path, &error);
    QStringList names;
    for (const Sheet &s : read) {
        names << s.name;
        QVERIFY(s.rightToLeft);
        QVERIFY(s.name.size() <= 31);
        QVERIFY2(s.allText().contains(u"مديرية التربية والتعليم بالجيزة - التعليم الفني التجاري"_s),
                 qPrintable(s.name)); // the directorate above every table
    }
    QVERIFY2(!read.isEmpty(), qPrintable(error));
    QCOMPARE(names, sheets);
    for (const QString &v : values)
        QVERIFY2(read.first().allText().contains(v), qPrintable(v));
    // Tables freeze their heading row; the statement has none to freeze.
    QCOMPARE(read.first().freeze.isEmpty(), file == u"Sdata.rpt");
}

void TestWorkbook::statisticsCountsAreNumbers()
{
    const QString path = out.filePath(u"stats.xlsx"_s);
    runToWorkbook(fx->folder(), u"EhsaaN.rpt"_s, std::nullopt, path);
    const QList<Sheet> sheets = readWorkbook(path);
    QCOMPARE(sheets.size(), 3);
    const Sheet &byTitle = sheets.first();
    // Three commercial men; the closing row counts every record.
    const int r = byTitle.rowStarting({commercial});
    QVERIFY(r > 0);
    // Men, women, sex not stated, total.
    QCOMPARE(byTitle.at(r, 1).text, u"3"_s);
    QVERIFY(byTitle.at(r, 1).number);
    QCOMPARE(byTitle.at(r, 3).text, u"0"_s);
    QCOMPARE(byTitle.at(r, 4).text, u"3"_s);
    const int total = byTitle.rowStarting({u"الإجمالي"_s, u"3"_s, u"1"_s, u"0"_s, u"4"_s});
    QVERIFY(total > r);
    QVERIFY(byTitle.at(total, 4).number);
    QCOMPARE(byTitle.freeze, u"A%1"_s.arg(byTitle.rowStarting({u"الكشف"_s}) + 2));
    // Each sheet carries the report's heading and its own table's title only.
    const QStringList titles{u"أولاً: الأعداد حسب الكشف والنوع"_s, u"ثانياً: الأعداد حسب العمل المكلف به"_s,
                             u"ثالثاً: الأعداد حسب الدرجة المالية"_s};
    for (int i = 0; i < 3; ++i) {
        const QString text = sheets[i].allText();
        QVERIFY(text.contains(u"إحصاء المرشحين لأعمال الامتحانات"_s));
        for (int j = 0; j < 3; ++j)
            QCOMPARE(text.contains(titles[j]), i == j);
    }
}

void TestWorkbook::statementKeepsTelephoneAsText()
{
    fx->exec(u"UPDATE SchoolDa SET SchoolTel = ?, Year = ?"_s, {u"0235551234"_s, u"2026/2027"_s});
    const QString path = out.filePath(u"statement.xlsx"_s);
    runToWorkbook(fx->folder(), u"Sdata.rpt"_s, std::nullopt, path);
    const QList<Sheet> sheets = readWorkbook(path);
    QCOMPARE(sheets.size(), 1);
    const Sheet &s = sheets.first();
    // The statement's own table: the heading on the right, the value beside it.
    const int tel = s.rowStarting({u"رقم الهاتف"_s});
    QVERIFY(tel > 0);
    QCOMPARE(s.at(tel, 1).text, u"0235551234"_s);
    QVERIFY(!s.at(tel, 1).number);
    QCOMPARE(s.at(s.rowStarting({u"العام الدراسي"_s}), 1).text, u"2026/2027"_s);
    QCOMPARE(s.at(s.rowStarting({u"اسم ( مديرية / إدارة )"_s}), 1).text,
             u"مديرية التربية والتعليم بالجيزة - التعليم الفني التجاري"_s);
}

// A list on paper: landscape A4 one page wide, its heading row on every
// page, text no smaller than 8 points (a name stretched by kashidas wraps in
// its column instead of shrinking the page), multi-line cells wrapped, and
// plain lines above the table with the digits of the cells.
void TestWorkbook::printsReadably_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("title"); // empty: no filter
    QTest::addColumn<QString>("wrapped"); // in a cell that must wrap
    const QString stretched = u"عبد الرحمـــــــــــــــــــــــــــــــــــــــــــــــــــــن إسماعيـــــــــــــــــــــــــــــل "
                              u"عبد المقصـــــــــــــــــــــــــــــــود الشرقـــــــــــــــــــــــــــاوي"_s;
    for (const QString &file : {u"Seryy00.rpt"_s, u"Seryy1.rpt"_s, u"Seryy2.rpt"_s, u"Seryy3.rpt"_s})
        QTest::newRow(qPrintable(file + u", a stretched name"_s)) << file << commercial << stretched;
    QTest::newRow("desires, a wish a line") << u"SortRoasaa.rpt"_s << QString() << u"بنها"_s;
}

void TestWorkbook::printsReadably()
{
    QFETCH(QString, file);
    QFETCH(QString, title);
    QFETCH(QString, wrapped);
    fx->addEmployee({{u"Name"_s, u"عبد الرحمـــــــــــــــــــــــــــــــــــــــــــــــــــــن إسماعيـــــــــــــــــــــــــــــل "
                                 u"عبد المقصـــــــــــــــــــــــــــــــود الشرقـــــــــــــــــــــــــــاوي"_s},
                     {u"TitelIn"_s, 6}, {u"Kind"_s, 1}, {u"JopJop"_s, 12}, {u"Daraga"_s, 3},
                     {u"Num14"_s, u"27505050505050"_s}, {u"Choose1"_s, u"الجيزة"_s},
                     {u"Moahal"_s, u"بكالوريوس التجارة شعبة المحاسبة والمراجعة بتقدير عام جيد جداً مع مرتبة الشرف 1997"_s}});
    const QString path = out.filePath(QFileInfo(file).completeBaseName() + u".xlsx"_s);
    runToWorkbook(fx->folder(), file, title.isEmpty() ? std::nullopt : std::optional(title), path);
    QString error;
    const QList<Sheet> sheets = readWorkbook(path, &error);
    QVERIFY2(sheets.size() == 1, qPrintable(error));
    const Sheet &s = sheets.first();

    QCOMPARE(s.printing.orientation, u"landscape"_s);
    QCOMPARE(s.printing.paper, 9);
    QVERIFY(s.printing.fitToPage);
    QCOMPARE(s.printing.fitWidth, 1);
    QCOMPARE(s.printing.fitHeight, 0);
    const int head = s.rowStarting({u"م"_s, u"الاسم"_s});
    QVERIFY(head > 0);
    QCOMPARE(s.printing.titleRows, u"$%1:$%1"_s.arg(head + 1));

    // One page wide at 8 points or more, as a spreadsheet prints it: a
    // width in the file is in units of 7 pixels of 96 to the inch, the
    // cell's padding included (64 pixels when not set); the page is A4
    // landscape between the sheet's own margins, and the scale that fits
    // it is a whole percentage, rounded down.
    QVERIFY(s.printing.left >= 0 && s.printing.right >= 0);
    double pixels = 0;
    for (double w : s.widths)
        pixels += w < 0 ? 64 : 7 * w;
    const double printable = (297 / 25.4 - s.printing.left - s.printing.right) * 96;
    const double percent = std::min(100.0, std::floor(100 * printable / pixels));
    double smallest = 100;
    for (const QList<Cell> &row : s.rows)
        for (const Cell &c : row)
            if (c.present && c.size > 0)
                smallest = std::min(smallest, c.size);
    QVERIFY(smallest < 100);
    QVERIFY2(smallest * percent / 100 >= 8,
             qPrintable(u"%1 pt at %2%"_s.arg(smallest * percent / 100).arg(percent)));

    bool found = false;
    for (int r = head + 1; r < s.rows.size(); ++r)
        for (const Cell &c : s.rows[r])
            if (c.text.contains(wrapped)) {
                found = true;
                QVERIFY2(c.wrap, qPrintable(c.text));
            }
    QVERIFY(found);

    // Above the table: plain text, and the digits of the cells.
    QString above;
    for (int r = 0; r < head; ++r)
        for (const Cell &c : s.rows[r])
            above += c.text + u'\n';
    QVERIFY(!above.isEmpty());
    for (QChar c : std::as_const(above)) {
        const char16_t u = c.unicode();
        QVERIFY2(!(u == 0x200E || u == 0x200F || (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069)),
                 qPrintable(u"U+%1 in %2"_s.arg(int(u), 4, 16, QChar(u'0')).arg(above)));
        QVERIFY2(!(u >= 0x0660 && u <= 0x0669), qPrintable(above));
    }
    QVERIFY2(above.contains(u"2026 / 2027"_s), qPrintable(above));
}

void TestWorkbook::sheetNames_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("taken");
    QTest::addColumn<QString>("name");

    QTest::newRow("short") << u"الإحصاء"_s << QStringList{} << u"الإحصاء"_s;
    QTest::newRow("forbidden") << u"أولاً: [أ*ب?] الأعداد"_s << QStringList{} << u"أولاً أب الأعداد"_s;
    QTest::newRow("slashes") << u"بيان المديرية / الإدارة\\ب"_s << QStringList{}
                             << u"بيان المديرية - الإدارة-ب"_s;
    QTest::newRow("cut at a word") << u"كشف ١ سري - موجهو اللغات ومواد التربية"_s << QStringList{}
                                   << u"كشف ١ سري - موجهو اللغات ومواد"_s;
    QTest::newRow("no word to cut at") << QString(40, QChar(u'ب')) << QStringList{}
                                       << QString(31, QChar(u'ب'));
    QTest::newRow("kashidas count") << u"( أمين معمـــــــــــــــــــــــــل  )"_s << QStringList{}
                                    << u"( أمين معمـــــــــــــــــــــــــل )"_s.left(31);
    QTest::newRow("apostrophes") << u"'الكشف'"_s << QStringList{} << u"الكشف"_s;
    QTest::newRow("empty") << u" :: "_s << QStringList{} << u"ورقة"_s;
    QTest::newRow("taken") << u"الكشف"_s << QStringList{u"الكشف"_s} << u"الكشف (2)"_s;
    QTest::newRow("taken ignoring case") << u"Sheet"_s << QStringList{u"SHEET"_s, u"sheet (2)"_s}
                                         << u"Sheet (3)"_s;
    QTest::newRow("taken and long") << u"كشف ١ سري - موجهو اللغات ومواد التربية"_s
                                    << QStringList{u"كشف ١ سري - موجهو اللغات ومواد"_s}
                                    << u"كشف ١ سري - موجهو اللغات (2)"_s;
}

void TestWorkbook::sheetNames()
{
    QFETCH(QString, text);
    QFETCH(QStringList, taken);
    QFETCH(QString, name);
    const QString got = workbookSheetName(text, taken);
    QCOMPARE(got, name);
    QVERIFY(got.size() <= 31);
}

void TestWorkbook::targets_data()
{
    QTest::addColumn<QByteArray>("existing"); // empty: no file there
    QTest::addColumn<bool>("written");

    QTest::newRow("new file") << QByteArray() << true;
    QTest::newRow("an older workbook") << QByteArray("PK\x03\x04 an older workbook") << true;
    QTest::newRow("a letter") << QByteArray("Dear office,\n") << false;
    QTest::newRow("a PDF") << QByteArray("%PDF-1.4\n") << false;
}

void TestWorkbook::targets()
{
    QFETCH(QByteArray, existing);
    QFETCH(bool, written);
    const QString path = out.filePath(u"target.xlsx"_s);
    QFile::remove(path);
    if (!existing.isEmpty()) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(existing);
    }
    bool refused = false;
    try {
        runToWorkbook(fx->folder(), u"Seryy00.rpt"_s, commercial, path);
    } catch (const EngineError &e) {
        refused = true;
        QVERIFY(e.message().contains(u"Excel"_s));
        QVERIFY(e.message().contains(QDir::toNativeSeparators(path)));
    }
    QCOMPARE(refused, !written);
    if (written)
        QCOMPARE(readWorkbook(path).size(), 1);
    else
        QCOMPARE(fileBytes(path), existing); // untouched
    QCOMPARE(QDir(out.path()).entryList({u"*.part"_s}, QDir::Files), QStringList{});
}

void TestWorkbook::stoppedSaveLeavesNothing()
{
    const ReportDocument doc = build(u"Seryy00.rpt"_s, commercial);
    QTemporaryDir here;
    const QString fresh = here.filePath(u"stopped.xlsx"_s);
    const QString older = here.filePath(u"older.xlsx"_s);
    runToWorkbook(fx->folder(), u"Seryy00.rpt"_s, commercial, older);
    const QByteArray before = fileBytes(older);

    StopAtOnce stop;
    const ListenerScope scope(&stop);
    for (const QString &target : {fresh, older}) {
        bool stopped = false;
        try {
            saveWorkbook(doc, target, {});
        } catch (const WorkStopped &) {
            stopped = true;
        }
        QVERIFY(stopped);
    }
    QVERIFY(stop.steps >= 2);
    QVERIFY(!QFile::exists(fresh));
    QCOMPARE(fileBytes(older), before);
    QCOMPARE(QDir(here.path()).entryList(QDir::Files), QStringList{u"older.xlsx"_s});
}

void TestWorkbook::databaseIsNeverATarget()
{
    // Whatever name leads to it.
    const ReportDocument doc = build(u"Seryy00.rpt"_s, commercial);
    const QString link = out.filePath(u"link.xlsx"_s);
    QVERIFY(QFile::link(fx->dbPath(), link));
    const QByteArray db = fileBytes(fx->dbPath());
    QVERIFY_THROWS_EXCEPTION(EngineError, saveWorkbook(doc, link, {fx->dbPath()}));
    QCOMPARE(fileBytes(fx->dbPath()), db);
}

QTEST_MAIN(TestWorkbook)
#include "tst_workbook.moc"
