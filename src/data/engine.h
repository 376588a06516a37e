#pragma once

// The two engines behind Database: the encrypted file (SQLCipher) and a
// PostgreSQL server (libpq). Only the data layer sees this header.

#include "data/database.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <memory>
#include <optional>
#include <utility>

class Cursor
{
public:
    virtual ~Cursor() = default;
    virtual void bind(int index, const QVariant &value) = 0; // 1-based
    virtual bool step() = 0;
    virtual void reset() = 0;
    virtual int columnCount() const = 0;
    virtual QString columnName(int i) const = 0;
    virtual QVariant value(int i) const = 0;
    virtual qint64 changes() const = 0; // rows written by the statement just run
};

class Engine
{
public:
    virtual ~Engine() = default;
    virtual std::unique_ptr<Cursor> prepare(const QString &sql) = 0;
    virtual void exec(const QString &sql) = 0;
    virtual qint64 lastInsertId() = 0;
    virtual QStringList tables() = 0;
    virtual QList<ColumnInfo> columnInfo(const QString &table) = 0;
    virtual void beginSnapshot() = 0;
    virtual void allowLongWork() {}
    virtual void requireWritable() = 0;
    virtual QString shown() const = 0;
    virtual bool isServer() const = 0;
    virtual sqlite3 *sqliteHandle() const { return nullptr; }

    // The new row's key.
    virtual qint64 insert(const QString &sql, const QVariantList &values)
    {
        auto cursor = prepare(sql);
        for (int i = 0; i < values.size(); ++i)
            cursor->bind(i + 1, values.at(i));
        while (cursor->step()) {
        }
        return lastInsertId();
    }

    // What only a server keeps beside the records, in its own SQL (see
    // Database); a file keeps none of it.
    virtual bool keepsGenerations() { return false; }
    virtual QString generationNow() const { return {}; }
    virtual QString generationIs() const { return {}; }
    virtual QString tokenInGeneration() const { return {}; }
    virtual std::optional<RecordsGeneration> recordsGeneration() { return std::nullopt; }
    virtual std::pair<QString, QVariant> deletedBy(const QString &, qint64) { return {}; }
    virtual void lockValue(const QString &) {}
    [[noreturn]] virtual void fail(const QString &what) const = 0;
    [[noreturn]] virtual void fail(const QString &what, int result) const = 0;
};
