#pragma once

// The two engines behind Database: the encrypted file (SQLCipher) and a
// PostgreSQL server (libpq). Only the data layer sees this header.

#include "data/database.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <memory>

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
    [[noreturn]] virtual void fail(const QString &what) const = 0;
    [[noreturn]] virtual void fail(const QString &what, int result) const = 0;
};

std::unique_ptr<Engine> openFileEngine(const QString &path, const QString &password, bool readOnly,
                                       bool mustExist);
std::unique_ptr<Engine> openServerEngine(const QString &uri);
void setServerTimeouts(int storeLockMs, int storeStatementMs, int longLockMs, int longStatementMs);
