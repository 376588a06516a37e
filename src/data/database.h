#pragma once

#include "data/engineerror.h"
#include "data/shown.h"

#include <QString>
#include <QVariant>
#include <memory>
#include <optional>
#include <utility>

struct sqlite3;

class Database;
class Cursor;
class Engine;

// A field of a table as the data controls need it.
struct ColumnInfo
{
    QString name;
    bool number = false;   // declared as a number: an empty box stores no value
    QVariant defaultValue; // what a new row starts with; null when none
    bool derived = false;  // kept by the database itself (never written, not copied)
};

// The generation a server's records are in (raised by each replace of
// them), and who replaced them last and when (the server's time).
struct RecordsGeneration
{
    qint64 generation = 0;
    QString replacedBy;
    QVariant replacedAt;
};

// A prepared statement. Every value that comes from the user goes through
// bind(); nothing typed ever becomes SQL text.
class Statement
{
public:
    Statement(std::shared_ptr<Database> db, const QString &sql);
    ~Statement();
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;
    Statement(Statement &&other) noexcept;

    Statement &bind(int index, const QVariant &value); // 1-based
    bool step();                                       // true while a row is there
    void reset();
    void run() { while (step()) {} }

    int columnCount() const;
    QString columnName(int i) const;
    QVariant value(int i) const;
    qint64 changes() const; // rows an INSERT, UPDATE or DELETE just wrote

private:
    std::shared_ptr<Database> m_db;
    std::unique_ptr<Cursor> m_cursor;
};

// One connection to where the records are: an encrypted file (SQLCipher),
// opened with its password, or a PostgreSQL server named by a URI
// (postgresql://...), whose password comes from libpq's own sources or the
// question dataAsks() puts to the clerk. The windows, the reports,
// the import and the backup do not know which one they talk to.
class Database : public std::enable_shared_from_this<Database>
{
public:
    // Opens an existing encrypted file; throws EngineError when the file is
    // missing, is not a database or the password does not fit. Never creates.
    static std::shared_ptr<Database> open(const QString &path, const QString &password,
                                          bool readOnly = false);
    // Creates a new encrypted file (for the tools and the tests).
    static std::shared_ptr<Database> create(const QString &path, const QString &password);

    // Shared connection for a path: every data control of the program that
    // names the same file uses one connection while any of them holds it.
    static std::shared_ptr<Database> shared(const QString &path, const QString &password);

    // How long a connection waits for another program's lock on the file
    // before it gives up (milliseconds). Tests shorten it.
    static void setBusyTimeout(int ms);
    static int busyTimeout();
    // How long a server session's statement may wait for another session's
    // lock, and may run at all (milliseconds): a store, and the long work of
    // a report, a copy or a backup (allowLongWork). Taken by the
    // connections made afterwards. Tests shorten them.
    static void setServerTimeouts(int storeLockMs, int storeStatementMs, int longLockMs, int longStatementMs);

    ~Database();

    // The file's path or the server's URI, as it was opened.
    QString path() const { return m_path; }
    // The file's connection; null on a server.
    sqlite3 *handle() const;
    bool isServer() const;
    // How a message names it: the file's path, or the database and its host.
    QString shown() const;

    Statement prepare(const QString &sql);
    void exec(const QString &sql); // several statements, no values
    qint64 lastInsertId() const;
    bool hasTable(const QString &name); // table or view, any case
    QStringList columns(const QString &table);
    QList<ColumnInfo> columnInfo(const QString &table);
    QStringList tables(); // the program's tables, views left out
    // Runs an INSERT with its values bound; returns the new row's key.
    qint64 insert(const QString &sql, const QVariantList &values);

    // What only a server keeps beside the records, in the engine's own SQL;
    // a file keeps none of it and answers with nothing (empty, false).
    bool keepsGenerations(); // the records carry a generation
    // An expression: the generation the records are in now, to be read in
    // the same statement as they are.
    QString generationNow() const;
    // A condition on one bound generation: the records are still in it.
    QString generationIs() const;
    // An expression of two bound values (generation, token): the token,
    // given only while the records are still in that generation.
    QString tokenInGeneration() const;
    std::optional<RecordsGeneration> recordsGeneration();
    // Who deleted the row with this key of `table` and when (the server's
    // time), as the server logged it; empty when it did not.
    std::pair<QString, QVariant> deletedBy(const QString &table, qint64 key);
    // Inside a transaction: every session locking the same name waits for
    // this one to end (and this one for theirs).
    void lockValue(const QString &name);

    void begin();
    void commit();
    void rollback();
    // A read-only transaction that sees one moment of the records, whatever
    // other clerks store meanwhile (a report, a backup, a copy).
    void beginSnapshot();
    // Inside a transaction on a server: the longer limits of a copy or an
    // import for the rest of it (a snapshot has them already).
    void allowLongWork();

    // Throws EngineError (kind FileState) when nothing could be stored in
    // this file: the file or its folder cannot be written.
    void requireWritable() const;

    // Throws the Arabic EngineError for the connection's last result (or the
    // given one); `what` says what failed when the result has no sentence
    // of its own.
    [[noreturn]] void fail(const QString &what) const;
    [[noreturn]] void fail(const QString &what, int result) const;

private:
    friend class Statement;
    Database() = default;
    static std::shared_ptr<Database> openImpl(const QString &path, const QString &password,
                                              bool readOnly, bool mustExist);
    std::unique_ptr<Engine> m_engine;
    QString m_path;
};

// A server's password, asked through dataAsks() (see there).
#include <optional>
std::optional<QString> askPassword(const QString &place, bool again);
bool canAskPassword();
// A password typed by the clerk is about to be held in memory for the
// run: the process leaves no core dump from now on (one would hold it).
void keepOutOfCoreDumps();

// A transaction that rolls back unless committed.
class Transaction
{
public:
    enum class Kind { Write, Snapshot };
    explicit Transaction(Database &db, Kind kind = Kind::Write) : m_db(db)
    {
        if (kind == Kind::Snapshot)
            m_db.beginSnapshot();
        else
            m_db.begin();
    }
    ~Transaction() { if (!m_done) { try { m_db.rollback(); } catch (...) {} } }
    void commit() { m_db.commit(); m_done = true; }

private:
    Database &m_db;
    bool m_done = false;
};

// The database password: a setting in velmora.ini beside the program
// ([database] password), with the office's value when the setting is absent.
QString databasePassword(const QString &programFolder);
// Where the records are for a program folder: the location given on the
// command line (--database) when there is one, else velmora.ini's
// [database] location, else the file programFolder/DataSchoolIn.mdb. A
// file path or a server URI (see isServerLocation).
QString databasePath(const QString &programFolder);
// The file beside the program, whatever the settings say.
QString databaseFilePath(const QString &programFolder);
// --database LOCATION: wins over the setting for the rest of the run.
void setDatabaseLocationOverride(const QString &location);
