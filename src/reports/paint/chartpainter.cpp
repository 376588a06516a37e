#include "reports/paint/chartpainter.h"

#include "reports/layout/pagegeometry.h"
#include "reports/model/digits.h"

#include <QApplication>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QPainter>
#include <QtCharts/QBarCategoryAxis>
#include <QtCharts/QBarSet>
#include <QtCharts/QChart>
#include <QtCharts/QHorizontalBarSeries>
#include <QtCharts/QLegend>
#include <QtCharts/QValueAxis>

#include <algorithm>

using namespace Qt::StringLiterals;

void drawChart(QPainter &p, const ReportDocument &doc, const ReportChart &data, const QRectF &target)
{
    // Charts are widgets of the graphics view: without a QApplication
    // (the build-time blank form) there is nothing to draw them with.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()) || data.labels.isEmpty())
        return;
    // The chart is laid out at 96 dots per inch and scaled onto the page.
    const QSizeF size(target.width() / kDpi * 96, target.height() / kDpi * 96);
    QGraphicsScene scene;
    auto *chart = new QChart;
    scene.addItem(chart);
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->setBackgroundRoundness(0);
    // The theme's ground is a gradient from white to white: plain white is
    // the same on paper, and a PDF page has no gradient to draw.
    chart->setBackgroundBrush(Qt::white);
    chart->setDropShadowEnabled(false);
    chart->setMargins(QMargins(4, 4, 4, 4));
    if (doc.arabicIndic) {
        chart->setLocale(QLocale(QLocale::Arabic, QLocale::Egypt));
        chart->setLocalizeNumbers(true);
    }
    QFont text(doc.fontFamily);
    text.setPointSizeF(doc.fontSize * 0.8);
    QFont title = text;
    title.setPointSizeF(doc.fontSize * 1.1);
    title.setBold(true);
    chart->setTitleFont(title);
    // The chart lays its texts out left to right: an embedding keeps a
    // right-to-left text whole, brackets and all.
    auto rtl = [&doc](const QString &t) {
        return QChar(0x202B) + printedValue(t, doc.arabicIndic) + QChar(0x202C);
    };
    chart->setTitle(rtl(data.title));

    auto *series = new QHorizontalBarSeries;
    static const QColor shades[] = {QColor(60, 60, 60), QColor(175, 175, 175),
                                    QColor(120, 120, 120)};
    // Horizontal bars stand from the bottom up: the rows go in reversed,
    // so the first row of the table stands at the top.
    double top = 0;
    for (qsizetype i = 0; i < data.series.size(); ++i) {
        auto *set = new QBarSet(rtl(data.series.at(i).name));
        const QList<double> &values = data.series.at(i).values;
        for (auto v = values.crbegin(); v != values.crend(); ++v) {
            *set << *v;
            top = std::max(top, *v);
        }
        set->setColor(shades[i % 3]);
        set->setBorderColor(Qt::black);
        set->setLabelColor(Qt::black);
        set->setLabelFont(text);
        series->append(set);
    }
    series->setBarWidth(0.8);
    chart->addSeries(series);

    QStringList labels;
    for (auto l = data.labels.crbegin(); l != data.labels.crend(); ++l)
        labels << rtl(*l);
    auto *names = new QBarCategoryAxis;
    names->append(labels);
    names->setLabelsFont(text);
    auto *counts = new QValueAxis;
    counts->setRange(0, std::max(1.0, top));
    counts->applyNiceNumbers();
    counts->setLabelFormat(u"%.0f"_s);
    counts->setLabelsFont(text);
    // Bars grow from the names on the right towards the left.
    counts->setReverse(true);
    chart->addAxis(names, Qt::AlignRight);
    chart->addAxis(counts, Qt::AlignBottom);
    series->attachAxis(names);
    series->attachAxis(counts);
    chart->legend()->setAlignment(Qt::AlignTop);
    chart->legend()->setFont(text);
    chart->resize(size);
    // Let the chart place its axes and labels before it is drawn.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    chart->layout()->activate();
    scene.setSceneRect(QRectF(QPointF(0, 0), size));
    scene.render(&p, target, QRectF(QPointF(0, 0), size), Qt::IgnoreAspectRatio);
}

