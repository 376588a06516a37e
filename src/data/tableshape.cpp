/*
 * Builds a TableShape from a Database once per table and turns a RecordSource into the WHERE and
 * ORDER BY text of a query over that table. read refuses a missing table or one without an ID
 * column, then fills the column lists, the byLower map and the name, key, version and token
 * columns, found through real(). selection resolves every filter and order name through real(), so
 * a misspelt or wrong-case name gets the table's spelling or an error. Values that are not written
 * in as numbers are appended to bound in the order of their placeholders.
 */
#include "data/tableshape.h"

#include "data/database.h"
#include "data/sqlname.h"

TableShape TableShape::read(Database &db, const QString &table)
{
    if (!db.hasTable(table))
        throw EngineError(QStringLiteral("الجدول %1 غير موجود في ملف قاعدة البيانات %2")
                              .arg(table, shownPath(db.path())));
    TableShape shape;
    shape.table = table;
    shape.columns = db.columns(table);
    // The ID column is matched in any case, so "id" or "Id" passes too.
    if (!shape.columns.contains(QStringLiteral("ID"), Qt::CaseInsensitive))
        throw EngineError(QStringLiteral("الجدول %1 في ملف قاعدة البيانات %2 بلا حقل ID")
                              .arg(table, shownPath(db.path())));
    for (const ColumnInfo &c : db.columnInfo(table)) {
        if (c.number)
            shape.numbers.insert(c.name);
        if (!c.defaultValue.isNull())
            shape.defaults.insert(c.name, c.defaultValue);
        if (c.derived)
            shape.derived.insert(c.name.toLower());
    }
    shape.hasGeneration = db.keepsGenerations();
    // byLower must be filled before the real() calls below; until this loop real() returns empty
    // for every name.
    for (const QString &c : std::as_const(shape.columns))
        shape.byLower.insert(c.toLower(), c);
    // A table that keeps the sort key of its names has it written with them.
    shape.nameColumn = shape.real(QStringLiteral("name"));
    // A server keeps the order of names itself (the key is its own column).
    shape.nameKeyColumn = shape.nameColumn.isEmpty() || shape.derived.contains(QStringLiteral("namekey"))
                              ? QString() : shape.real(QStringLiteral("namekey"));
    shape.versionColumn = shape.real(QStringLiteral("rowversion"));
    shape.tokenColumn = db.isServer() ? shape.real(QStringLiteral("storetoken")) : QString();
    return shape;
}

bool TableShape::keptByDatabase(const QString &c) const
{
    // derived holds lower-case names, so c is lowered for it; the version, token and
    // ChangedBy/ChangedAt names are compared exactly as spelt.
    return derived.contains(c.toLower()) || c == versionColumn || c == tokenColumn
           || c == QStringLiteral("ChangedBy") || c == QStringLiteral("ChangedAt");
}

// Names as the table spells them, values bound. Whole numbers in a list
// are written as numbers, which no text can change and no limit on bound
// values cuts short.
QString TableShape::selection(const RecordSource &source, QVariantList &bound) const
{
    const auto realQuoted = [&](const QString &name) {
        if (const QString c = real(name); !c.isEmpty())
            return sqlName(c);
        throw EngineError(QStringLiteral("الحقل %1 غير موجود في الجدول %2").arg(name, source.table));
    };
    QString sql;
    if (source.isFiltered()) {
        const QString column = realQuoted(source.filterColumn);
        if (source.between) {
            sql = QStringLiteral(" WHERE %1 BETWEEN ? AND ?").arg(column);
            // Two placeholders, bound as first then second.
            bound << source.between->first << source.between->second;
        } else if (source.oneOf.isEmpty()) {
            // An empty list matches no row, rather than writing an IN () with nothing in it.
            sql = QStringLiteral(" WHERE 1=0");
        } else {
            QStringList items;
            for (const QVariant &v : source.oneOf) {
                const int type = v.typeId();
                if (type == QMetaType::Int || type == QMetaType::LongLong || type == QMetaType::UInt
                    || type == QMetaType::ULongLong) {
                    // For oneOf {3, "a"} the clause reads IN (3,?) and only "a" is bound.
                    items << QString::number(v.toLongLong());
                } else {
                    items << QStringLiteral("?");
                    bound << v;
                }
            }
            sql = QStringLiteral(" WHERE %1 IN (%2)").arg(column, items.join(u','));
        }
    }
    QStringList order;
    for (const QString &c : source.order)
        order << realQuoted(c);
    // With no order the text is the filter alone, or empty when unfiltered.
    if (!order.isEmpty())
        sql += QStringLiteral(" ORDER BY ") + order.join(u',');
    return sql;
}
