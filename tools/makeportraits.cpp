// makeportraits FOLDER: draws the pictures that lie beside the program: the
// three emblems the About window cycles through and the main menu's picture.
// They are drawn here rather than shipped, so the source tree holds no
// images and no photograph of anyone.
#include <QCoreApplication>
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QTextStream>
#include <QtMath>

using namespace Qt::StringLiterals;

namespace {

// Picks the outline that emblem draws around its central disc.
enum class Shape { Rings, Hexagon, Star };

// Builds the polygon by walking angles from the top of the circle (-π/2), clockwise on screen
// since y grows downward. With an inner radius every odd point uses it, so the point count doubles
// into a star: corners 8, inner 70 gives 16 points alternating between radius 125 and 70.
QPolygonF regularPolygon(QPointF centre, qreal radius, int corners, qreal inner = 0)
{
    QPolygonF poly;
    const int points = inner > 0 ? corners * 2 : corners;
    for (int i = 0; i < points; ++i) {
        const qreal r = (inner > 0 && i % 2) ? inner : radius;
        const qreal a = -M_PI / 2 + 2 * M_PI * i / points;
        poly << centre + QPointF(r * qCos(a), r * qSin(a));
    }
    return poly;
}

// Draws a 289×385 emblem in fixed steps: a vertical gradient, the shape's outline, a glowing disc
// of radius 62 with a white rim, the letter, and two rules near the bottom. The order matters,
// because the disc covers anything inside its radius. Of the five rings (radius 40 to 120 in steps
// of 20), the ones at 40 and 60 end up hidden, and so does the Star's circle of 60.
QImage emblem(QColor top, QColor bottom, QColor accent, Shape shape, const QString &letter)
{
    // RGB32 has no alpha, which suits the JPEG it is saved as, and fillRect covers every pixel, so
    // the buffer needs no clearing.
    QImage image(289, 385, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient back(0, 0, 0, image.height());
    back.setColorAt(0, top);
    back.setColorAt(1, bottom);
    p.fillRect(image.rect(), back);

    // The centre sits at (144.5, about 161.7), above the middle, which leaves the lower band for
    // the rules at y 330 and 342.
    const QPointF centre(image.width() / 2.0, image.height() * 0.42);
    p.setPen(QPen(accent.lighter(150), 4));
    p.setBrush(Qt::NoBrush);
    switch (shape) {
    case Shape::Rings:
        for (int r = 40; r <= 120; r += 20)
            p.drawEllipse(centre, r, r);
        break;
    case Shape::Hexagon:
        p.drawPolygon(regularPolygon(centre, 120, 6));
        p.drawPolygon(regularPolygon(centre, 85, 6));
        break;
    case Shape::Star:
        p.drawPolygon(regularPolygon(centre, 125, 8, 70));
        p.drawEllipse(centre, 60, 60);
        break;
    }
    QRadialGradient glow(centre, 70);
    glow.setColorAt(0, accent.lighter(170));
    glow.setColorAt(1, accent);
    p.setPen(QPen(Qt::white, 3));
    p.setBrush(glow);
    p.drawEllipse(centre, 62, 62);

    QFont font(u"DejaVu Sans"_s);
    font.setPixelSize(78);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    // The text box is the disc's bounding square, so AlignCenter puts the letter in the middle of
    // the disc.
    p.drawText(QRectF(centre.x() - 62, centre.y() - 62, 124, 124), Qt::AlignCenter, letter);

    p.setPen(QPen(accent.lighter(140), 2));
    p.drawLine(QPointF(40, 330), QPointF(image.width() - 40, 330));
    p.drawLine(QPointF(70, 342), QPointF(image.width() - 70, 342));
    return image;
}

// Draws the 425×354 menu picture: a diagonal gradient, a tilted sheet, an open book, and two
// centred lines of text.
QImage menuPicture()
{
    QImage image(425, 354, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient back(0, 0, image.width(), image.height());
    back.setColorAt(0, QColor(238, 232, 214));
    back.setColorAt(1, QColor(160, 196, 196));
    p.fillRect(image.rect(), back);

    // A sheet of an exam list behind an open book.
    p.save();
    // The translate and rotate sit between save and restore, so they tilt only the sheet. The book
    // after it is drawn in plain image coordinates.
    p.translate(250, 60);
    p.rotate(8);
    p.setPen(QPen(QColor(120, 120, 120), 1.5));
    p.setBrush(QColor(252, 252, 248));
    p.drawRect(0, 0, 120, 160);
    p.setPen(QPen(QColor(150, 170, 190), 2));
    for (int y = 25; y < 150; y += 16)
        p.drawLine(12, y, 108, y);
    p.restore();

    // Both pages start at the spine (190,200) and return to (190,110). They mirror each other
    // about x = 190: the left edge is at 55 and the right at 325, each 135 away.
    const QPointF spine(190, 200);
    QPainterPath left;
    left.moveTo(spine);
    left.cubicTo(150, 180, 100, 185, 55, 200);
    left.lineTo(55, 110);
    left.cubicTo(100, 95, 150, 90, spine.x(), 110);
    left.closeSubpath();
    QPainterPath right;
    right.moveTo(spine);
    right.cubicTo(230, 180, 280, 185, 325, 200);
    right.lineTo(325, 110);
    right.cubicTo(280, 95, 230, 90, spine.x(), 110);
    right.closeSubpath();
    p.setPen(QPen(QColor(40, 70, 90), 3));
    p.setBrush(QColor(250, 246, 235));
    p.drawPath(left);
    p.drawPath(right);
    p.setPen(QPen(QColor(120, 140, 160), 1.5));
    // Each line rises toward the spine, 6 pixels over its length, on both pages.
    for (int i = 0; i < 5; ++i) {
        const qreal y = 125 + i * 13;
        p.drawLine(QPointF(75, y + 2), QPointF(175, y - 4));
        p.drawLine(QPointF(205, y - 4), QPointF(305, y + 2));
    }

    QFont font(u"DejaVu Sans"_s);
    font.setPixelSize(44);
    font.setBold(true);
    p.setFont(font);
    p.setPen(QColor(30, 60, 80));
    p.drawText(QRectF(0, 225, image.width(), 60), Qt::AlignCenter, u"Velmora"_s);
    font.setPixelSize(22);
    font.setBold(false);
    p.setFont(font);
    p.drawText(QRectF(0, 285, image.width(), 40), Qt::AlignCenter, u"إدارة الامتحانات"_s);
    return image;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTextStream err(stderr);
    if (app.arguments().size() != 2) {
        err << "usage: makeportraits FOLDER" << Qt::endl;
        return 2;
    }
    const QDir folder(app.arguments().at(1));
    // mkpath also creates any missing parent folders, so a nested target works on the first run.
    if (!folder.exists() && !QDir().mkpath(folder.path())) {
        err << "cannot make " << folder.path() << Qt::endl;
        return 1;
    }
    // Every picture is rendered before any file is written. If a save fails, the program stops
    // with 1, and the files written before it stay on disk.
    const struct {
        QString name;
        QImage image;
    } pictures[] = {
        {u"Dravik1.jpg"_s, emblem(QColor(30, 70, 140), QColor(10, 25, 60), QColor(70, 130, 200),
                                  Shape::Rings, u"D"_s)},
        {u"Solvey1.jpg"_s, emblem(QColor(30, 120, 90), QColor(10, 50, 35), QColor(60, 170, 120),
                                  Shape::Hexagon, u"S"_s)},
        {u"Quorin1.jpg"_s, emblem(QColor(120, 50, 110), QColor(50, 15, 45), QColor(200, 140, 50),
                                  Shape::Star, u"Q"_s)},
        {u"menu.jpg"_s, menuPicture()},
    };
    for (const auto &picture : pictures) {
        // Saved explicitly as JPG at quality 90, whatever the file name's suffix.
        if (!picture.image.save(folder.filePath(picture.name), "JPG", 90)) {
            err << "cannot write " << folder.filePath(picture.name) << Qt::endl;
            return 1;
        }
    }
    return 0;
}
