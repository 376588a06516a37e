#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QString>

// The name gauge: a name must be nearly, but not quite, as wide as the name
// box when written in the office's face.
constexpr double kGaugeLowTwips = 3550;
constexpr double kGaugeHighTwips = 3735;

// True (green) strictly between the two thresholds.
bool nameWidthSuitable(double widthTwips);

// The face and size the gauge measures with.
QFont gaugeFont();

// Rendered width of a text in the gauge's font, in twips, on a fixed
// 96-dpi basis so the verdict does not depend on the screen.
double nameWidthTwips(const QString &text);

// The same measure kept ready for many names in a row (a whole table):
// the face is looked up once.
class NameMeter
{
public:
    NameMeter();
    double widthTwips(const QString &text) const;

private:
    QFontMetricsF m_metrics;
};

// A name stretched as an office stretches its records (fitNameWidth with
// the gauge's measure), for sample data. Empty when no stretching fits the
// name to the gauge (it is already too wide, or has no joint).
QString stretchToGauge(const QString &name);
