#include "data/databaselock.h"

#include "data/serverlocation.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <limits>

QString DatabaseLock::lockPath(const QString &databasePath)
{
    if (isServerLocation(databasePath)) {
        // Many clerks share a server; the lock only keeps one clerk (this
        // user, on this machine) from opening the same database twice.
        QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
        if (folder.isEmpty())
            folder = QDir::tempPath();
        const QByteArray name = QCryptographicHash::hash(databasePath.toUtf8(), QCryptographicHash::Sha1).toHex();
        return QDir(folder).filePath(QStringLiteral("velmora-%1.lock").arg(QString::fromLatin1(name.left(16))));
    }
    const QFileInfo info(databasePath);
    // One file, one lock: links and other spellings of the path lead to the same one.
    const QString real = info.exists() ? info.canonicalFilePath() : info.absoluteFilePath();
    return real + QStringLiteral(".lock");
}

DatabaseLock::DatabaseLock(const QString &databasePath) : m_lock(lockPath(databasePath))
{
    // Stale by age only after weeks: the windows may stay open for days. A
    // lock whose process has died is found stale at once and taken over.
    // (0 would turn the test for a dead holder off as well.)
    m_lock.setStaleLockTime(std::numeric_limits<int>::max());
}

DatabaseLock::~DatabaseLock() = default;

bool DatabaseLock::tryLock()
{
    return m_lock.isLocked() || m_lock.tryLock(0);
}

bool DatabaseLock::heldElsewhere(const QString &databasePath)
{
    DatabaseLock probe(databasePath);
    if (!probe.tryLock())
        return true;
    probe.unlock();
    return false;
}
