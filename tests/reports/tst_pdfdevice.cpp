// The PDF paint engine draws what it claims, and the painter emulates the
// rest: each case is painted on the program's PDF device and on an image,
// the PDF read back as pixels, and the shades of the two compared.

#include "reports/output/pdf/pdfpaintdevice.h"
#include "testsupport.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

constexpr int kDpi = 150;
const QSizeF kPageMm(50, 50);
const QRect kShape(40, 40, 210, 120); // where each case paints, in pixels

using Paint = std::function<void(QPainter &)>;

// The mean grey of each third of the shape, left to right.
QList<double> thirds(const QImage &page)
{
    QList<double> out;
    const QImage grey = page.convertToFormat(QImage::Format_Grayscale8);
    for (int t = 0; t < 3; ++t) {
        const int from = kShape.left() + t * kShape.width() / 3 + 4;
        const int to = kShape.left() + (t + 1) * kShape.width() / 3 - 4;
        double sum = 0;
        int n = 0;
        for (int y = kShape.top() + 4; y < kShape.bottom() - 4; ++y)
            for (int x = from; x < to; ++x, ++n)
                sum += qGray(grey.pixel(x, y));
        out << sum / n;
    }
    return out;
}

QImage onImage(const Paint &paint)
{
    const int side = qRound(kPageMm.width() / 25.4 * kDpi);
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    paint(p);
    return image;
}

QImage throughPdf(const Paint &paint, const QString &folder)
{
    const QString pdf = folder + u"/case.pdf"_s;
    {
        PdfPaintDevice device(pdf, kPageMm, kDpi);
        QPainter p(&device);
        paint(p);
        p.end();
        if (!device.finish())
            return {};
    }
    QProcess reader;
    reader.start(u"pdftoppm"_s, {u"-r"_s, QString::number(kDpi), u"-gray"_s, u"-singlefile"_s,
                                 pdf, folder + u"/case"_s});
    reader.waitForFinished(60000);
    return QImage(folder + u"/case.pgm"_s);
}

// The share of the shape's pixels that are dark.
double ink(const QImage &page)
{
    const QImage grey = page.convertToFormat(QImage::Format_Grayscale8);
    int dark = 0;
    for (int y = kShape.top(); y <= kShape.bottom(); ++y)
        for (int x = kShape.left(); x <= kShape.right(); ++x)
            dark += qGray(grey.pixel(x, y)) < 128;
    return double(dark) / (kShape.width() * kShape.height());
}

// How far the ink of the upper half of the text stands right of its lower
// half's, in pixels.
double lean(const QImage &page)
{
    const QImage grey = page.convertToFormat(QImage::Format_Grayscale8);
    auto dark = [&](int x, int y) { return qGray(grey.pixel(x, y)) < 128; };
    int top = kShape.bottom(), bottom = kShape.top();
    for (int y = kShape.top(); y <= kShape.bottom(); ++y)
        for (int x = kShape.left(); x <= kShape.right(); ++x)
            if (dark(x, y)) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    double sum[2] = {0, 0}, n[2] = {0, 0};
    for (int y = top; y <= bottom; ++y)
        for (int x = kShape.left(); x <= kShape.right(); ++x)
            if (dark(x, y)) {
                const int half = 2 * y < top + bottom ? 0 : 1;
                sum[half] += x;
                n[half] += 1;
            }
    return n[0] && n[1] ? sum[0] / n[0] - sum[1] / n[1] : 0;
}

} // namespace

class TestPdfDevice : public QObject
{
    Q_OBJECT
private slots:
    void shadesAsOnAnImage_data();
    void shadesAsOnAnImage();
    void styleTheFaceLacks();
};

void TestPdfDevice::shadesAsOnAnImage_data()
{
    QTest::addColumn<Paint>("paint");
    QTest::newRow("grey fill") << Paint([](QPainter &p) { p.fillRect(kShape, QColor(100, 100, 100)); });
    // Transparency is not the engine's: the painter hands it an image with
    // its alpha, and the page shows through.
    QTest::newRow("half-transparent black")
        << Paint([](QPainter &p) { p.fillRect(kShape, QColor(0, 0, 0, 128)); });
    QTest::newRow("half opacity") << Paint([](QPainter &p) {
        p.setOpacity(0.5);
        p.fillRect(kShape, Qt::black);
    });
    QTest::newRow("gradient, black to white") << Paint([](QPainter &p) {
        QLinearGradient g(kShape.topLeft(), kShape.topRight());
        g.setColorAt(0, Qt::black);
        g.setColorAt(1, Qt::white);
        p.fillRect(kShape, g);
    });
    // A dash pattern is drawn as the pen has it: one third of the line is gap.
    QTest::newRow("dashed band") << Paint([](QPainter &p) {
        QPen pen(Qt::black, kShape.height());
        pen.setCapStyle(Qt::FlatCap);
        pen.setDashPattern({0.25, 0.125});
        p.setPen(pen);
        const int y = kShape.center().y();
        p.drawLine(kShape.left(), y, kShape.right() + 1, y);
    });
}

void TestPdfDevice::shadesAsOnAnImage()
{
    QFETCH(Paint, paint);
    QTemporaryDir dir;
    const QImage pdf = throughPdf(paint, dir.path());
    QVERIFY2(!pdf.isNull(), "the PDF was not written or could not be read back");
    const QList<double> want = thirds(onImage(paint)), got = thirds(pdf);
    for (qsizetype t = 0; t < 3; ++t)
        QVERIFY2(std::abs(want[t] - got[t]) < 16,
                 qPrintable(u"third %1: %2 on the image, %3 in the PDF"_s.arg(t + 1).arg(want[t]).arg(got[t])));
}

// The office's face has no bold and no slant of its own: the painter
// strokes and shears its glyphs, and the file shows them as the painter
// does, not as plain text.
void TestPdfDevice::styleTheFaceLacks()
{
    QVERIFY(loadTestFont());
    auto text = [](bool bold, bool italic, const QString &words = u"كشف رقم HIH"_s) {
        return Paint([=](QPainter &p) {
            QFont f(u"AGA Juhyna Regular"_s);
            f.setPixelSize(56);
            f.setBold(bold);
            f.setItalic(italic);
            f.setHintingPreference(QFont::PreferNoHinting);
            p.setFont(f);
            p.setPen(Qt::black);
            p.drawText(kShape, Qt::AlignCenter, words);
        });
    };
    QTemporaryDir dir;
    const double plain = ink(throughPdf(text(false, false), dir.path()));
    const double bold = ink(throughPdf(text(true, false), dir.path()));
    QVERIFY(plain > 0.02);
    // Bold carries clearly more ink than plain, as much as on an image.
    QVERIFY2(bold > plain * 1.15, qPrintable(u"bold %1, plain %2"_s.arg(bold).arg(plain)));
    const double boldOnImage = ink(onImage(text(true, false)));
    QVERIFY2(std::abs(bold - boldOnImage) < boldOnImage * 0.12,
             qPrintable(u"bold %1 in the PDF, %2 on an image"_s.arg(bold).arg(boldOnImage)));
    // A slant leans as on an image.
    const QString stems = u"HIIH"_s;
    const double upright = lean(throughPdf(text(false, false, stems), dir.path()));
    const double slanted = lean(throughPdf(text(false, true, stems), dir.path()));
    const double slantOnImage = lean(onImage(text(false, true, stems)));
    QVERIFY2(slantOnImage > 2 && std::abs(slanted - slantOnImage) < slantOnImage * 0.25
                 && std::abs(upright) < slantOnImage / 4,
             qPrintable(u"lean: %1 slanted, %2 upright in the PDF, %3 on an image"_s.arg(slanted).arg(upright).arg(slantOnImage)));
}

QTEST_MAIN(TestPdfDevice)
#include "tst_pdfdevice.moc"
