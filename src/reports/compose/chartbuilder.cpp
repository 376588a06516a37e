/*
 * Turns a chart section's query rows into a chart block. The label column gives one label per row,
 * and each bar definition becomes a series with one value per row, with every column found by
 * name.
 */
#include "reports/compose/chartbuilder.h"

#include "data/engineerror.h"

using namespace Qt::StringLiterals;

ReportBlock buildChart(const ReportSection &s, const std::map<QString, Rows> &rows,
                       const QString &file)
{
    ReportBlock block;
    block.kind = ReportBlock::Kind::Chart;
    block.chart.title = s.title;
    const Rows &src = rows.at(s.query);
    auto column = [&](const QString &name) {
        const qsizetype i = src.columns.indexOf(name);
        if (i < 0)
            throw EngineError(u"ملف التقرير \"%1\": الرسم يطلب حقلاً غير موجود: %2"_s.arg(file, name));
        return i;
    };
    const qsizetype label = column(s.labelColumn);
    for (const ReportBarDef &b : s.bars) {
        const qsizetype c = column(b.column);
        ReportSeries series{b.legend, {}};
        for (const QStringList &r : src.rows)
            series.values << r.at(c).toDouble();
        block.chart.series << series;
    }
    for (const QStringList &r : src.rows)
        block.chart.labels << r.at(label);
    return block;
}
