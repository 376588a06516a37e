#include "app/staffwindowcheck.h"

#include "employees/heldrecords.h"

StaffWindowCheck staffWindowCheck()
{
    StaffWindowCheck check;
    check.widthsJudged = gaugeFaceInstalled();
    check.held = [judge = check.widthsJudged](Database &db) {
        QList<HeldStaff> held;
        for (HeldRecord &r : heldRecords(db, judge))
            held.append({r.id, std::move(r.name), std::move(r.nationalId), std::move(r.reasons)});
        return held;
    };
    return check;
}
