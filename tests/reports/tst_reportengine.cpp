#include "data/engineerror.h"
#include "reports/reportengine.h"
#include "reporttesting.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace reporttesting;

// Each definition against a small database, printed to PDF and read back.
class TestReportEngine : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void definitions_data();
    void definitions();
    void longListRepeatsHeaderAndKeepsRows();
    void datesStandWholeInTheirCells_data();
    void datesStandWholeInTheirCells();
    void titleWithQuotePrintsItsOwnList();
    void twoRunsInARowKeepTheirOwnFileAndFormula();
    void formula_data();
    void formula();
    void brokenDefinitions_data();
    void brokenDefinitions();
    void byteOrderMarkIsIgnored();
    void reportPathJoinsWithOneSeparator();
    void blankForm();

private:
    QString run(const QString &file, const std::optional<QString> &title);
    std::unique_ptr<Fixture> fx;
    QTemporaryDir out;
};

namespace {
const QString commercial = u"( موجهو المواد التجارية )"_s; // Num 6
const QString computer = u"( موجهو الحاسب الآلي )"_s;     // Num 5
const QString directors = u"( مديرو العموم ومديرو الإدارات )"_s; // Num 1
const QString quoted = u"( موجهو الحاسب 'المسائي' )"_s;
const QString quoteTrick = u"( موجهو الحاسب 'المسائي' ) ' OR '1'='1"_s;
} // namespace

void TestReportEngine::init()
{
    fx = std::make_unique<Fixture>();
    QVERIFY(copyReports(fx->folder()));
    fx->exec(u"INSERT INTO TopTitel (Num, Titel) VALUES (20, ?)"_s, {quoted});

    auto add = [this](const QString &name, int title, int kind, int job, int grade,
                      const QString &id, const QVariantMap &more = {}) {
        QVariantMap f{{u"Name"_s, name}, {u"TitelIn"_s, title}, {u"Kind"_s, kind},
                      {u"JopJop"_s, job}, {u"Daraga"_s, grade}, {u"Num14"_s, id},
                      {u"KaKa"_s, 5}, {u"Mada1"_s, 1}};
        for (auto it = more.cbegin(); it != more.cend(); ++it)
            f.insert(it.key(), it.value());
        fx->addEmployee(f);
    };
    // Commercial inspectors, stored out of their printed order.
    add(u"سامية فؤاد عبد الله"_s, 6, 2, 12, 4, u"28501011234567"_s,
        {{u"Choose1"_s, u"بنها"_s}});
    add(u"أحمـــد محمود حسن"_s, 6, 1, 12, 4, u"27001010101011"_s,
        {{u"Moahal"_s, u"ب.تجارة 1989"_s}, {u"DateMoahal"_s, u"1989/6/1"_s},
         {u"LastKestrin"_s, u"لجنة الدقي الثانوية"_s}, {u"EdaryYear"_s, u"2024"_s},
         {u"NumJop"_s, u"315"_s}, {u"DateTaeen"_s, u"1991/10/1"_s},
         {u"Choose1"_s, u"الجيزة"_s}, {u"Choose2"_s, u"إمبابة"_s}, {u"choose3"_s, u"العمرانية"_s}});
    add(u"خالد إبراهيم سالم"_s, 6, 1, 12, 2, u"26805051111111"_s);
    // Others, never on the commercial list.
    add(u"منى سعيد كامل"_s, 5, 2, 13, 4, u"29002022222222"_s);
    add(u"مصطفى عادل يونس"_s, 1, 1, 1, 3, u"26001013333333"_s,
        {{u"Choose1"_s, u"الهرم"_s}});
    add(u"نادية 'سمير' رشدي"_s, 20, 2, 13, 5, u"29104044444444"_s);
}

void TestReportEngine::cleanup()
{
    fx.reset();
    ReportEngine::setPdfOutputFolder(QString());
}

QString TestReportEngine::run(const QString &file, const std::optional<QString> &title)
{
    ReportEngine rt(nullptr, u"rt"_s);
    rt.setConnect(u";Pwd="_s + databasePassword(fx->folder()));
    rt.setReportFileName(ReportEngine::reportPath(fx->folder(), file));
    rt.prepare();
    if (title) {
        rt.setSelectionFormula(QString());
        rt.setSelectionFormula(u"{Sery1.Titel}='"_s + *title + u"'"_s);
        rt.prepare();
    }
    const QString pdf = out.filePath(QFileInfo(file).completeBaseName() + u".pdf"_s);
    QFile::remove(pdf);
    rt.setPdfFile(pdf);
    rt.run();
    return pdf;
}

void TestReportEngine::definitions_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("title"); // empty: no formula
    QTest::addColumn<QStringList>("present"); // anywhere
    QTest::addColumn<QStringList>("inOrder");
    QTest::addColumn<QStringList>("absent");

    // the year "2026 / 2027" reads back as "2027 / 2026" in a right-to-left line
    const QStringList heading{u"محافظة الجيزة"_s,
                              u"مديرية التربية والتعليم بالجيزة - التعليم الفني التجاري"_s,
                              u"2027 / 2026"_s};
    // Ordered by sex, job, grade, date of qualification: Khaled (grade 2)
    // before Ahmed (grade 4), the woman last.
    const QStringList commercialRows{u"خالد إبراهيم سالم"_s, u"26805051111111"_s,
                                     u"أحمـــد محمود حسن"_s, u"27001010101011"_s,
                                     u"سامية فؤاد عبد الله"_s, u"28501011234567"_s};
    const QStringList notCommercial{u"منى سعيد كامل"_s, u"مصطفى عادل يونس"_s, u"نادية"_s};

    for (const QString &file : {u"Seryy00.rpt"_s, u"Seryy1.rpt"_s, u"Seryy2.rpt"_s, u"Seryy3.rpt"_s})
        QTest::newRow(qPrintable(file))
            << file << commercial << heading + QStringList{commercial, u"صفحة ١ من ١"_s}
            << commercialRows
            << notCommercial;
    // fields of a row are filled, not left empty by a misspelt tag
    QTest::newRow("Seryy00 fields")
        << u"Seryy00.rpt"_s << commercial << QStringList{}
        << QStringList{u"أحمـــد محمود حسن"_s, u"27001010101011"_s, u"موجه مواد تجارية"_s,
                       u"محاسبة"_s, u"الأولى"_s, u"ب.تجارة 1989"_s, u"1991/10/1"_s,
                       u"لجنة الدقي الثانوية"_s, u"2024"_s, u"315"_s}
        << QStringList{};
    QTest::newRow("Seryy2 wishes")
        << u"Seryy2.rpt"_s << directors << heading + QStringList{directors}
        << QStringList{u"مصطفى عادل يونس"_s, u"مدير عام"_s, u"الهرم"_s}
        << QStringList{u"أحمـــد"_s, u"سامية"_s};
    QTest::newRow("Seryy00 title nobody has")
        << u"Seryy00.rpt"_s << computer + u' '
        << QStringList{computer, u"الاسم"_s, u"الرقم القومي"_s} << QStringList{}
        << QStringList{u"منى سعيد كامل"_s};

    QTest::newRow("Sdata")
        << u"Sdata.rpt"_s << QString() << QStringList{}
        << QStringList{u"بيان ( المديرية / الإدارة )"_s,
                       u"مديرية التربية والتعليم بالجيزة - التعليم الفني التجاري"_s,
                       u"الجيزة"_s, u"الجيزة - الدقي"_s, u"شارع التحرير"_s, u"0233352140"_s,
                       u"2027 / 2026"_s}
        << QStringList{};
    // Totals: 6 people, 3 men and 3 women; the commercial list 2 + 1.
    QTest::newRow("EhsaaN")
        << u"EhsaaN.rpt"_s << QString() << heading
        << QStringList{commercial, u"٢ ١ ٣"_s, u"الإجمالي ٣ ٣ ٦"_s,
                                 u"موجه مواد تجارية ٢ ١ ٣"_s, u"الإجمالي ٣ ٣ ٦"_s,
                                 u"الأولى ١ ٢ ٣"_s, u"الإجمالي ٣ ٣ ٦"_s}
        << QStringList{};
    // Only those who named a wish, in list order: the directors' list first.
    QTest::newRow("SortRoasaa")
        << u"SortRoasaa.rpt"_s << QString()
        << heading + QStringList{u"الهرم"_s, u"الجيزة"_s, u"إمبابة"_s, u"العمرانية"_s, u"بنها"_s}
        << QStringList{u"مصطفى عادل يونس"_s, u"أحمـــد محمود حسن"_s, u"سامية فؤاد عبد الله"_s}
        << QStringList{u"خالد إبراهيم سالم"_s, u"منى سعيد كامل"_s};
}

void TestReportEngine::definitions()
{
    QFETCH(QString, file);
    QFETCH(QString, title);
    QFETCH(QStringList, present);
    QFETCH(QStringList, inOrder);
    QFETCH(QStringList, absent);

    const QString pdf = run(file, title.isEmpty() ? std::nullopt : std::optional<QString>(title));
    const QString text = pdfText(pdf);
    QVERIFY2(!text.isEmpty(), "pdftotext read nothing");
    for (const QString &p : present)
        QVERIFY2(has(text, p), qPrintable(u"not found: "_s + p + u"\n"_s + text));
    QString missing;
    QVERIFY2(reporttesting::inOrder(text, inOrder, &missing),
             qPrintable(u"not found in order: "_s + missing + u"\n"_s + text));
    for (const QString &a : absent)
        QVERIFY2(!has(text, a), qPrintable(a));
}

void TestReportEngine::longListRepeatsHeaderAndKeepsRows()
{
    // Enough people for several landscape pages.
    fx->db()->begin();
    for (int i = 0; i < 70; ++i)
        fx->addEmployee({{u"Name"_s, u"موظف رقم %1"_s.arg(1000 + i)}, {u"TitelIn"_s, 6},
                         {u"Kind"_s, 1}, {u"JopJop"_s, 12}, {u"Daraga"_s, 5},
                         {u"DateMoahal"_s, u"2000/1/%1"_s.arg(10 + i)},
                         {u"Num14"_s, QString::number(29000000000000LL + i)}});
    fx->db()->commit();

    const QStringList pages = pdfPages(run(u"Seryy00.rpt"_s, commercial));
    QVERIFY2(pages.size() >= 3, qPrintable(QString::number(pages.size())));
    const QString total = QString::number(pages.size());
    int seen = 0;
    for (int p = 0; p < pages.size(); ++p) {
        const QString &page = pages.at(p);
        QVERIFY2(has(page, u"الرقم القومي"_s) && has(page, u"العمل المكلف"_s),
                 qPrintable(u"page %1 has no header row"_s.arg(p + 1)));
        QVERIFY(has(page, arabicIndicDigits(u"صفحة %1 من %2"_s.arg(p + 1).arg(total))));
        // A row is never cut: each person's name and ID stand on the same page.
        for (int i = 0; i < 70; ++i) {
            const bool name = has(page, u"موظف رقم %1"_s.arg(1000 + i));
            const bool id = has(page, QString::number(29000000000000LL + i));
            QCOMPARE(name, id);
            seen += name;
        }
    }
    QCOMPARE(seen, 70);
    // in date-of-qualification order throughout
    QStringList order;
    for (int i = 0; i < 70; ++i)
        order << u"موظف رقم %1"_s.arg(1000 + i);
    QVERIFY(inOrder(pages.join(u'\n'), order));
}

void TestReportEngine::datesStandWholeInTheirCells_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("dates");
    const QString appointed = u"1991/10/24"_s, job = u"2019/11/21"_s, grade = u"2018/12/23"_s,
                  cadre = u"2017/11/22"_s, birth = u"1968/12/26"_s;
    QTest::newRow("Seryy00") << u"Seryy00.rpt"_s << QStringList{appointed, job};
    QTest::newRow("Seryy1") << u"Seryy1.rpt"_s << QStringList{grade, birth, job};
    QTest::newRow("Seryy2") << u"Seryy2.rpt"_s << QStringList{cadre, appointed};
    QTest::newRow("Seryy3") << u"Seryy3.rpt"_s << QStringList{appointed, birth};
}

// A date broken over two lines of its cell reads back as another date.
void TestReportEngine::datesStandWholeInTheirCells()
{
    QFETCH(QString, file);
    QFETCH(QStringList, dates);
    fx->addEmployee({{u"Name"_s, u"وليد عبد الحميد"_s}, {u"TitelIn"_s, 6}, {u"Kind"_s, 1},
                     {u"JopJop"_s, 12}, {u"Daraga"_s, 4}, {u"Num14"_s, u"27403032101804"_s},
                     {u"DateTaeen"_s, u"1991/10/24"_s}, {u"DateJopNow"_s, u"2019/11/21"_s},
                     {u"DateDaragaPrev"_s, u"2018/12/23"_s}, {u"DateDaragaNow"_s, u"2017/11/22"_s},
                     {u"DateBearth"_s, u"1968/12/26"_s}});
    const QString text = pdfText(run(file, commercial));
    QVERIFY(has(text, u"وليد عبد الحميد"_s));
    for (const QString &date : dates)
        QVERIFY2(text.contains(date), qPrintable(date + u"\n"_s + text));
}

void TestReportEngine::titleWithQuotePrintsItsOwnList()
{
    QString text = pdfText(run(u"Seryy00.rpt"_s, quoted));
    QVERIFY2(has(text, u"نادية 'سمير' رشدي"_s), qPrintable(text));
    QVERIFY(has(text, quoted));
    for (const QString &other : {u"أحمـــد"_s, u"منى سعيد"_s, u"مصطفى"_s})
        QVERIFY(!has(text, other));

    // A title that looks like more formula is still only a title: no rows.
    text = pdfText(run(u"Seryy00.rpt"_s, quoteTrick));
    for (const QString &other : {u"نادية"_s, u"أحمـــد"_s, u"منى سعيد"_s, u"مصطفى"_s})
        QVERIFY(!has(text, other));
}

void TestReportEngine::twoRunsInARowKeepTheirOwnFileAndFormula()
{
    RunLog log(out.filePath(u"runs"_s));
    ReportEngine rt(nullptr, u"rt"_s);
    rt.setConnect(u";Pwd="_s + databasePassword(fx->folder()));
    const QList<QPair<QString, QString>> runs{{u"Seryy00.rpt"_s, commercial},
                                              {u"Seryy2.rpt"_s, directors}};
    for (const auto &[file, title] : runs) {
        rt.setReportFileName(ReportEngine::reportPath(fx->folder(), file));
        rt.prepare();
        rt.setSelectionFormula(QString());
        rt.setSelectionFormula(u"{Sery1.Titel}='"_s + title + u"'"_s);
        rt.prepare();
        rt.run();
    }
    QCOMPARE(log.reports(), (QStringList{u"Seryy00.rpt"_s, u"Seryy2.rpt"_s}));
    const QString first = pdfText(log.runs.at(0).pdf), second = pdfText(log.runs.at(1).pdf);
    QVERIFY(has(first, u"أحمـــد محمود حسن"_s) && !has(first, u"مصطفى"_s));
    QVERIFY(has(first, u"موجهي المواد التجارية"_s));
    QVERIFY(has(second, u"مصطفى عادل يونس"_s) && !has(second, u"أحمـــد"_s));
    QVERIFY(has(second, u"الرؤساء والمديرين"_s));

    // Cleared, the formula keeps nothing of the earlier title.
    rt.setSelectionFormula(QString());
    QVERIFY(!rt.titleFilter().has_value());
}

void TestReportEngine::formula_data()
{
    QTest::addColumn<QString>("formula");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("title");

    QTest::newRow("plain") << u"{Sery1.Titel}='( موجهو اللغات )'"_s << true << u"( موجهو اللغات )"_s;
    QTest::newRow("kashidas and spaces kept")
        << u"{Sery1.Titel}='( أمين معمـــــل  )'"_s << true << u"( أمين معمـــــل  )"_s;
    QTest::newRow("quotes inside") << u"{Sery1.Titel}='a'b''"_s << true << u"a'b'"_s;
    QTest::newRow("empty title") << u"{Sery1.Titel}=''"_s << true << QString();
    QTest::newRow("other field") << u"{Sery1.Name}='x'"_s << false << QString();
    QTest::newRow("no closing quote") << u"{Sery1.Titel}='x"_s << false << QString();
    QTest::newRow("only the opening") << u"{Sery1.Titel}='"_s << false << QString();
}

void TestReportEngine::formula()
{
    QFETCH(QString, formula);
    QFETCH(bool, accepted);
    QFETCH(QString, title);
    ReportEngine rt;
    if (!accepted) {
        QVERIFY_THROWS_EXCEPTION(EngineError, rt.setSelectionFormula(formula));
        return;
    }
    rt.setSelectionFormula(formula);
    QCOMPARE(rt.titleFilter().value_or(u"<none>"_s), title);
}

void TestReportEngine::brokenDefinitions_data()
{
    QTest::addColumn<QString>("content"); // empty: no file at all
    QTest::addColumn<QString>("named");   // what the message names

    const QString ok = u"[report]\nname = x\n[query school]\nSELECT Edara FROM SchoolDa\n"_s;
    QTest::newRow("missing file") << QString() << u"Broken.rpt"_s;
    QTest::newRow("query that writes")
        << u"[report]\n[query q]\nDELETE FROM Data2009\n[html]\n<p>x</p>\n"_s << u"q"_s;
    QTest::newRow("second statement")
        << u"[report]\n[query q]\nSELECT 1; DELETE FROM Data2009\n[html]\n<p>x</p>\n"_s << u"q"_s;
    QTest::newRow("unknown value in html") << ok + u"[html]\n{{#school}}{{Edaraa}}{{/school}}\n"_s
                                           << u"Edaraa"_s;
    QTest::newRow("unknown field in a column")
        << ok + u"[grid school]\nالاسم | 1 | {{Nmae}}\n"_s << u"Nmae"_s;
    QTest::newRow("grid over missing query") << ok + u"[grid staff]\nم | 1 | {{row}}\n"_s << u"staff"_s;
    QTest::newRow("unclosed section") << ok + u"[html]\n{{#school}}\n"_s << u"Broken.rpt"_s;
    QTest::newRow("missing table")
        << u"[report]\n[query q]\nSELECT * FROM NoSuchTable\n[html]\n<p>{{q_count}}</p>\n"_s
        << u"NoSuchTable"_s;
    QTest::newRow("no report section") << u"[html]\n<p>x</p>\n"_s << u"[report]"_s;
}

void TestReportEngine::brokenDefinitions()
{
    QFETCH(QString, content);
    QFETCH(QString, named);
    const QString path = QDir(fx->folder()).filePath(u"Broken.rpt"_s);
    if (!content.isNull()) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content.toUtf8());
    }
    ReportEngine rt;
    rt.setConnect(u";Pwd="_s + databasePassword(fx->folder()));
    rt.setReportFileName(path);
    QVERIFY(!rt.prepare() || !content.isNull());
    rt.setPdfFile(out.filePath(u"broken.pdf"_s));
    try {
        rt.run();
        QFAIL("no error raised");
    } catch (const EngineError &e) {
        QVERIFY2(e.message().contains(named), qPrintable(e.message()));
    }
    QVERIFY(!QFile::exists(out.filePath(u"broken.pdf"_s)));
}

void TestReportEngine::byteOrderMarkIsIgnored()
{
    QFile src(QDir(fx->folder()).filePath(u"Sdata.rpt"_s));
    QVERIFY(src.open(QIODevice::ReadOnly));
    const QByteArray body = src.readAll();
    src.close();
    QVERIFY(src.open(QIODevice::WriteOnly | QIODevice::Truncate));
    src.write("\xEF\xBB\xBF" + body);
    src.close();
    QVERIFY(has(pdfText(run(u"Sdata.rpt"_s, std::nullopt)), u"شارع التحرير"_s));
}

void TestReportEngine::reportPathJoinsWithOneSeparator()
{
    QCOMPARE(ReportEngine::reportPath(u"/opt/velmora"_s, u"Sdata.rpt"_s), u"/opt/velmora/Sdata.rpt"_s);
    // one separator is added whatever the folder ends with
    QCOMPARE(ReportEngine::reportPath(u"/"_s, u"Sdata.rpt"_s), u"//Sdata.rpt"_s);
}

void TestReportEngine::blankForm()
{
    // The blank form needs no database at all.
    QFile::remove(fx->dbPath());
    ReportEngine rt;
    rt.setReportFileName(ReportEngine::reportPath(fx->folder(), u"Seryy00.rpt"_s));
    rt.setBlankForm(true);
    const QString pdf = out.filePath(u"sery1.pdf"_s);
    rt.setPdfFile(pdf);
    rt.run();
    const QString text = pdfText(pdf);
    QVERIFY(inOrder(text, {u"كشف رقم (١) سري"_s, u"الرقم القومي"_s, u"١٥"_s, u"المختص"_s}));
    QVERIFY(!has(text, u"الجيزة"_s));
}

QTEST_MAIN(TestReportEngine)
#include "tst_reportengine.moc"
