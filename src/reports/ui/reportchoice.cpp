/*
 * Picks the list report files that a title calls for by matching its wording against a fixed
 * table, and supplies the text the title chooser shows before anything is chosen.
 */
#include "reports/ui/reportchoice.h"

using namespace Qt::StringLiterals;

bool matchesPieces(const QString &title, const QStringList &pieces)
{
    // Each piece is searched for from the end of the previous match, so {a, b} needs b to follow
    // a; an empty piece list matches any title.
    qsizetype from = 0;
    for (const QString &piece : pieces) {
        const qsizetype at = title.indexOf(piece, from, Qt::CaseSensitive);
        if (at < 0)
            return false;
        from = at + piece.size();
    }
    return true;
}

QString reportPromptText()
{
    return u"اختر الكشف المراد طباعته"_s;
}

QStringList chooseReports(const QString &title)
{
    // Every row is tried; a title may call for several layouts, always in
    // this order.
    struct Row
    {
        QList<QStringList> patterns; // any of them
        QStringList equals;          // or exactly one of these texts
        QString report;
    };
    // The table is built once, on the first call. Rows are checked top to bottom, so the order of
    // the result follows the order of the rows.
    static const QList<Row> rows = {
        {{{u"موج"_s, u"حا"_s}, {u"موج"_s, u"تج"_s}}, {}, u"Seryy00.rpt"_s},
        {{{u"موج"_s, u"لغ"_s}, {u"موج"_s, u"ترب"_s}}, {}, u"Seryy1.rpt"_s},
        {{{u"رئيس"_s}, {u"مدير"_s}, {u"تنسيق"_s}, {u"وكيل"_s}}, {}, u"Seryy2.rpt"_s},
        {{}, {u"( التطــــــوير التكنولوجـــــــي )"_s}, u"Seryy3.rpt"_s},
        {{}, {u"( أمين معمـــــــــــــــــــــــــل  )"_s}, u"Seryy3.rpt"_s},
        {{}, {u"( الإداريـــــــــــــــــــــــــــــــــــــــــــــــــــــون )"_s}, u"Seryy3.rpt"_s},
    };

    QStringList chosen;
    for (const Row &row : rows) {
        // A row hits on an exact text or on any of its patterns. A title that matches no row gives
        // an empty list, and nothing prints.
        bool hit = row.equals.contains(title);
        for (const QStringList &pieces : row.patterns)
            hit = hit || matchesPieces(title, pieces);
        if (hit)
            chosen << row.report;
    }
    return chosen;
}
