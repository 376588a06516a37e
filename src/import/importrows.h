#pragma once

// A value of the Access file as a value of the program's table, for the
// import. Not for use outside it.

#include "import/accessfile.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <vector>

class Database;

namespace accessimport {

// A column of the program's table, as the file's values are written into it.
struct Column
{
    QString name;
    bool integer = false; // INTEGER in the schema, TEXT otherwise
};

// The program's columns of `table`, without its own row key.
QList<Column> schemaColumns(Database &db, const QString &table);

struct Converted
{
    QVariant value;
    QString note; // why the record is listed; empty when nothing is odd
};

// A value of the file as the column takes it, with why the record is listed
// when it is odd (a number that may have lost a leading zero, ...).
Converted convert(const AccessValue &v, const Column &target);

// The employee record's six dates, which the window shows as "1995/5/16".
const QStringList &staffDateFields();
// A date typed as text, brought to the window's style where it reads one
// way only; anything else stays as typed and is noted.
void readTypedDate(QVariant &value, const QString &field, QStringList &notes);
// The texts of a row that is not an employee record, to name it in the report.
QString rowTexts(const std::vector<AccessValue> &row);

} // namespace accessimport
