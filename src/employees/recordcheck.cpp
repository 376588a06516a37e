#include "employees/recordcheck.h"

#include "employees/rules.h"
#include "employees/texts.h"

using namespace EmployeeTexts;

RecordCheckResult checkRecord(const RecordCheckInput &in)
{
    if (in.measuredName.isEmpty())
        return {true, {}};
    if (in.titleText == kEmptyTitle)
        return {false, kMsgNoTitle};
    if (in.gaugeRed)
        return {false, kMsgNameWidth};
    if (isNumeric(in.yearProbe) && in.yearProbe.size() > 4)
        return {false, kMsgYear};
    if (in.nationalId.size() != 14 || !isNumeric(in.nationalId))
        return {false, kMsgNationalId};
    if (in.year.size() == 4 && isNumeric(in.year))
        return {true, {}};
    return {false, kMsgYear};
}
