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
    const QChar kashida(0x0640);
    // A joint: a letter that joins the letter after it, within one word.
    auto joints = [&](const QString &text) {
        QList<int> at;
        for (int i = 0; i + 1 < text.size(); ++i) {
            const QChar here = text.at(i), next = text.at(i + 1);
            if (here.joiningType() == QChar::Joining_Dual && next.isLetter())
                at << i + 1;
        }
        return at;
    };
    QString text = name;
    const QList<int> first = joints(text);
    if (first.isEmpty())
        return nameWidthSuitable(nameWidthTwips(text)) ? text : QString();
    // Each joint in turn takes one more kashida; positions move right by
    // the kashidas already put before them.
    QList<int> added(first.size(), 0);
    for (int round = 0; nameWidthTwips(text) <= kGaugeLowTwips; ++round) {
        if (round > 400)
            return QString();
        const int j = round % int(first.size());
        int at = first.at(j);
        for (int k = 0; k <= j; ++k)
            at += added.at(k);
        text.insert(at, kashida);
        ++added[j];
    }
    return nameWidthSuitable(nameWidthTwips(text)) ? text : QString();
}
