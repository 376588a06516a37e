#pragma once

// What a server keeps beside the records (the generation a replace of them
// raises, the log of deletions, the locks of a value being stored), asked
// in its own SQL. Only the server engine sees this header.

#include "data/engine.h"

namespace serverrecords {

bool keepsGenerations(Engine &engine);
QString generationNow();
QString generationIs();
QString tokenInGeneration();
std::optional<RecordsGeneration> recordsGeneration(Engine &engine);
std::pair<QString, QVariant> deletedBy(Engine &engine, const QString &table, qint64 key);
void lockValue(Engine &engine, const QString &name);
// The key comes back with the insert itself.
qint64 insert(Engine &engine, const QString &sql, const QVariantList &values);

} // namespace serverrecords
