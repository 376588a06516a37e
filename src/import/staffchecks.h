#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

// The rows an employee record's numbers refer to, as the new database holds them.
struct StaffLookups
{
    QHash<qint64, QString> titles; // TopTitel: Num -> Titel
    QSet<qint64> kinds;    // TheKind.No
    QSet<qint64> jobs;     // JopS.NjopS
    QSet<qint64> cadres;   // JKader.KAS
    QSet<qint64> grades;   // Daraga.ND
    QSet<qint64> subjects; // Mada1.NameS
};

// The fields of one imported employee record that the checks read, as stored.
struct StaffFields
{
    QVariant name, nationalId, title, kind, job, cadre, grade, subject;
};

// Why the employee window would refuse the record as it stands, or what in
// it has no counterpart: an empty name, a missing national ID or one that
// is not 14 digits, no list title, the empty title, or a number (title, sex,
// job, cadre post, grade, subject) with no row in its table. Empty when
// nothing is odd. A national ID held by several records is found by the
// caller, which sees them all.
QStringList staffReasons(const StaffFields &record, const StaffLookups &lookups);

// The national ID as duplicates are compared: spaces at either end removed.
QString nationalIdKey(const QVariant &nationalId);

// The reason given for every record of a national ID held by `count` records.
QString repeatedIdReason(qsizetype count);
