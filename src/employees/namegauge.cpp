#include "employees/namegauge.h"

#include "employees/texts.h"

#include <QFontMetricsF>
#include <QImage>

bool nameWidthSuitable(double widthTwips)
{
    return widthTwips > kGaugeLowTwips && widthTwips < kGaugeHighTwips;
}

QFont gaugeFont()
{
    QFont font(EmployeeTexts::kRequiredFace);
    font.setPointSizeF(14.25);
    font.setWeight(QFont::Normal);
    return font;
}

double nameWidthTwips(const QString &text)
{
    // A 96-dpi device: 96 dpi is 3779.53 dots per metre, which Qt rounds back to 96.
    static QImage device = [] {
        QImage image(1, 1, QImage::Format_ARGB32);
        image.setDotsPerMeterX(3780);
        image.setDotsPerMeterY(3780);
        return image;
    }();
    const QFontMetricsF metrics(gaugeFont(), &device);
    return metrics.horizontalAdvance(text) * 1440.0 / device.logicalDpiX();
}
