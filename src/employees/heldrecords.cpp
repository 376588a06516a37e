/*
 * Finds the stored Data2009 records that the record check would refuse as they stand, offers
 * kashida-fitted names for those refused for width, and writes accepted fits back. heldRecords
 * reads each record with its title text and feeds the check the input an untouched record would
 * give. proposeNameFits runs heldRecords with widths judged, then fitNameWidth on the
 * width-refused names. storeNameFits writes the proposals inside one transaction.
 */
#include "employees/heldrecords.h"

#include "data/database.h"
#include "data/namekey.h"
#include "employees/namefit.h"
#include "employees/namegauge.h"
#include "employees/texts.h"

#include <QFontInfo>

#include <optional>

RecordCheckInput untouchedRecordInput(const QString &name, const QString &titleText, const QString &nationalId,
                                      const QString &year, const NameMeter *meter)
{
    RecordCheckInput in;
    in.measuredName = name;
    // Without a meter gaugeRed stays false, so the name-width rule never fires.
    in.gaugeRed = meter && !nameWidthSuitable(meter->widthTwips(name));
    in.titleText = titleText;
    in.nationalId = nationalId;
    in.year = year;
    return in;
}

bool gaugeFaceInstalled()
{
    // A substituted face resolves to another family name, so this compares false.
    return QFontInfo(gaugeFont()).family() == EmployeeTexts::kRequiredFace;
}

QList<HeldRecord> heldRecords(Database &db, bool judgeWidths)
{
    // The title box shows the first title of its list whose number is the
    // record's; the boxes show each stored value as text.
    auto st = db.prepare(QStringLiteral(
        "SELECT d.ID, d.Name,"
        " (SELECT t.Titel FROM TopTitel t WHERE t.Num = d.TitelIn ORDER BY t.ID LIMIT 1),"
        " d.Num14, d.Moahalyear FROM Data2009 d ORDER BY d.ID"));
    // The meter is built once and only when widths are judged, not once per record.
    std::optional<NameMeter> meter;
    if (judgeWidths)
        meter.emplace();
    QList<HeldRecord> held;
    while (st.step()) {
        const QString name = st.value(1).toString();
        const QString id = st.value(3).toString();
        const QStringList reasons = recordCheckFailures(
            untouchedRecordInput(name, st.value(2).toString(), id, st.value(4).toString(), meter ? &*meter : nullptr));
        if (!reasons.isEmpty())
            held.append({st.value(0).toLongLong(), name, id, reasons});
    }
    return held;
}

QList<NameFitProposal> proposeNameFits(Database &db)
{
    const NameMeter meter;
    const WidthTwips width = [&meter](const QString &text) { return meter.widthTwips(text); };
    QList<NameFitProposal> proposals;
    for (const HeldRecord &r : heldRecords(db, true)) {
        if (!r.reasons.contains(EmployeeTexts::kMsgNameWidth))
            continue;
        const NameFit fit = fitNameWidth(r.name, width);
        // The outcome is kept as an int; after stays empty when fitting fails.
        proposals.append({r.id, r.name, fit.fits() ? fit.name : QString(), int(fit.outcome)});
    }
    return proposals;
}

int storeNameFits(Database &db, const QList<NameFitProposal> &proposals)
{
    // The file keeps each name's sort key beside it; the server makes its own.
    const bool keyed = !db.isServer() && db.columns(QStringLiteral("Data2009")).contains(QStringLiteral("NameKey"), Qt::CaseInsensitive);
    int stored = 0;
    Transaction transaction(db);
    for (const NameFitProposal &p : proposals) {
        // Failed fits (empty) and unchanged names are skipped.
        if (p.after.isEmpty() || p.after == p.before)
            continue;
        auto st = db.prepare(keyed ? QStringLiteral("UPDATE Data2009 SET Name = ?, NameKey = ? WHERE ID = ? AND Name = ?")
                                   : QStringLiteral("UPDATE Data2009 SET Name = ? WHERE ID = ? AND Name = ?"));
        int i = 1;
        st.bind(i++, p.after);
        if (keyed)
            st.bind(i++, NameKey::sortKey(p.after));
        st.bind(i++, p.id);
        st.bind(i++, p.before);
        st.run();
        // Matching on the old name makes changes() zero for a name edited since it was proposed,
        // so only real writes are counted.
        stored += int(st.changes());
    }
    transaction.commit();
    return stored;
}
