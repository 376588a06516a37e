// makeicon FOLDER: draws the program's icon once, as velmora.svg and as the
// PNG sizes a desktop's icon theme looks for (FOLDER/hicolor/NxN/apps/).
// One drawing serves both, so the two never drift apart.
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QSvgGenerator>
#include <QTextStream>

using namespace Qt::StringLiterals;

namespace {

// The icon on a 256-unit square: an open book on the green of the backup
// window, with a tick for the lists handed in.
void draw(QPainter &p)
{
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient back(0, 0, 0, 256);
    back.setColorAt(0, QColor(34, 120, 72));
    back.setColorAt(1, QColor(0, 64, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(back);
    p.drawRoundedRect(QRectF(8, 8, 240, 240), 44, 44);

    // Two pages meeting at the spine.
    p.setPen(QPen(QColor(30, 50, 40), 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(QColor(250, 246, 232));
    QPainterPath right;
    right.moveTo(128, 84);
    right.cubicTo(156, 66, 192, 64, 214, 72);
    right.lineTo(214, 182);
    right.cubicTo(192, 174, 156, 176, 128, 194);
    right.closeSubpath();
    QPainterPath left;
    left.moveTo(128, 84);
    left.cubicTo(100, 66, 64, 64, 42, 72);
    left.lineTo(42, 182);
    left.cubicTo(64, 174, 100, 176, 128, 194);
    left.closeSubpath();
    p.drawPath(right);
    p.drawPath(left);

    // Lines of names on the left page, read right to left.
    p.setPen(QPen(QColor(120, 140, 130), 5, Qt::SolidLine, Qt::RoundCap));
    for (int i = 0; i < 4; ++i)
        p.drawLine(QPointF(60, 98 + 20 * i), QPointF(112, 92 + 20 * i));

    // The tick on the right page.
    p.setPen(QPen(QColor(214, 160, 20), 12, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    QPainterPath tick;
    tick.moveTo(148, 130);
    tick.lineTo(168, 152);
    tick.lineTo(200, 104);
    p.drawPath(tick);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTextStream err(stderr);
    if (app.arguments().size() != 2) {
        err << u"الاستخدام: makeicon مجلد"_s << Qt::endl;
        return 2;
    }
    const QDir folder(app.arguments().at(1));

    QSvgGenerator svg;
    svg.setFileName(folder.filePath(u"velmora.svg"_s));
    svg.setSize(QSize(256, 256));
    svg.setViewBox(QRect(0, 0, 256, 256));
    svg.setTitle(u"Velmora"_s);
    svg.setDescription(u"Velmora"_s);
    {
        QPainter p(&svg);
        draw(p);
    }

    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter p(&image);
            p.scale(size / 256.0, size / 256.0);
            draw(p);
        }
        const QString dir = folder.filePath(u"hicolor/%1x%1/apps"_s.arg(size));
        if (!QDir().mkpath(dir) || !image.save(QDir(dir).filePath(u"velmora.png"_s))) {
            err << u"تعذر حفظ الأيقونة في %1"_s.arg(dir) << Qt::endl;
            return 1;
        }
    }
    return 0;
}
