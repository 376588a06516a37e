/*
 * Collects every record rule the input breaks, in fixed order, and turns that list into the
 * check's verdict. The verdict shows only the first message, so the order of the rules decides
 * what the clerk sees first.
 */
#include "employees/recordcheck.h"

#include "employees/rules.h"
#include "employees/texts.h"

using namespace EmployeeTexts;

QStringList recordCheckFailures(const RecordCheckInput &in)
{
    QStringList broken;
    // With no measured name the gauge shows nothing to judge, so no rule is reported.
    if (in.measuredName.isEmpty())
        return broken;
    // Both year rules share kMsgYear; this keeps that message once.
    auto fail = [&](const QString &message) {
        if (!broken.contains(message))
            broken << message;
    };
    if (in.titleText == kEmptyTitle)
        fail(kMsgNoTitle);
    if (in.gaugeRed)
        fail(kMsgNameWidth);
    if (isNumeric(in.yearProbe) && in.yearProbe.size() > 4)
        fail(kMsgYear);
    if (in.nationalId.size() != 14 || !isNumeric(in.nationalId))
        fail(kMsgNationalId);
    if (in.year.size() != 4 || !isNumeric(in.year))
        fail(kMsgYear);
    return broken;
}

RecordCheckResult checkRecord(const RecordCheckInput &in)
{
    const QStringList broken = recordCheckFailures(in);
    if (broken.isEmpty())
        return {true, {}};
    return {false, broken.first()};
}
