#pragma once

#include <QString>

// The values the record check reads from the window.
struct RecordCheckInput
{
    QString measuredName; // caption of the gauge label Label9
    bool gaugeRed = false; // Label9's back colour is red
    QString titleText;    // what the title box DBCombo2 shows
    QString yearProbe;    // Text16
    QString nationalId;   // Text4
    QString year;         // Text12
};

struct RecordCheckResult
{
    bool pass = true;
    QString message; // the one message of the first broken rule; empty on pass
};

// The record check's rules in their fixed order; the first broken rule ends it.
RecordCheckResult checkRecord(const RecordCheckInput &in);
