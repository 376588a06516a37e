// Pagination alone: synthetic documents (no database, no PDF, no reader)
// are laid out in pages and their plans compared with the expected plans
// in plans/, one small text file a case (the format is pageplantext.h's).

#include "reports/layout/pageplantext.h"
#include "reports/layout/pagination.h"

#include <QFile>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// A list as the report definitions make one: a title over a table of
// `rows` rows 10 mm tall (taller than their text, so that the plan does
// not hang on the face's metrics), then the signatures.
struct Shape
{
    int rows = 10;
    bool title = true;
    int fillerLines = 0;   // lines before the title, to bring it low on the page
    bool total = false;    // a closing row
    bool signatures = true;
    bool runningHead = false;
};

ReportDocument document(const Shape &shape)
{
    ReportDocument doc;
    doc.name = u"كشف"_s;
    if (shape.runningHead)
        doc.runningHead = u"تابع كشف السادة الموجهين"_s;
    auto html = [&doc](const QString &text) {
        ReportBlock b;
        b.kind = ReportBlock::Kind::Html;
        b.html = text;
        doc.blocks.push_back(b);
    };
    if (shape.fillerLines > 0)
        html(u"<p>سطر"_s + u"<br>سطر"_s.repeated(shape.fillerLines - 1) + u"</p>"_s);
    if (shape.title)
        html(u"<p align='center'><b>كشف بأسماء السادة الموجهين</b></p>"_s);
    ReportBlock table;
    table.kind = ReportBlock::Kind::Grid;
    table.columns = {{u"م"_s, 1, true, true}, {u"الاسم"_s, 5}};
    table.rowHeight = 10;
    for (int n = 1; n <= shape.rows; ++n)
        table.rows.push_back({QString::number(n), u"اسم رقم %1"_s.arg(n)});
    if (shape.total)
        table.total = {QString(), u"الإجمالي %1"_s.arg(shape.rows)};
    doc.blocks.push_back(table);
    if (shape.signatures)
        html(u"<p dir='rtl'>نقر بأن البيانات صحيحة.</p><p>&nbsp;</p><p>&nbsp;</p>"
             "<p align='center'><b>المختص</b></p><p>&nbsp;</p>"_s);
    return doc;
}

QString expectedPlan(const QString &name)
{
    QFile f(QStringLiteral(VELMORA_PLANS "/") + name + u".txt"_s);
    if (!f.open(QIODevice::ReadOnly))
        return u"<no file plans/%1.txt>"_s.arg(name);
    return QString::fromUtf8(f.readAll());
}

} // namespace

Q_DECLARE_METATYPE(Shape)

class TestPagination : public QObject
{
    Q_OBJECT
private slots:
    void planMatchesExpected_data();
    void planMatchesExpected();
    void planTextNamesEveryPiece();
};

void TestPagination::planMatchesExpected_data()
{
    QTest::addColumn<Shape>("shape");
    auto row = [](const char *name, Shape s) { QTest::newRow(name) << s; };
    row("one-page", {});
    // The title, the heading row and 25 rows of 10 mm fill the first page
    // (a few millimetres to spare); the 26th has no room.
    row("full-page", {25, true, 0, false, false});
    row("row-to-next-page", {26, true, 0, false, false});
    // The signatures do not fit under a full page: the last three rows go
    // over with them.
    row("signatures-take-rows-over", {25});
    // One row on the second page: rows come over so that three stand
    // above the signatures.
    row("signatures-keep-three-rows", {26});
    // A title low on the page goes to the next with its table.
    row("title-goes-with-table", {5, true, 61});
    // The closing row under a full page goes over under the heading row.
    row("closing-row-on-next-page", {25, true, 0, true, false});
    // The pages after the first hold the running head, then the table.
    row("running-head", {60, true, 0, false, true, true});
}

void TestPagination::planMatchesExpected()
{
    QFETCH(Shape, shape);
    const ReportDocument doc = document(shape);
    const LaidOutReport report(doc);
    QCOMPARE(pagePlanText(doc, report.layout.pages),
             expectedPlan(QString::fromLatin1(QTest::currentDataTag())));
}

// The plan's text is the plan: every piece, every row range and the head.
void TestPagination::planTextNamesEveryPiece()
{
    ReportDocument doc;
    doc.runningHead = u"تابع"_s;
    doc.blocks.resize(3);
    doc.blocks[0].kind = ReportBlock::Kind::Html;
    doc.blocks[1].kind = ReportBlock::Kind::Grid;
    doc.blocks[2].kind = ReportBlock::Kind::Chart;
    PagePlan plan(2);
    plan[0] = {{0, 0, 0}, {1, 0, -1, 0, 40}};
    plan[1] = {{0, 0, 1}, {1, 0, -1, 40, 41, true}, {2, 0}};
    QCOMPARE(pagePlanText(doc, plan),
             u"1: html0#1 grid1[h 1-40]\n2: head html0#2 grid1[h 41-41 total] chart2\n"_s);
}

QTEST_MAIN(TestPagination)
#include "tst_pagination.moc"
