#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>
#include <utility>

// Which rows of one table a data control shows, and in what order. A typed
// value, never SQL text: the data layer writes the statement itself, names
// quoted as the database spells them and values bound.
struct RecordSource
{
    QString table;            // read from and written to; empty: no source
    QString filterColumn;     // empty: every row
    QVariantList oneOf;       // the column holds one of these (none: no row)
    std::optional<std::pair<QVariant, QVariant>> between; // or lies between these, ends included
    QStringList order;        // ascending; empty: by key

    static RecordSource of(const QString &table) { return RecordSource{table, {}, {}, {}, {}}; }
    RecordSource where(const QString &column, const QVariantList &values) const
    {
        RecordSource s = *this;
        s.filterColumn = column;
        s.oneOf = values;
        s.between.reset();
        return s;
    }
    RecordSource whereBetween(const QString &column, const QVariant &low, const QVariant &high) const
    {
        RecordSource s = *this;
        s.filterColumn = column;
        s.oneOf.clear();
        s.between = std::make_pair(low, high);
        return s;
    }
    RecordSource orderedBy(const QStringList &columns) const
    {
        RecordSource s = *this;
        s.order = columns;
        return s;
    }
    bool isEmpty() const { return table.isEmpty(); }
    bool isFiltered() const { return !filterColumn.isEmpty(); }
    bool operator==(const RecordSource &) const = default;
};
