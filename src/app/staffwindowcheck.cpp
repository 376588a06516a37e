/*
 * Builds the import's record check; the form without an argument judges names' widths only when
 * gaugeFaceInstalled() reports true.
 */
#include "app/staffwindowcheck.h"

#include "employees/heldrecords.h"

StaffWindowCheck staffWindowCheck()
{
    return staffWindowCheck(gaugeFaceInstalled());
}

StaffWindowCheck staffWindowCheck(bool widthsJudged)
{
    StaffWindowCheck check;
    check.widthsJudged = widthsJudged;
    // Captures the flag by value, so the returned check keeps no reference to this frame.
    check.held = [judge = check.widthsJudged](Database &db) {
        QList<HeldStaff> held;
        for (HeldRecord &r : heldRecords(db, judge))
            held.append({r.id, std::move(r.name), std::move(r.nationalId), std::move(r.reasons)});
        return held;
    };
    return check;
}
