#include "reports/layout/pagination.h"
#include "reports/model/digits.h"
#include "reports/output/reportpdf.h"
#include "reports/paint/reportpainter.h"
#include "reports/ui/reportengine.h"
#include "reporttesting.h"
#include "testsupport.h"

#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QImage>
#include <QPainter>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStyleOptionGraphicsItem>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace reporttesting;

// The print preview shows what prints: a page as the preview widget paints
// it and the same page printed (to a PDF through the printer) are drawn into
// images and compared pixel by pixel.
class TestReportPreview : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void previewShowsWhatPrints_data();
    void previewShowsWhatPrints();

private:
    ReportDocument document(const QString &file, const std::optional<QString> &title);
    std::unique_ptr<Fixture> fx;
    QTemporaryDir out;
};

namespace {

constexpr int kDpi = 150;

// One page of a PDF file as an image.
QImage pageOf(const QString &pdf, int page)
{
    QProcess p;
    const QString png = pdf + u"-page"_s;
    p.start(u"pdftoppm"_s, {u"-r"_s, QString::number(kDpi), u"-gray"_s, u"-singlefile"_s, u"-f"_s,
                           QString::number(page), u"-l"_s, QString::number(page), pdf, png});
    p.waitForFinished(60000);
    return QImage(png + u".pgm"_s).convertToFormat(QImage::Format_Grayscale8);
}

// The page printed: through the printer the preview's print button uses,
// into a PDF, read back as an image.
QImage printed(const ReportDocument &doc, int page, const QString &folder)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString pdf = folder + u"/printed.pdf"_s;
    QFile::remove(pdf);
    printer.setOutputFileName(pdf);
    paintReport(doc, &printer);
    return pageOf(pdf, page);
}

// The page of the PDF file the program writes itself, read back as an
// image.
QImage written(const ReportDocument &doc, int page, const QString &folder)
{
    const QString pdf = folder + u"/written.pdf"_s;
    QFile::remove(pdf);
    writeReportPdf(doc, pdf);
    return pageOf(pdf, page);
}

// The page previewed: the preview widget's own page, painted as the widget
// paints it on the screen, at the same scale.
QImage previewed(const ReportDocument &doc, int page, QSize size)
{
    QPrinter printer(QPrinter::HighResolution);
    QPrintPreviewWidget preview(&printer);
    QObject::connect(&preview, &QPrintPreviewWidget::paintRequested, &preview,
                     [&doc](QPrinter *p) { paintReport(doc, p); });
    preview.updatePreview();
    QList<QGraphicsItem *> pages = preview.findChild<QGraphicsView *>()->scene()->items();
    std::sort(pages.begin(), pages.end(), [](QGraphicsItem *a, QGraphicsItem *b) {
        return a->pos().y() < b->pos().y() || (a->pos().y() == b->pos().y() && a->pos().x() < b->pos().x());
    });
    if (page > pages.size())
        return {};
    QImage image(size, QImage::Format_Grayscale8);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const qreal scale = qreal(kDpi) / printer.resolution();
    painter.scale(scale, scale);
    QStyleOptionGraphicsItem option;
    option.exposedRect = QRectF(0, 0, 1e6, 1e6);
    pages.at(page - 1)->paint(&painter, &option, nullptr);
    painter.end();
    return image;
}

// Ink of one image with no ink of the other within two pixels: the two
// rasterisers' soft edges and a pixel's shift count for nothing, a letter
// out of place counts. The page's own frame in
// the preview is left out.
int differences(const QImage &a, const QImage &b)
{
    const QSize size = a.size().boundedTo(b.size());
    auto ink = [](const QImage &i, int x, int y) { return qGray(i.pixel(x, y)) < 200; };
    auto near = [&](const QImage &i, int x, int y) {
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx)
                if (ink(i, x + dx, y + dy))
                    return true;
        return false;
    };
    int count = 0;
    for (int y = 4; y < size.height() - 4; ++y)
        for (int x = 4; x < size.width() - 4; ++x)
            if ((ink(a, x, y) && !near(b, x, y)) || (ink(b, x, y) && !near(a, x, y)))
                ++count;
    return count;
}

} // namespace

void TestReportPreview::init()
{
    fx = std::make_unique<Fixture>();
    QVERIFY(copyReports(fx->folder()));
    fx->exec(u"INSERT INTO TopTitel (Num, Titel) VALUES (20, '( موجهو اللغات )')"_s);
    auto add = [this](const QString &name, int kind, const QString &id, const QString &qual,
                      const QString &wish) {
        fx->addEmployee({{u"Name"_s, name}, {u"TitelIn"_s, 20}, {u"Kind"_s, kind},
                         {u"JopJop"_s, 12}, {u"Daraga"_s, 4}, {u"Num14"_s, id},
                         {u"Moahal"_s, qual}, {u"DateTaeen"_s, u"1991/10/24"_s},
                         {u"LastKestrin"_s, u"لجنة (الدقي) الثانوية"_s}, {u"Choose1"_s, wish}});
    };
    add(u"أحمد محمود حسن"_s, 1, u"27001010101011"_s, u"ب.تجارة 1997"_s, u"الجيزة"_s);
    add(u"سامية فؤاد عبد الله"_s, 2, u"28501011234567"_s, u"ليسانس آداب (لغة إنجليزية) 2001"_s,
        u"بنها"_s);
}

void TestReportPreview::cleanup()
{
    fx.reset();
}

ReportDocument TestReportPreview::document(const QString &file, const std::optional<QString> &title)
{
    return buildDocument(fx->folder(), file, title);
}

void TestReportPreview::previewShowsWhatPrints_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("page");
    // Headings with brackets, digits and colons; cells of dates, IDs and
    // qualifications; the page footer; the chart's labels.
    QTest::newRow("list") << u"Seryy1.rpt"_s << u"( موجهو اللغات )"_s << 1;
    QTest::newRow("desires form") << u"SortRoasaa.rpt"_s << QString() << 1;
    QTest::newRow("statement") << u"Sdata.rpt"_s << QString() << 1;
    QTest::newRow("statistics chart") << u"EhsaaN.rpt"_s << QString() << -1;
}

void TestReportPreview::previewShowsWhatPrints()
{
    QFETCH(QString, file);
    QFETCH(QString, title);
    QFETCH(int, page);
    const ReportDocument doc =
        document(file, title.isEmpty() ? std::nullopt : std::optional<QString>(title));
    if (page < 0)
        page = int(reportPagination(doc).size());
    const QImage print = printed(doc, page, out.path());
    QVERIFY(!print.isNull());
    const QImage preview = previewed(doc, page, print.size());
    QVERIFY(!preview.isNull());
    const int differ = differences(print, preview);
    if (qEnvironmentVariableIsSet("VELMORA_KEEP_PREVIEW")) {
        print.save(qEnvironmentVariable("VELMORA_KEEP_PREVIEW") + u"/print-%1.png"_s.arg(QString::fromUtf8(QTest::currentDataTag())));
        preview.save(qEnvironmentVariable("VELMORA_KEEP_PREVIEW") + u"/preview-%1.png"_s.arg(QString::fromUtf8(QTest::currentDataTag())));
    }

    // The measure sees what a preview that loses the direction of its runs
    // shows: brackets turned and the space before a number lost.
    ReportDocument other = doc;
    static const QRegularExpression beforeNumber(u" (?=[0-9\\x{0660}-\\x{0669}])"_s);
    auto turn = [](QString &t) {
        t.replace(u'(', u'\x01').replace(u')', u'(').replace(u'\x01', u')');
        t.replace(beforeNumber, QString());
    };
    for (ReportBlock &b : other.blocks) {
        turn(b.html);
        for (QStringList &row : b.rows)
            for (QString &cell : row)
                turn(cell);
        for (QString &label : b.chart.labels)
            turn(label);
    }
    const int changed = differences(print, printed(other, page, out.path()));
    QVERIFY2(differ == 0 || differ * 5 < changed,
             qPrintable(u"preview differs from print in %1 places, a turned page in %2"_s
                            .arg(differ).arg(changed)));

    // The PDF file the program writes shows the page as printed too.
    const QImage own = written(doc, page, out.path());
    QVERIFY(!own.isNull());
    const int fileDiffers = differences(print, own);
    QVERIFY2(fileDiffers == 0 || fileDiffers * 5 < changed,
             qPrintable(u"the written file differs from print in %1 places, a turned page in %2"_s
                            .arg(fileDiffers).arg(changed)));
}

QTEST_MAIN(TestReportPreview)
#include "tst_reportpreview.moc"
