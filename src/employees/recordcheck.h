#pragma once

#include <QString>
#include <QStringList>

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

// Every rule the record breaks, in the check's order, each message once: the
// first is the one the check shows, the others are what the user meets after
// putting that right. Empty when the check passes.
QStringList recordCheckFailures(const RecordCheckInput &in);
