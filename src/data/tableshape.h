#pragma once

#include "data/recordsource.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

class Database;

// What a data control knows of its table, read once per table: the columns
// as the table spells them, which hold numbers, what a new row starts with,
// what the database keeps itself, and the columns a store looks after (the
// name and its sort key, a server's row version and store token).
struct TableShape
{
    QString table;
    QStringList columns;                // real names, in table order
    QHash<QString, QString> byLower;    // real name by its lower case
    QSet<QString> numbers;              // declared INTEGER/REAL/NUMERIC
    QVariantMap defaults;               // what a new row starts with
    QSet<QString> derived;              // kept by the database itself, lower case
    QString nameColumn;                 // Name, and NameKey when the table keeps its order
    QString nameKeyColumn;
    QString versionColumn;              // a server's row version, when the table has one
    QString tokenColumn;                // a server's token of the last store, when the table has one
    bool hasGeneration = false;         // the server keeps the generation of its records

    // Throws the Arabic error when the table is missing or has no ID.
    static TableShape read(Database &db, const QString &table);

    // The real name of a column, any case; empty when the table has none.
    QString real(const QString &name) const { return byLower.value(name.toLower()); }
    // A column a server or a trigger writes, never the clerk: left out of a
    // record stored again as new.
    bool keptByDatabase(const QString &column) const;

    // The WHERE and ORDER BY of a record source over this table, its values
    // appended to `bound`; a name the table lacks is refused by name.
    QString selection(const RecordSource &source, QVariantList &bound) const;
};
