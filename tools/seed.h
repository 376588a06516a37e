#pragma once

#include "data/newdatabase.h"

#include <QString>

#include <functional>

// The database password for a file: the setting [database] password of
// velmora.ini in the file's folder, "Quastroliv" when there is none.
QString seedPasswordFor(const QString &databasePath);

// Adds `count` generated employee records to an existing database file, in
// one transaction, for benchmarks and load trials. Names, national IDs
// (distinct), lookup keys, qualifications and dates look like real entries.
// With 20,000 records or more, the inspectors of commercial subjects
// (title `benchBigTitle`) hold exactly 5,000 of them. `seed` picks the
// sequence, so a run can be repeated. `fitName`, when given, stretches each
// generated name for the name gauge (empty when it cannot: another name is
// drawn), so that every record could be left in the employee window.
void addSampleEmployees(const QString &path, const QString &password, int count,
                        quint32 seed = 1,
                        const std::function<QString(const QString &)> &fitName = {});

inline constexpr int benchBigTitle = 6;
inline constexpr int benchBigTitleCount = 5000;
