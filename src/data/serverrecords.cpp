/*
 * Server-only SQL over the bookkeeping tables: the records generation, the deletion log, advisory
 * locks and inserts that return their key. The three string functions give SQL fragments with ?
 * placeholders for callers to embed. The others prepare and step statements on the engine passed
 * in.
 */
#include "data/serverrecords.h"

using namespace Qt::StringLiterals;

namespace serverrecords {

bool keepsGenerations(Engine &engine)
{
    // The bookkeeping is no table of the directorate's (tables() leaves it out).
    return !engine.columnInfo(u"RecordsGeneration"_s).isEmpty();
}

QString generationNow()
{
    return u"(SELECT \"Generation\" FROM \"RecordsGeneration\")"_s;
}

QString generationIs()
{
    return u"velmora_generation_is(?)"_s;
}

QString tokenInGeneration()
{
    return u"velmora_store_token(?, ?)"_s;
}

std::optional<RecordsGeneration> recordsGeneration(Engine &engine)
{
    auto st = engine.prepare(u"SELECT \"Generation\", \"ReplacedBy\", \"ReplacedAt\" FROM \"RecordsGeneration\""_s);
    // An empty RecordsGeneration table gives nullopt.
    if (!st->step())
        return std::nullopt;
    return RecordsGeneration{st->value(0).toLongLong(), st->value(1).toString(), st->value(2)};
}

std::pair<QString, QVariant> deletedBy(Engine &engine, const QString &table, qint64 key)
{
    auto st = engine.prepare(u"SELECT \"DeletedBy\", \"DeletedAt\" FROM \"DeletedRecords\""
                             " WHERE \"TableName\" = ? AND \"DeletedID\" = ? ORDER BY \"DeletedAt\" DESC LIMIT 1"_s);
    st->bind(1, table);
    st->bind(2, key);
    // With no logged deletion both parts are empty; otherwise the latest by DeletedAt wins.
    if (!st->step())
        return {};
    return {st->value(0).toString(), st->value(1)};
}

void lockValue(Engine &engine, const QString &name)
{
    // The lock lasts until the current transaction ends, so it must be taken inside one. Names
    // with the same hash share a lock.
    auto lock = engine.prepare(u"SELECT pg_advisory_xact_lock(hashtext(?))"_s);
    lock->bind(1, name);
    while (lock->step()) {
    }
}

qint64 insert(Engine &engine, const QString &sql, const QVariantList &values)
{
    auto st = engine.prepare(sql + u" RETURNING ID"_s);
    for (int i = 0; i < values.size(); ++i)
        st->bind(i + 1, values.at(i));
    // -1 when no row comes back; the rest is stepped through so the statement finishes.
    qint64 key = -1;
    if (st->step())
        key = st->value(0).toLongLong();
    while (st->step()) {
    }
    return key;
}

} // namespace serverrecords
