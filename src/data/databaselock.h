#pragma once

#include <QLockFile>
#include <QString>

// A lock file beside the database ("DataSchoolIn.mdb.lock"), held by the
// program's windows for as long as they run, so that a second copy of the
// program, or an import, never writes the same file at the same time. The
// same file reached under another name or through a link has the same lock.
// A lock left behind by a process that no longer runs is taken over.
class DatabaseLock
{
public:
    explicit DatabaseLock(const QString &databasePath);
    ~DatabaseLock(); // releases the lock when held

    DatabaseLock(const DatabaseLock &) = delete;
    DatabaseLock &operator=(const DatabaseLock &) = delete;

    bool tryLock();          // false when another living process holds it
    bool isLocked() const { return m_lock.isLocked(); }
    // Why tryLock() failed: LockFailedError (held by another process) or
    // PermissionError (the lock file cannot be made: the folder is read-only).
    QLockFile::LockError error() const { return m_lock.error(); }
    void unlock() { m_lock.unlock(); }

    // Whether another process holds the lock now; does not take it.
    static bool heldElsewhere(const QString &databasePath);
    static QString lockPath(const QString &databasePath);

private:
    QLockFile m_lock;
};
