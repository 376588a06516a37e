#pragma once

#include "data/engineerror.h"

#include <QString>
#include <QVariant>
#include <memory>

struct sqlite3;
struct sqlite3_stmt;

class Database;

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

private:
    std::shared_ptr<Database> m_db;
    sqlite3_stmt *m_stmt = nullptr;
    QString m_sql;
};

// One SQLCipher connection to one file, opened with its password.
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

    ~Database();

    QString path() const { return m_path; }
    sqlite3 *handle() const { return m_db; }

    Statement prepare(const QString &sql);
    void exec(const QString &sql); // several statements, no values
    qint64 lastInsertId() const;
    bool hasTable(const QString &name); // table or view, any case
    QStringList columns(const QString &table);

    void begin();
    void commit();
    void rollback();

    // Throws EngineError (kind FileState) when nothing could be stored in
    // this file: the file or its folder cannot be written.
    void requireWritable() const;

    // Throws the Arabic EngineError for the connection's last result (or the
    // given one); `what` says what failed when the result has no sentence
    // of its own.
    [[noreturn]] void fail(const QString &what) const;
    [[noreturn]] void fail(const QString &what, int result) const;

private:
    Database() = default;
    static std::shared_ptr<Database> openImpl(const QString &path, const QString &password,
                                              bool readOnly, bool mustExist);
    sqlite3 *m_db = nullptr;
    QString m_path;
};

// A transaction that rolls back unless committed.
class Transaction
{
public:
    explicit Transaction(Database &db) : m_db(db) { m_db.begin(); }
    ~Transaction() { if (!m_done) { try { m_db.rollback(); } catch (...) {} } }
    void commit() { m_db.commit(); m_done = true; }

private:
    Database &m_db;
    bool m_done = false;
};

// The database password: a setting in velmora.ini beside the program
// ([database] password), with the office's value when the setting is absent.
QString databasePassword(const QString &programFolder);
// Password from a connect string ";Pwd=...".
QString passwordFromConnect(const QString &connect);
// The settings password wrapped as a connect string.
QString connectString(const QString &programFolder);
// programFolder + one separator + DataSchoolIn.mdb
QString databasePath(const QString &programFolder);
// A file's path as messages show it: native separators, kept left to right
// inside a right-to-left sentence.
QString shownPath(const QString &path);
// Any left-to-right text (a format's name with its brackets) kept in its own
// order inside a right-to-left sentence.
QString leftToRight(const QString &text);
