#pragma once

#include "employees/recordcheck.h"

#include <QList>
#include <QString>
#include <QStringList>

class Database;
class NameMeter;

// A stored record as the window shows it when the user arrives at it and
// touches nothing: the name box holds the stored name and the gauge has
// measured it, the title box shows the title's text, the ID box and the
// hidden year box hold the stored values, and the year probe is empty
// (only leaving the qualification box fills it). Without a meter the
// widths are not judged: the gauge is taken as suitable.
RecordCheckInput untouchedRecordInput(const QString &name, const QString &titleText, const QString &nationalId,
                                      const QString &year, const NameMeter *meter);

// Whether the gauge measures in the office's face itself, not a stand-in.
bool gaugeFaceInstalled();

// A record of Data2009 that the record check refuses as it is stored.
struct HeldRecord
{
    qint64 id = 0;
    QString name;
    QString nationalId;
    QStringList reasons; // the check's messages, the one it shows first
};

// Every record of Data2009 the window would not let the user leave without
// a change, in ID order, each with the messages of the rules it breaks.
QList<HeldRecord> heldRecords(Database &db, bool judgeWidths);

// The names among the held records that the gauge refuses, each brought to
// the suitable width in one step (or not, with the outcome that says why).
struct NameFitProposal
{
    qint64 id = 0;
    QString before;      // the name as stored
    QString after;       // the fitted name; empty when it cannot be fitted
    int outcome = 0;     // NameFit::Outcome
};
QList<NameFitProposal> proposeNameFits(Database &db);

// Stores the fitted names, all in one transaction: a name changed since it
// was proposed (by another clerk) is left alone. Returns how many were stored.
int storeNameFits(Database &db, const QList<NameFitProposal> &proposals);
