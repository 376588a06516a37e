#include "employees/namegauge.h"

#include "employees/namefit.h"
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

namespace {

// A 96-dpi device: 96 dpi is 3779.53 dots per metre, which Qt rounds back to 96.
QImage &measuringDevice()
{
    static QImage device = [] {
        QImage image(1, 1, QImage::Format_ARGB32);
        image.setDotsPerMeterX(3780);
        image.setDotsPerMeterY(3780);
        return image;
    }();
    return device;
}

} // namespace

NameMeter::NameMeter() : m_metrics(gaugeFont(), &measuringDevice()) {}

double NameMeter::widthTwips(const QString &text) const
{
    return m_metrics.horizontalAdvance(text) * 1440.0 / measuringDevice().logicalDpiX();
}

double nameWidthTwips(const QString &text)
{
    return NameMeter().widthTwips(text);
}

QString stretchToGauge(const QString &name)
{
    // Only ever stretched: a name already too wide is no sample of a fitted one.
    if (nameWidthTwips(name) >= kGaugeHighTwips)
        return QString();
    const NameFit fit = fitNameWidth(name, nameWidthTwips);
    return fit.fits() ? fit.name : QString();
}
