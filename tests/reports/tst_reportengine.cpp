// Longer than most: one part's cases side by side with the helpers they
// share; split, each program would repeat them.
#include "data/engineerror.h"
#include "reports/layout/pagination.h"
#include "reports/model/digits.h"
#include "reports/output/reportpdf.h"
#include "reports/paint/reportpainter.h"
#include "reports/ui/reportengine.h"
#include "reporttesting.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPdfWriter>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QRegularExpression>
#include <QProcess>
#include <QMap>
#include <QTest>

#include <algorithm>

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
    void blankFormServesEveryList();
    void statisticsAddUp();
    void desiresFormWishesAndSignature();
    void oneDigitStyle_data();
    void oneDigitStyle();
    void runningHeadOnLaterPages_data();
    void runningHeadOnLaterPages();
    void sameRowsOnEveryDevice();
    void signatureKeepsRowsWithIt();
    void longValuesStayInTheirCells_data();
    void longValuesStayInTheirCells();
    void writtenFilesReadAsWritten();
    void everyReaderReadsEveryLetter_data();
    void everyReaderReadsEveryLetter();
    void fileNamesItsList_data();
    void fileNamesItsList();
    void unwritableFileIsAnError();

private:
    // Builds a definition's report in memory without printing it, so a test can inspect the
    // blocks, columns, rows and totals directly.
    ReportDocument document(const QString &file, const std::optional<QString> &title);
    // Prints a definition to a PDF in the temporary folder and returns the file's path. A title,
    // when given, narrows the list through a selection formula.
    QString run(const QString &file, const std::optional<QString> &title);
    QString blankFormPdf(const QString &file);
    // Made anew in init and dropped in cleanup, so every test function starts from the same six
    // employees.
    std::unique_ptr<Fixture> fx;
    // Every PDF and image is written here for the whole run. A path that is reused is removed
    // before the next write, so a stale file cannot pass a check.
    QTemporaryDir out;
};

namespace {
// Expectations are written with western digits and converted here, because the printed pages carry
// Arabic-Indic digits only.
QString ind(const QString &text)
{
    return arabicIndicDigits(text);
}

// The trailing numbers are the titles' TopTitel numbers; an employee belongs to a list through
// that number in TitelIn.
const QString commercial = u"( موجهو المواد التجارية )"_s; // Num 6
const QString computer = u"( موجهو الحاسب الآلي )"_s;     // Num 5
const QString directors = u"( مديرو العموم ومديرو الإدارات )"_s; // Num 1
// quoted holds single quotes inside the title and is stored as title 20 in init. quoteTrick adds
// text shaped like further formula clauses and is stored under no title, so its list must come out
// empty.
const QString quoted = u"( موجهو الحاسب 'المسائي' )"_s;
const QString quoteTrick = u"( موجهو الحاسب 'المسائي' ) ' OR '1'='1"_s;

// Runs a text-extraction program and returns its normalised standard output. If the program does
// not finish within 120000 ms, crashes or exits non-zero, it returns an empty string and writes
// the program, Qt's error string and stderr to *error. error must not be null.
QString readerOutput(const QString &program, const QStringList &args, QString *error)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        *error = program + u": "_s + p.errorString() + u"\n"_s + QString::fromUtf8(p.readAllStandardError());
        return {};
    }
    return normalise(QString::fromUtf8(p.readAllStandardOutput()));
}

// A PDF as pdf.js reads it: the pages' text and, for each query, how many
// times its find bar finds it.
struct PdfJsReading
{
    QString text;
    QMap<QString, int> found;
    QString error;
};

// Runs a node script over the PDF and parses its JSON. "pages" is an array of page texts, joined
// with newlines and normalised. "found" maps each query to an array of counts per page, which are
// summed here. A missing pdf.js folder or a failed run leaves text empty and sets error instead.
PdfJsReading readWithPdfJs(const QString &pdf, const QStringList &queries)
{
    PdfJsReading r;
    // Looked for first, so a missing install gives this message rather than a node error.
    if (!QFileInfo::exists(QStringLiteral(VELMORA_PDFJS "/package.json"))) {
        r.error = u"pdf.js is not in the build folder: ./setup.sh test installs it"_s;
        return r;
    }
    QProcess p;
    // The script gets, in this order, the pdf.js folder, the PDF and then each query as its own
    // argument.
    p.start(u"node"_s, QStringList{QStringLiteral(VELMORA_PDFJS_READER), QStringLiteral(VELMORA_PDFJS), pdf} + queries);
    if (!p.waitForFinished(120000) || p.exitCode() != 0) {
        r.error = u"node: "_s + p.errorString() + QString::fromUtf8(p.readAllStandardError());
        return r;
    }
    const QJsonObject o = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
    QStringList pages;
    for (const QJsonValue &page : o[u"pages"_s].toArray())
        pages << page.toString();
    r.text = normalise(pages.join(u'\n'));
    const QJsonObject found = o[u"found"_s].toObject();
    // A query missing from the JSON counts as zero, because its lookup yields an empty array.
    for (const QString &q : queries) {
        int n = 0;
        for (const QJsonValue &onPage : found[q].toArray())
            n += onPage.toInt();
        r.found.insert(q, n);
    }
    return r;
}

// A letter a reader could not make out: anything but Arabic, its
// presentation forms, ASCII and the direction marks.
QString garbled(const QString &text)
{
    QString out;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        // Accepts printable ASCII, whitespace, the Arabic block, both presentation-form blocks,
        // the two direction marks and the embedding and override controls. Any other character is
        // listed in lowercase hex, so a replacement character adds "U+fffd ". An empty result
        // means every character was readable.
        const bool fine = (u >= 0x20 && u < 0x7F) || c.isSpace() || (u >= 0x600 && u <= 0x6FF)
                          || (u >= 0xFB50 && u <= 0xFDFF) || (u >= 0xFE70 && u <= 0xFEFF)
                          || u == 0x200E || u == 0x200F || (u >= 0x202A && u <= 0x202E);
        if (!fine)
            out += u"U+%1 "_s.arg(uint(u), 4, 16, QChar(u'0'));
    }
    return out;
}

QString reversed(QString text)
{
    // Turns the text round code unit by code unit, matching readers that reverse a right-to-left
    // line letter by letter.
    std::reverse(text.begin(), text.end());
    return text;
}

// Turned round glyph by glyph where a lam-alef is one glyph: its two
// letters keep their order.
QString reversedByGlyph(const QString &text)
{
    QStringList units;
    // Prepending each unit builds the reversed order directly. A lam followed by one of the four
    // alef forms is taken as one two-letter unit and keeps its order; i += lamAlef adds 1 for such
    // a pair, so its alef is not taken again.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const bool lamAlef = text.at(i) == u'ل' && i + 1 < text.size()
                             && QStringView(u"اأإآ").contains(text.at(i + 1));
        units.prepend(text.mid(i, lamAlef ? 2 : 1));
        i += lamAlef;
    }
    return units.join(QString());
}
} // namespace

// Runs before every test function: it creates a fresh fixture database, copies the report
// definitions beside it, stores the quoted title as number 20 and adds six employees.
void TestReportEngine::init()
{
    fx = std::make_unique<Fixture>();
    // Every later run reads its definition from this folder, so a failed copy stops the test here.
    QVERIFY(copyReports(fx->folder()));
    fx->exec(u"INSERT INTO TopTitel (Num, Titel) VALUES (20, ?)"_s, {quoted});

    auto add = [this](const QString &name, int title, int kind, int job, int grade,
                      const QString &id, const QVariantMap &more = {}) {
        // Every employee gets the fields all lists need, with fixed KaKa and Mada1. Entries in
        // more are inserted afterwards, so they replace these defaults key by key.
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
    // This name keeps its kashidas, so tests search for it exactly as stored. It is the only
    // employee with a qualification, last committee, job number and all three wishes filled, which
    // the field and wishes checks rely on.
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
    // Filed under title 20, the quoted title. The quotes in the name show that quotes survive in
    // the data as well as in the formula.
    add(u"نادية 'سمير' رشدي"_s, 20, 2, 13, 5, u"29104044444444"_s);
}

void TestReportEngine::cleanup()
{
    // Dropping the fixture removes its database; pdfFolder is cleared so no shared platform
    // setting carries into the next test.
    fx.reset();
    platform().pdfFolder = QString();
}

QString TestReportEngine::run(const QString &file, const std::optional<QString> &title)
{
    // The order is: password and definition path, prepare, and then, for a title, clear the
    // formula, set the new one and prepare again. The title goes between single quotes as it is,
    // with no escaping. The PDF is named after the definition, so Seryy00.rpt gives Seryy00.pdf,
    // and an old file of that name is removed first.
    ReportEngine rt(nullptr, u"rt"_s);
    rt.setPassword(databasePassword(fx->folder()));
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
    QTest::addColumn<QString>("face"); // empty: as delivered

    // Every number in Arabic-Indic digits. The year "2026 / 2027" stands
    // as typed on paper; pdftotext reads the right-to-left line backwards.
    const QStringList heading{u"محافظة الجيزة"_s,
                              u"مديرية التربية والتعليم بالجيزة - التعليم الفني التجاري"_s,
                              ind(u"2027 / 2026"_s)};
    // Ordered by sex, job, grade, date of qualification: Khaled (grade 2)
    // before Ahmed (grade 4), the woman last.
    const QStringList commercialRows{u"خالد إبراهيم سالم"_s, ind(u"26805051111111"_s),
                                     u"أحمـــد محمود حسن"_s, ind(u"27001010101011"_s),
                                     u"سامية فؤاد عبد الله"_s, ind(u"28501011234567"_s)};
    const QStringList notCommercial{u"منى سعيد كامل"_s, u"مصطفى عادل يونس"_s, u"نادية"_s};

    // Every list definition must print the commercial list the same way: the heading, the title
    // and a one-page footer, the three commercial rows in order, and none of the others.
    for (const QString &file : {u"Seryy00.rpt"_s, u"Seryy1.rpt"_s, u"Seryy2.rpt"_s, u"Seryy3.rpt"_s})
        QTest::newRow(qPrintable(file))
            << file << commercial << heading + QStringList{commercial, u"صفحة ١ من ١"_s}
            << commercialRows
            << notCommercial << QString();
    // fields of a row are filled, not left empty by a misspelt tag
    QTest::newRow("Seryy00 fields")
        << u"Seryy00.rpt"_s << commercial << QStringList{}
        << QStringList{u"أحمـــد محمود حسن"_s, ind(u"27001010101011"_s), u"موجه مواد تجارية"_s,
                       u"محاسبة"_s, u"الأولى"_s, ind(u"ب.تجارة 1989"_s), ind(u"1991/10/1"_s),
                       u"لجنة الدقي الثانوية"_s, ind(u"2024"_s), ind(u"315"_s)}
        << QStringList{} << QString();
    QTest::newRow("Seryy2 wishes")
        << u"Seryy2.rpt"_s << directors << heading + QStringList{directors}
        << QStringList{u"مصطفى عادل يونس"_s, u"مدير عام"_s, u"الهرم"_s}
        << QStringList{u"أحمـــد"_s, u"سامية"_s} << QString();
    // A trailing space makes a title that nobody holds. The list still prints its title and column
    // labels but no rows, which shows that the filter compares the whole title, space included.
    QTest::newRow("Seryy00 title nobody has")
        << u"Seryy00.rpt"_s << computer + u' '
        << QStringList{computer, u"الاسم"_s, u"الرقم القومي"_s} << QStringList{}
        << QStringList{u"منى سعيد كامل"_s} << QString();

    // An empty title means no formula at all: the statement prints from the school data alone.
    QTest::newRow("Sdata")
        << u"Sdata.rpt"_s << QString() << QStringList{}
        << QStringList{u"بيان ( المديرية / الإدارة )"_s,
                       u"مديرية التربية والتعليم بالجيزة - التعليم الفني التجاري"_s,
                       u"الجيزة"_s, u"الجيزة - الدقي"_s, u"شارع التحرير"_s, ind(u"0233352140"_s),
                       ind(u"2027 / 2026"_s)}
        << QStringList{} << QString();
    // Totals: 6 people, 3 men and 3 women; the commercial list 2 + 1.
    QTest::newRow("EhsaaN")
        << u"EhsaaN.rpt"_s << QString() << heading
        << QStringList{commercial, u"٢ ١ ٠ ٣"_s, u"الإجمالي ٣ ٣ ٠ ٦"_s,
                                 u"موجه مواد تجارية ٢ ١ ٠ ٣"_s, u"الإجمالي ٣ ٣ ٠ ٦"_s,
                                 u"الأولى ١ ٢ ٠ ٣"_s, u"الإجمالي ٣ ٣ ٠ ٦"_s}
        << QStringList{} << QString();
    // Only those who named a wish, in list order: the directors' list first.
    QTest::newRow("SortRoasaa")
        << u"SortRoasaa.rpt"_s << QString()
        << heading + QStringList{u"الهرم"_s, u"الجيزة"_s, u"إمبابة"_s, u"العمرانية"_s, u"بنها"_s}
        << QStringList{u"مصطفى عادل يونس"_s, u"أحمـــد محمود حسن"_s, u"سامية فؤاد عبد الله"_s}
        << QStringList{u"خالد إبراهيم سالم"_s, u"منى سعيد كامل"_s} << QString();
    // A face whose ligatures (lam-alef, the name of God) have no code of
    // their own, and whose brackets come from another face.
    QTest::newRow("Seryy1 in Noto Naskh Arabic")
        << u"Seryy1.rpt"_s << commercial
        << heading + QStringList{commercial, u"كشف رقم (١) سري"_s, u"إدارة الامتحانات"_s,
                                 u"لأعمال الامتحانات"_s, u"صفحة ١ من ١"_s}
        << commercialRows << notCommercial << u"Noto Naskh Arabic"_s;
}

// A non-empty face makes definitionInFace write a copy of the definition set in that face, and the
// copy's file name is used from then on.
void TestReportEngine::definitions()
{
    QFETCH(QString, file);
    QFETCH(QString, title);
    QFETCH(QStringList, present);
    QFETCH(QStringList, inOrder);
    QFETCH(QStringList, absent);
    QFETCH(QString, face);

    if (!face.isEmpty())
        file = definitionInFace(fx->folder(), file, face);
    // An empty title column means no formula is set, not a formula for the empty title.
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
    // The footer on page p must read p of the number of pages read back, in Arabic-Indic digits;
    // for example, the second of three pages must show 2 of 3.
    const QString total = QString::number(pages.size());
    int seen = 0;
    for (int p = 0; p < pages.size(); ++p) {
        const QString &page = pages.at(p);
        QVERIFY2(has(page, u"الرقم القومي"_s) && has(page, u"العمل المكلف"_s),
                 qPrintable(u"page %1 has no header row"_s.arg(p + 1)));
        QVERIFY(has(page, ind(u"صفحة %1 من %2"_s.arg(p + 1).arg(total))));
        // A row is never cut: each person's name and ID stand on the same page.
        for (int i = 0; i < 70; ++i) {
            const bool name = has(page, ind(u"موظف رقم %1"_s.arg(1000 + i)));
            const bool id = has(page, ind(QString::number(29000000000000LL + i)));
            // On each page a row's name and ID are found together or not at all. seen counts names
            // across all pages and must come to exactly 70.
            QCOMPARE(name, id);
            seen += name;
        }
    }
    QCOMPARE(seen, 70);
    // in date-of-qualification order throughout
    QStringList order;
    for (int i = 0; i < 70; ++i)
        order << ind(u"موظف رقم %1"_s.arg(1000 + i));
    QVERIFY(inOrder(pages.join(u'\n'), order));
}

void TestReportEngine::datesStandWholeInTheirCells_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("dates");
    const QString appointed = u"1991/10/24"_s, job = u"2019/11/21"_s, grade = u"2018/12/23"_s,
                  cadre = u"2017/11/22"_s, birth = u"1968/12/26"_s;
    // Each row lists the dates its definition's columns show for the employee added in the test.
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
    // Each date is looked for as one unbroken string in the extracted text, so a date wrapped over
    // two lines fails.
    for (const QString &date : dates)
        QVERIFY2(text.contains(ind(date)), qPrintable(date + u"\n"_s + text));
}

void TestReportEngine::titleWithQuotePrintsItsOwnList()
{
    // Title 20 must select only its own employee, whose name also holds quotes, and must print the
    // title with its quotes.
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
    // The log records each run's definition and PDF path, so each file can be checked for its own
    // rows and heading. This shows that neither the file nor the formula of the first run reaches
    // the second.
    RunLog log(out.filePath(u"runs"_s));
    ReportEngine rt(nullptr, u"rt"_s);
    rt.setPassword(databasePassword(fx->folder()));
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
    // An engine with no definition or database can still parse a formula.
    ReportEngine rt;
    if (!accepted) {
        // A rejected formula throws EngineError; there is no status flag to check.
        QVERIFY_THROWS_EXCEPTION(EngineError, rt.setSelectionFormula(formula));
        return;
    }
    rt.setSelectionFormula(formula);
    // value_or turns "no filter" into a marker, so an accepted empty title, which is an empty
    // QString, is told apart from having no filter at all.
    QCOMPARE(rt.titleFilter().value_or(u"<none>"_s), title);
}

void TestReportEngine::brokenDefinitions_data()
{
    // Each written body breaks one rule, and the error must name the query, field, table or line
    // given in named.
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
    // The clerk who edits a definition is told, in Arabic, at which line.
    QTest::newRow("unclosed section, its line")
        << ok + u"[html]\n<p>x</p>\n{{#school}}\n<p>{{Edara}}</p>\n"_s
        << u"غير صالح في السطر 7: القسم {{#school}} لا يغلقه {{/school}}"_s;
    QTest::newRow("section closed twice")
        << ok + u"[html]\n{{#school}}{{Edara}}{{/school}}\n{{/school}}\n"_s
        << u"في السطر 7: {{/school}} يغلق قسماً لم يبدأ"_s;
    QTest::newRow("unclosed tag in the head")
        << u"[report]\nname = x\nhead = {{title\n[query school]\nSELECT Edara FROM SchoolDa\n[html]\n<p>x</p>\n"_s
        << u"في السطر 3: وسم {{ بلا }}"_s;
    QTest::newRow("unclosed section in a column")
        << ok + u"[grid school]\nالإدارة | 1 | {{Edara}}\nم | 1 | {{#Edara}}x\n"_s
        << u"في السطر 7: القسم {{#Edara}} لا يغلقه {{/Edara}}"_s;
    QTest::newRow("misspelt section header")
        << ok + u"[gird school]\nالإدارة | 1 | {{Edara}}\n"_s << u"في السطر 5: عنوان قسم غير صالح: [gird school]"_s;
    QTest::newRow("header without its name")
        << ok + u"[html]\n<p>x</p>\n[grid]\nم | 1 | {{Edara}}\n"_s << u"في السطر 7: عنوان قسم غير صالح: [grid]"_s;
}

void TestReportEngine::brokenDefinitions()
{
    QFETCH(QString, content);
    QFETCH(QString, named);
    const QString path = QDir(fx->folder()).filePath(u"Broken.rpt"_s);
    // isNull rather than isEmpty: only the missing-file row carries a null QString, so only that
    // row skips writing the file.
    if (!content.isNull()) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content.toUtf8());
    }
    ReportEngine rt;
    rt.setPassword(databasePassword(fx->folder()));
    rt.setReportFileName(path);
    // For a missing file, prepare alone must fail. For a written but broken file it may succeed,
    // and the error then has to come from run.
    QVERIFY(!rt.prepare() || !content.isNull());
    rt.setPdfFile(out.filePath(u"broken.pdf"_s));
    try {
        rt.run();
        // Reaching this line means run finished without throwing, which fails the row. Every row
        // must also leave no PDF behind.
        QFAIL("no error raised");
    } catch (const EngineError &e) {
        QVERIFY2(e.message().contains(named), qPrintable(e.message()));
    }
    QVERIFY(!QFile::exists(out.filePath(u"broken.pdf"_s)));
}

void TestReportEngine::byteOrderMarkIsIgnored()
{
    // Rewrites Sdata.rpt in the fixture folder with three extra leading bytes, then checks that
    // the statement still prints one of its values.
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
    // one separator whatever the folder ends with
    QCOMPARE(ReportEngine::reportPath(u"/"_s, u"Sdata.rpt"_s), u"/Sdata.rpt"_s);
}

void TestReportEngine::blankForm()
{
    // The blank form needs no database at all.
    QFile::remove(fx->dbPath());
    const QString text = pdfText(blankFormPdf(u"Seryy00.rpt"_s));
    // Heading, column label, the number 15 in Arabic-Indic digits and the closing label must stand
    // in this order. No place name may appear, since no database is read.
    QVERIFY(inOrder(text, {u"كشف رقم (١) سري"_s, u"الرقم القومي"_s, u"١٥"_s, u"المختص"_s}));
    QVERIFY(!has(text, u"الجيزة"_s));
}

// The blank form of a definition, written to a PDF of its name.
QString TestReportEngine::blankFormPdf(const QString &file)
{
    ReportEngine rt;
    rt.setReportFileName(ReportEngine::reportPath(fx->folder(), file));
    // No password is set, because the blank form reads no data. The "-blank" suffix keeps this
    // file apart from the filled PDF of the same definition.
    rt.setBlankForm(true);
    const QString pdf = out.filePath(QFileInfo(file).completeBaseName() + u"-blank.pdf"_s);
    rt.setPdfFile(pdf);
    rt.run();
    return pdf;
}

ReportDocument TestReportEngine::document(const QString &file, const std::optional<QString> &title)
{
    return buildDocument(fx->folder(), file, title);
}

namespace {
// Returns the n-th grid block, counting from 0, or null when there are fewer grids. n-- == 0
// counts down only on grids, so n = 2 skips two grids and returns the third.
const ReportBlock *grid(const ReportDocument &doc, int n = 0)
{
    for (const ReportBlock &b : doc.blocks)
        if (b.kind == ReportBlock::Kind::Grid && n-- == 0)
            return &b;
    return nullptr;
}

// Words of a PDF page with their boxes, in points from the top left.
struct Word
{
    QString text;
    QRectF box;
};
// Parses the HTML that pdftotext -bbox writes with one regular expression. Each <page tag opens a
// new list, and each <word tag adds its normalised text with a box from its xMin, yMin, xMax and
// yMax attributes. The text capture stops at the first "<" and decodes no HTML entities.
QList<QList<Word>> pdfWords(const QString &pdf)
{
    QProcess p;
    p.start(u"pdftotext"_s, {u"-bbox"_s, u"-enc"_s, u"UTF-8"_s, pdf, u"-"_s});
    p.waitForFinished(60000);
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    QList<QList<Word>> pages;
    static const QRegularExpression tag(
        uR"re(<page |<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)<)re"_s);
    for (auto it = tag.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        if (m.captured(0).startsWith(u"<page"_s)) {
            pages.append(QList<Word>());
            continue;
        }
        pages.last().append({normalise(m.captured(5)),
                             QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                                    QPointF(m.captured(3).toDouble(), m.captured(4).toDouble()))});
    }
    return pages;
}
} // namespace

void TestReportEngine::blankFormServesEveryList()
{
    // The generic blank definition is copied from the source folder into the fixture folder before
    // it is printed.
    QFile::copy(QStringLiteral(VELMORA_REPORT_SOURCES "/BlankSery1.rpt"),
                QDir(fx->folder()).filePath(u"BlankSery1.rpt"_s));
    const QString pdf = blankFormPdf(u"BlankSery1.rpt"_s);
    const QString text = pdfText(pdf);
    // Headed for no group in particular: the group is left to fill.
    QVERIFY2(has(text, u"بيانات السادة ....."_s), qPrintable(text));
    QVERIFY(!has(text, u"التجارية"_s) && !has(text, u"اللغات"_s));
    for (const QString &w : {u"الاسم"_s, u"الرقم القومي"_s, u"المؤهل وتاريخه"_s, u"آخر لجنة"_s,
                             u"١٢"_s, u"المختص"_s})
        QVERIFY2(has(text, w), qPrintable(w));
    // The bold headings read back as words, not letter by letter.
    for (const QString &w : {u"الرقم القومي"_s, u"الدرجة"_s, u"المالية"_s, u"المؤهل وتاريخه"_s,
                             u"تاريخ العمل"_s, u"بالوظيفة"_s})
        QVERIFY2(text.contains(w), qPrintable(w + u"\n"_s + text));

    // Rows tall enough to write in by hand: the ruled lines of the table,
    // found down the page at 100 dots per inch, stand 8 mm apart or more.
    QProcess p;
    // Renders the page at 100 dpi into one PNG; -singlefile leaves the page number out of the
    // name, so the image is blank.png.
    p.start(u"pdftoppm"_s, {u"-r"_s, u"100"_s, u"-png"_s, u"-singlefile"_s, pdf,
                           out.filePath(u"blank"_s)});
    QVERIFY(p.waitForFinished(60000));
    const QImage page(out.filePath(u"blank.png"_s));
    QVERIFY(!page.isNull());
    // A rule: a dark run across the middle of the page, not a letter.
    const int x = page.width() / 2;
    // A pixel row counts as a rule only when all 61 pixels within 30 of the horizontal centre are
    // dark, meaning a gray level of 120 or less.
    auto rule = [&page, x](int y) {
        for (int dx = -30; dx <= 30; ++dx)
            if (qGray(page.pixel(x + dx, y)) > 120)
                return false;
        return true;
    };
    QList<int> rules;
    // Pixel rows within 3 of the last recorded rule are taken as the same line and not recorded
    // again.
    for (int y = 0; y < page.height(); ++y)
        if (rule(y) && (rules.isEmpty() || y - rules.last() > 3))
            rules << y;
    QVERIFY2(rules.size() >= 13, qPrintable(QString::number(rules.size())));
    // 8 mm at 100 dpi is 8 / 25.4 * 100, about 31.5 pixels. One pixel is allowed off, so a row gap
    // must be at least about 30.5.
    const double eightMm = 8 / 25.4 * 100;
    int rows = 0;
    for (int i = 1; i < rules.size(); ++i) {
        const int gap = rules.at(i) - rules.at(i - 1);
        if (gap < 80) { // the rows of the table, not the space above or below it
            QVERIFY2(gap >= eightMm - 1, qPrintable(QString::number(gap)));
            ++rows;
        }
    }
    // Twelve or more such gaps means at least twelve rows to write in.
    QVERIFY(rows >= 12);
}

void TestReportEngine::statisticsAddUp()
{
    // No sex stated, a sex number of no meaning, and a title number that
    // names no title: each still counted, in its own column or row.
    fx->addEmployee({{u"Name"_s, u"بلا نوع"_s}, {u"TitelIn"_s, 6}, {u"JopJop"_s, 12},
                     {u"Daraga"_s, 4}, {u"Num14"_s, u"27001010101099"_s}});
    fx->addEmployee({{u"Name"_s, u"نوع ثالث"_s}, {u"TitelIn"_s, 6}, {u"Kind"_s, 3},
                     {u"JopJop"_s, 12}, {u"Daraga"_s, 4}, {u"Num14"_s, u"27001010101098"_s}});
    fx->addEmployee({{u"Name"_s, u"بلا كشف"_s}, {u"TitelIn"_s, 99}, {u"Kind"_s, 1},
                     {u"JopJop"_s, 777}, {u"Daraga"_s, 4}, {u"Num14"_s, u"27001010101097"_s}});
    // Built without printing, so each grid's cells and totals can be read as strings.
    const ReportDocument doc = document(u"EhsaaN.rpt"_s, std::nullopt);
    // Each of the first three grids has five columns: the label, three count columns with the
    // heading checked here at index 3, and the row total at index 4.
    for (int t = 0; t < 3; ++t) {
        const ReportBlock *g = grid(doc, t);
        QVERIFY(g);
        QCOMPARE(g->columns.size(), 5);
        QCOMPARE(g->columns.at(3).heading, u"غير مبين"_s);
        int sum = 0;
        for (const QStringList &row : g->rows) {
            for (int c = 1; c < 5; ++c)
                QVERIFY2(!row.at(c).isEmpty(), qPrintable(row.join(u'|')));
            // In every row the three count columns add up to the total, so no person falls outside
            // them.
            QCOMPARE(row.at(1).toInt() + row.at(2).toInt() + row.at(3).toInt(), row.at(4).toInt());
            sum += row.at(4).toInt();
        }
        // The rows add up to the grand total: 6 + 3 people.
        QCOMPARE(g->total.value(4), u"9"_s);
        QCOMPARE(sum, 9);
        QCOMPARE(g->total.value(3), u"2"_s);
    }
    const ReportBlock *byTitle = grid(doc, 0);
    // Title number 99 names no title. It still appears as the last row of the first grid, counted
    // once.
    QCOMPARE(byTitle->rows.back().at(0), u"عنوان غير مسجل"_s);
    QCOMPARE(byTitle->rows.back().at(4), u"1"_s);
    // The chart: men and women for every row of the first table.
    const auto chart = std::find_if(doc.blocks.cbegin(), doc.blocks.cend(), [](const ReportBlock &b) {
        return b.kind == ReportBlock::Kind::Chart;
    });
    QVERIFY(chart != doc.blocks.cend());
    QCOMPARE(chart->chart.labels.size(), qsizetype(byTitle->rows.size()));
    QCOMPARE(chart->chart.series.size(), 2);
    QCOMPARE(chart->chart.series.at(0).name, u"ذكور"_s);
    const qsizetype commercialRow = chart->chart.labels.indexOf(commercial);
    QCOMPARE(chart->chart.series.at(0).values.at(commercialRow), 2.0);
    QCOMPARE(chart->chart.series.at(1).values.at(commercialRow), 1.0);

    // The printed statistics keep this order: the unregistered-title row, the grand total, the
    // later section headings, then the chart caption and its two legend entries.
    const QString text = pdfText(run(u"EhsaaN.rpt"_s, std::nullopt));
    QVERIFY(inOrder(text, {u"عنوان غير مسجل"_s, u"الإجمالي"_s, u"ثانياً"_s, u"رابعاً"_s,
                           u"عدد المرشحين في كل كشف"_s, u"ذكور"_s, u"إناث"_s}));
}

void TestReportEngine::desiresFormWishesAndSignature()
{
    const ReportDocument doc = document(u"SortRoasaa.rpt"_s, std::nullopt);
    // The last column is the signature, blank in every row. The wishes column is found by its
    // heading, and its index maps each name in column 1 to its wishes cell.
    const ReportBlock *g = grid(doc);
    QVERIFY(g);
    QCOMPARE(g->columns.last().heading, u"التوقيع"_s);
    const qsizetype wishes = std::distance(
        g->columns.cbegin(), std::find_if(g->columns.cbegin(), g->columns.cend(),
                                          [](const ReportColumn &c) { return c.heading == u"الرغبات"; }));
    QVERIFY(wishes < g->columns.size());
    QHash<QString, QString> byName;
    for (const QStringList &row : g->rows) {
        QVERIFY(row.last().isEmpty()); // signed by hand
        byName.insert(row.at(1), row.at(wishes));
    }
    // Each wish is numbered in Arabic-Indic digits, with a no-break space after the dash, and the
    // wishes are joined by newlines.
    const QChar nbsp(0x00A0);
    QCOMPARE(byName.value(u"أحمـــد محمود حسن"_s),
             u"١-%1الجيزة\n٢-%1إمبابة\n٣-%1العمرانية"_s.arg(nbsp));
    // Wishes left empty print nothing, not their numbers.
    QCOMPARE(byName.value(u"سامية فؤاد عبد الله"_s).trimmed(), u"١-%1بنها"_s.arg(nbsp));

    const QString text = pdfText(run(u"SortRoasaa.rpt"_s, std::nullopt));
    for (const QString &w : {u"التوقيع"_s, u"الجيزة"_s, u"إمبابة"_s, u"العمرانية"_s,
                             u"بنها"_s, u"يوقع كل مرشح"_s})
        QVERIFY2(has(text, w), qPrintable(w));
    // The only filled wish is never numbered 2, and no number stands alone at the end of a line.
    QVERIFY(!has(text, u"٢-بنها"_s) && !text.contains(u"٢-\n"_s));
}

void TestReportEngine::oneDigitStyle_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("title");
    for (const QString &f : {u"Seryy00.rpt"_s, u"Seryy1.rpt"_s, u"Seryy2.rpt"_s, u"Seryy3.rpt"_s})
        QTest::newRow(qPrintable(f)) << f << commercial;
    QTest::newRow("EhsaaN") << u"EhsaaN.rpt"_s << QString();
    QTest::newRow("SortRoasaa") << u"SortRoasaa.rpt"_s << QString();
    QTest::newRow("Sdata") << u"Sdata.rpt"_s << QString();
}

// Counts, row numbers, IDs, dates and page numbers all in Arabic-Indic
// digits: not one western digit on the paper.
void TestReportEngine::oneDigitStyle()
{
    QFETCH(QString, file);
    QFETCH(QString, title);
    const QString text =
        pdfText(run(file, title.isEmpty() ? std::nullopt : std::optional<QString>(title)));
    // Checked first because an empty extraction would otherwise pass the western-digit check.
    QVERIFY(has(text, u"صفحة ١ من"_s));
    static const QRegularExpression western(u"[0-9]"_s);
    QVERIFY2(!text.contains(western), qPrintable(text));
}

void TestReportEngine::runningHeadOnLaterPages_data()
{
    QTest::addColumn<int>("titleNum");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("shown"); // what of the title the head keeps
    // shown is what the running head on every later page must contain. A title that fits appears
    // in full; a title that is too long is cut, while the list name stays.
    QTest::newRow("title that fits") << 6 << commercial << u"كشف رقم (١) سري"_s + commercial;
    // Too long for one line: the title gives way, never the list's name or the directorate.
    const QString longTitle = u"( موجهو المواد التجارية والحاسب الآلي واللغات الأجنبية والتربية الرياضية والفنية "
                              u"والموسيقية والزراعية والصناعية والفندقية بالمدارس الثانوية والإعدادية )"_s;
    QTest::newRow("title too long") << 21 << longTitle << u"كشف رقم (١) سري ( موجهو المواد التجارية"_s;
    // Five runs of 60 kashidas, 300 in all, make this title long. The head must still show it in
    // full with no kashida.
    const QString k(60, QChar(0x0640)); // kashidas
    QTest::newRow("title long by its kashidas")
        << 22 << u"( موجه"_s + k + u"و الم"_s + k + u"واد التج"_s + k + u"ارية والحاس"_s + k + u"ب الآل"_s + k + u"ي )"_s
        << u"كشف رقم (١) سري ( موجهو المواد التجارية والحاسب الآلي )"_s;
}

void TestReportEngine::runningHeadOnLaterPages()
{
    QFETCH(int, titleNum);
    QFETCH(QString, title);
    QFETCH(QString, shown);
    // The title is inserted only when its number is missing, as the commercial title's number 6 is
    // already present.
    if (fx->scalar(u"SELECT COUNT(*) FROM TopTitel WHERE Num = ?"_s, {titleNum}).toInt() == 0)
        fx->exec(u"INSERT INTO TopTitel (Num, Titel) VALUES (?, ?)"_s, {titleNum, title});
    fx->db()->begin();
    for (int i = 0; i < 40; ++i)
        fx->addEmployee({{u"Name"_s, u"موظف رقم %1"_s.arg(1000 + i)}, {u"TitelIn"_s, titleNum},
                         {u"Kind"_s, 1}, {u"JopJop"_s, 12}, {u"Daraga"_s, 5},
                         {u"Num14"_s, QString::number(29000000000000LL + i)}});
    fx->db()->commit();
    // Forty rows fill at least two pages. Every page after the first must repeat the head and the
    // directorate line.
    const QStringList pages = pdfPages(run(u"Seryy1.rpt"_s, title));
    QVERIFY(pages.size() >= 2);
    for (int p = 1; p < pages.size(); ++p) {
        QVERIFY2(has(pages.at(p), shown), qPrintable(pages.at(p)));
        QVERIFY2(has(pages.at(p), u"مديرية التربية والتعليم بالجيزة"_s), qPrintable(pages.at(p)));
    }
}

// The PDF file, a printer of another resolution and the print preview break
// the pages at the same rows.
void TestReportEngine::sameRowsOnEveryDevice()
{
    fx->db()->begin();
    // Every seventh row gets a longer name and every third a longer qualification, so row heights
    // differ and the page breaks depend on measuring each row.
    for (int i = 0; i < 150; ++i)
        fx->addEmployee({{u"Name"_s, u"موظف رقم %1 %2"_s.arg(1000 + i).arg(i % 7 ? u""_s : u"عبد الرحمن إسماعيل"_s)},
                         {u"TitelIn"_s, 6}, {u"Kind"_s, 1}, {u"JopJop"_s, 12}, {u"Daraga"_s, 5},
                         {u"Moahal"_s, i % 3 ? u"ب.تجارة 1997"_s : u"بكالوريوس حاسبات ومعلومات 2001"_s},
                         {u"Num14"_s, QString::number(29000000000000LL + i)}});
    fx->db()->commit();
    const ReportDocument doc = document(u"Seryy1.rpt"_s, commercial);
    // reportPagination gives, for each page, segments of grid rows from "from" up to but not
    // including "to". expected flattens these into a list of row indexes per page.
    const auto planned = reportPagination(doc);
    QVERIFY(planned.size() >= 4);

    // Each page's rows, by the national IDs found on it.
    const ReportBlock *table = grid(doc);
    // Rows are identified by their national ID in column 2. Its heading is checked, so a reordered
    // definition fails here instead of matching the wrong values.
    const qsizetype idColumn = 2;
    QCOMPARE(table->columns.at(idColumn).heading, u"الرقم القومي"_s);
    auto rowsOfPages = [&](const QString &pdf) {
        QList<QList<int>> rows;
        for (const QString &page : pdfPages(pdf)) {
            rows.append(QList<int>());
            for (int r = 0; r < int(table->rows.size()); ++r)
                if (has(page, arabicIndicDigits(table->rows[size_t(r)].at(idColumn))))
                    rows.last() << r;
        }
        return rows;
    };
    QList<QList<int>> expected;
    for (const auto &page : planned) {
        expected.append(QList<int>());
        for (const ReportPageRows &seg : page)
            for (int r = seg.from; r < seg.to; ++r)
                expected.last() << r;
    }

    const QString written = out.filePath(u"writer.pdf"_s);
    // The writer, printers at high and at screen resolution, and the preview must all produce the
    // planned number of pages with the same rows on each. The printer's file is removed before
    // each mode, so a failed print cannot reuse the previous file.
    QCOMPARE(writeReportPdf(doc, written), int(planned.size()));
    QCOMPARE(rowsOfPages(written), expected);

    for (auto mode : {QPrinter::HighResolution, QPrinter::ScreenResolution}) {
        QPrinter printer(mode);
        printer.setOutputFormat(QPrinter::PdfFormat);
        const QString printed = out.filePath(u"printer.pdf"_s);
        QFile::remove(printed);
        printer.setOutputFileName(printed);
        QCOMPARE(paintReport(doc, &printer), int(planned.size()));
        QCOMPARE(rowsOfPages(printed), expected);
    }

    QPrinter printer(QPrinter::HighResolution);
    QPrintPreviewWidget preview(&printer);
    // The preview draws through paintRequested. updatePreview triggers it, after which pageCount
    // reports the pages painted.
    connect(&preview, &QPrintPreviewWidget::paintRequested, &preview,
            [&doc](QPrinter *p) { paintReport(doc, p); });
    preview.updatePreview();
    QCOMPARE(preview.pageCount(), int(planned.size()));
}

// The closing piece (the signatures) never stands alone on a page: when it
// does not fit under the table, the last rows go over with it.
void TestReportEngine::signatureKeepsRowsWithIt()
{
    // A built document holds a two-column grid followed by a closing HTML block. For n from 1 to
    // 90 rows it is paginated again, and the rows on the last page (n minus those on earlier
    // pages) must be at least three, or all n when there are fewer.
    ReportDocument doc;
    doc.landscape = true;
    doc.fontSize = 9;
    ReportBlock table;
    table.kind = ReportBlock::Kind::Grid;
    table.columns = {{u"م"_s, 1, true}, {u"الاسم"_s, 5}};
    ReportBlock signatures;
    signatures.html = u"<p dir='rtl'>نقر بأن البيانات صحيحة.</p><p>&nbsp;</p><p>&nbsp;</p>"
                      "<p align='center'><b>المختص</b></p><p>&nbsp;</p>"_s;
    int carried = 0;
    for (int n = 1; n <= 90; ++n) {
        table.rows.push_back({QString::number(n), u"اسم رقم %1"_s.arg(n)});
        // blocks is rebuilt on each pass, so the table copy in it holds every row added so far.
        doc.blocks = {table, signatures};
        const auto pages = reportPagination(doc);
        int before = 0;
        for (size_t p = 0; p + 1 < pages.size(); ++p)
            for (const ReportPageRows &seg : pages[p])
                before += seg.to - seg.from;
        const int last = n - before;
        QVERIFY2(last >= std::min(n, 3),
                 qPrintable(u"%1 rows: %2 on the last page"_s.arg(n).arg(last)));
        // carried counts the values of n for which the report ran over more than one page, which
        // shows that the case was reached.
        carried += pages.size() > 1;
    }
    QVERIFY(carried > 0); // the case came up
}

void TestReportEngine::longValuesStayInTheirCells_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("length");
    // 150 or 300 copies of one letter give a value with no space to break at; 10,000 makes a list
    // cell far larger than a page.
    QTest::newRow("statement, 150 without spaces") << u"Sdata.rpt"_s << 150;
    QTest::newRow("statement, 300 without spaces") << u"Sdata.rpt"_s << 300;
    QTest::newRow("list, last committee of 10,000") << u"Seryy00.rpt"_s << 10000;
}

// A long value wraps or shrinks inside its own cell: the labels and the
// other values stay, every row keeps its name and ID, and nothing runs into
// the page footer.
void TestReportEngine::longValuesStayInTheirCells()
{
    QFETCH(QString, file);
    QFETCH(int, length);
    const QString value = QString(u"ق"_s).repeated(length);
    QString pdf;
    QStringList kept;
    // The statement takes the long value in its city field. The lists take it in one employee's
    // last committee, so that employee's name and ID must still share a page.
    if (file == u"Sdata.rpt") {
        fx->exec(u"UPDATE SchoolDa SET SchoolMadena = ?"_s, {value});
        pdf = run(file, std::nullopt);
        kept = QStringList{u"اسم ( مديرية / إدارة )"_s, u"اسم المحافظة"_s, u"العنوان / المدينة"_s,
                           u"الشارع"_s, u"رقم الهاتف"_s, u"العام الدراسي"_s, u"شارع التحرير"_s,
                           arabicIndicDigits(u"0233352140"_s), u"الجيزة"_s};
    } else {
        fx->exec(u"UPDATE Data2009 SET LastKestrin = ? WHERE Num14 = '27001010101011'"_s, {value});
        pdf = run(file, commercial);
        kept = QStringList{u"أحمـــد محمود حسن"_s, arabicIndicDigits(u"27001010101011"_s),
                           u"خالد إبراهيم سالم"_s, u"سامية فؤاد عبد الله"_s};
    }
    const QStringList pages = pdfPages(pdf);
    const QString text = pages.join(u'\n');
    for (const QString &k : kept)
        QVERIFY2(has(text, k), qPrintable(k));
    // The statement has no rows, so only the lists are checked for name and ID standing together.
    if (file != u"Sdata.rpt")
        for (const QString &page : pages)
            QCOMPARE(has(page, u"أحمـــد محمود حسن"_s),
                     has(page, arabicIndicDigits(u"27001010101011"_s)));
    // Nothing runs into the footer: the footer is the lowest line of each
    // page, and every other word ends well above it.
    for (const QList<Word> &words : pdfWords(pdf)) {
        qreal footerTop = 0;
        for (const Word &w : words)
            footerTop = std::max(footerTop, w.box.top());
        for (const Word &w : words)
            if (w.box.top() < footerTop - 0.5)
                QVERIFY2(w.box.bottom() < footerTop - 2, qPrintable(w.text));
    }
}

// What a PDF reader's search finds: the list's title with its brackets as
// typed, a mark kept on its letter, and files any reader can open.
void TestReportEngine::writtenFilesReadAsWritten()
{
    // bare removes all whitespace, since readers differ in the spaces they put between runs; a
    // match then depends only on letters and brackets.
    auto bare = [](const QString &t) {
        QString out = t;
        out.removeIf([](QChar c) { return c.isSpace(); });
        return out;
    };
    const QString list = run(u"Seryy1.rpt"_s, commercial);
    const QString listText = bare(pdfText(list));
    QVERIFY2(listText.contains(bare(commercial)), qPrintable(listText.left(400)));
    // The title's opening bracket must not come out as ")" directly before its first word.
    QVERIFY(!listText.contains(u")موجهو"_s));

    const QString statistics = run(u"EhsaaN.rpt"_s, std::nullopt);
    QVERIFY(bare(pdfText(statistics)).contains(u"ثانياً"_s));
    const QString desires = run(u"SortRoasaa.rpt"_s, std::nullopt);
    // qpdf --check must exit with 0 for each of the three files; otherwise its output becomes the
    // failure message.
    for (const QString &pdf : {list, statistics, desires}) {
        QProcess check;
        check.start(u"qpdf"_s, {u"--check"_s, pdf});
        QVERIFY(check.waitForFinished(60000));
        QVERIFY2(check.exitCode() == 0, check.readAllStandardOutput().constData());
    }
}

void TestReportEngine::everyReaderReadsEveryLetter_data()
{
    QTest::addColumn<QString>("face"); // empty: as delivered
    QTest::addColumn<QStringList>("searched"); // what pdf.js's find bar finds
    const QString name = u"سامية فؤاد عبد الله"_s;
    QTest::newRow("as delivered") << QString() << QStringList{name, commercial, u"كشف رقم (١) سري"_s};
    // Its ligatures have no code of their own, and its brackets and digits
    // come from another face; where two faces meet in a line pdf.js keeps
    // no space, so its find bar is asked for words of one face.
    QTest::newRow("Noto Naskh Arabic") << u"Noto Naskh Arabic"_s
                                       << QStringList{name, u"إدارة الامتحانات"_s, u"لأعمال الامتحانات"_s};
}

// Every reader finds every letter, nothing garbled: pdf.js gives the text in
// the order typed and its find bar finds it; MuPDF and Ghostscript turn
// each right-to-left line round (they do so for every file), so a name
// stands in one order or the other.
void TestReportEngine::everyReaderReadsEveryLetter()
{
    QFETCH(QString, face);
    QFETCH(QStringList, searched);
    QString file = u"Seryy1.rpt"_s;
    if (!face.isEmpty())
        file = definitionInFace(fx->folder(), file, face);
    const QString pdf = run(file, commercial);
    const QStringList names{u"خالد إبراهيم سالم"_s, u"أحمـــد محمود حسن"_s, u"سامية فؤاد عبد الله"_s};
    const QStringList typed{u"محافظة الجيزة"_s, u"إدارة الامتحانات"_s, commercial,
                            names.at(0), ind(u"26805051111111"_s), names.at(1), ind(u"27001010101011"_s),
                            u"الأولى"_s, names.at(2), ind(u"28501011234567"_s)};

    // pdf.js must give the typed texts in typed order, find each query at least once and show no
    // unreadable character. pdftotext's text gets the same check.
    const PdfJsReading js = readWithPdfJs(pdf, searched);
    QVERIFY2(js.error.isEmpty(), qPrintable(js.error));
    QString missing;
    QVERIFY2(inOrder(js.text, typed, &missing), qPrintable(u"pdf.js: "_s + missing + u"\n"_s + js.text));
    for (const QString &q : searched)
        QVERIFY2(js.found.value(q) >= 1, qPrintable(u"pdf.js finds no "_s + q));
    QVERIFY2(garbled(js.text).isEmpty(), qPrintable(garbled(js.text)));
    QVERIFY2(garbled(pdfText(pdf)).isEmpty(), qPrintable(garbled(pdfText(pdf))));

    // Both readers share error, so if both fail only the second message remains.
    QString error;
    const QString mupdf = readerOutput(u"mutool"_s, {u"draw"_s, u"-F"_s, u"txt"_s, u"-o"_s, u"-"_s, pdf}, &error);
    const QString ghostscript = readerOutput(
        u"gs"_s, {u"-q"_s, u"-dSAFER"_s, u"-dNOPAUSE"_s, u"-dBATCH"_s, u"-sDEVICE=txtwrite"_s, u"-sOutputFile=-"_s, pdf},
        &error);
    QVERIFY2(!mupdf.isEmpty() && !ghostscript.isEmpty(), qPrintable(error));
    for (const auto &[reader, text] : {std::pair(u"MuPDF"_s, mupdf), std::pair(u"Ghostscript"_s, ghostscript)}) {
        QVERIFY2(garbled(text).isEmpty(), qPrintable(reader + u": "_s + garbled(text)));
        // The names and the two headings may come out as typed, reversed letter by letter, or
        // reversed glyph by glyph.
        for (const QString &n : names + QStringList{u"إدارة الامتحانات"_s, u"لأعمال الامتحانات"_s})
            QVERIFY2(has(text, n) || has(text, reversed(n)) || has(text, reversedByGlyph(n)),
                     qPrintable(reader + u": "_s + n + u"\n"_s + text));
        // The words of a cell stand apart, as typed.
        for (const QString &n : names)
            QVERIFY2(text.contains(n) || text.contains(reversed(n)), qPrintable(reader + u": "_s + n));
    }
}

// The file's own data, as qpdf reads them: the title a reader's window and
// file list show names the list, the language is Arabic, and every file has
// an identifier of its own.
void TestReportEngine::fileNamesItsList_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("titleText"); // empty: a whole report
    QTest::addColumn<QString>("named");
    QTest::newRow("list") << u"Seryy1.rpt"_s << commercial
                          << u"كشف ١ سري - موجهو اللغات ومواد التربية "_s + commercial;
    QTest::newRow("statistics") << u"EhsaaN.rpt"_s << QString() << u"إحصاء المرشحين لأعمال الامتحانات"_s;
}

void TestReportEngine::fileNamesItsList()
{
    QFETCH(QString, file);
    QFETCH(QString, titleText);
    QFETCH(QString, named);
    const std::optional<QString> title = titleText.isEmpty() ? std::nullopt : std::optional(titleText);
    // qpdf's JSON under the key qpdf is an array whose element 1 holds the objects. That map is
    // keyed by "trailer" and by "obj:" plus the object reference that the trailer's entries hold.
    auto dictionaries = [](const QString &pdf) {
        QProcess qpdf;
        qpdf.start(u"qpdf"_s, {u"--json=2"_s, u"--json-key=qpdf"_s, pdf});
        qpdf.waitForFinished(60000);
        return QJsonDocument::fromJson(qpdf.readAllStandardOutput())[u"qpdf"_s][1].toObject();
    };
    const QString first = run(file, title);
    const QJsonObject objects = dictionaries(first);
    const QJsonObject trailer = objects[u"trailer"_s][u"value"_s].toObject();
    auto resolved = [&](const QString &key) {
        return objects[u"obj:"_s + trailer[key].toString()][u"value"_s].toObject();
    };
    QVERIFY2(!trailer.isEmpty(), "qpdf read nothing");
    // qpdf prefixes Unicode strings with "u:", so the title must equal named and the language must
    // be "ar".
    QCOMPARE(resolved(u"/Info"_s)[u"/Title"_s].toString(), u"u:"_s + named);
    QCOMPARE(resolved(u"/Root"_s)[u"/Lang"_s].toString(), u"u:ar"_s);
    const QJsonArray id = trailer[u"/ID"_s].toArray();
    // The trailer must carry two IDs, the first longer than ten characters. A second run of the
    // same list must get a different first ID.
    QCOMPARE(id.size(), 2);
    QVERIFY(id.at(0).toString().size() > 10);
    // A second file of the same list is another file.
    const QJsonObject again = dictionaries(run(file, title))[u"trailer"_s][u"value"_s].toObject();
    QVERIFY(again[u"/ID"_s].toArray().at(0) != id.at(0));
}

// A file that cannot be made is an error in Arabic, never a report said to
// be written.
void TestReportEngine::unwritableFileIsAnError()
{
    // The report is built first and then written to a path whose folder does not exist.
    // writeReportPdf must throw an EngineError with the fixed Arabic opening and must leave no
    // file at that path.
    const ReportDocument doc = document(u"Sdata.rpt"_s, std::nullopt);
    const QString path = out.filePath(u"no-such-folder/statement.pdf"_s);
    try {
        writeReportPdf(doc, path);
        QFAIL("no error");
    } catch (const EngineError &e) {
        QVERIFY2(e.message().startsWith(u"تعذر كتابة ملف التقرير"_s), qPrintable(e.message()));
    }
    QVERIFY(!QFileInfo::exists(path));
}

// Unlike the choice tests, this runs inside an application object, which the printers and the
// print preview widget use.
QTEST_MAIN(TestReportEngine)
#include "tst_reportengine.moc"
