#pragma once

#include <QString>
#include <QStringList>
#include <functional>

// Copies a directorate's records from one database to another: a file to a
// server, a server to a file, or any two of them. All or nothing: on a
// server target one transaction, on a file target a new file built beside
// it and renamed over it at the end. Before anything is kept, every table's
// row count and a digest of every row are compared on both sides.
//
// A target that holds staff is replaced only when `replace` is set. A
// server database without the program's tables gets them first (its owner
// runs this; the clerks' group gets its rights in the same step). Throws an
// Arabic EngineError; the target is then as it was.
struct CopyOptions
{
    bool replace = false;
    QString filePassword;                 // for a file on either side
    std::function<void(qint64)> progress; // rows copied so far
    // Said of a copy into a file whose records share an ID (kept as they
    // are, for the office to put right): the records, one set a line.
    std::function<void(const QString &)> sharedIds;
    // A server target whose staff are about to be replaced: told the logins
    // of the clerks connected to it at that moment (their stores made on
    // what they read before are refused afterwards, and they are told).
    std::function<void(const QStringList &)> beforeReplace;
};
// Returns the number of staff records copied.
qint64 copyDatabase(const QString &source, const QString &target, const CopyOptions &options);

// The same, into an open target inside the caller's transaction (the
// import into a server, the backup from one).
class Database;
qint64 copyRows(Database &source, Database &target, const std::function<void(qint64)> &progress = {});

// Makes the program's tables in an open, empty server database (in the
// caller's transaction).
void writeServerSchema(Database &db);

// Refuses (Arabic EngineError) a server login that does not own its
// database: bringing records in replaces tables, the owner's work. Nothing
// for a file.
void requireServerOwner(Database &db);

// The rules the server keeps whatever the client (the clerks' rights, the
// unique national ID, the server's keys): made again by every copy onto
// the server, in the caller's transaction.
void applyServerRules(Database &db);
// The logins of the other sessions on a server database, as its owner sees
// them (the clerks at work), in order; empty for a file.
QStringList connectedClerks(Database &db);
// What the owner is told of them before a replace, in Arabic.
QString connectedClerksNotice(const QString &place, const QStringList &logins);
