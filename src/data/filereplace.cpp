/*
 * Gives a target file new contents in one step. create() makes an empty temporary in the target's
 * folder, and the caller writes it by name through temporaryPath(). commit() then flushes the
 * temporary, sets its permissions, renames it onto the target and flushes the folder. Both calls
 * depend on create() having succeeded. Each failure resets m_temp, and destroying the
 * QTemporaryFile removes the temporary, so the target is left as it was.
 */
#include "data/filereplace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <cerrno>
#include <cstring>
#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif
#include <filesystem>

using namespace Qt::StringLiterals;

bool syncToDisc(const QString &path)
{
#ifdef Q_OS_UNIX
    // Opening read-only works for a folder too on Unix, so this call also flushes a folder's list
    // of names after the rename.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
#else
    Q_UNUSED(path);
    return true;
#endif
}

FileReplace::FileReplace(const QString &target, const QString &temporaryName)
    : m_target(QFileInfo(target).absoluteFilePath()),
      m_temporaryName(temporaryName.isEmpty() ? u".%1.XXXXXX"_s.arg(QFileInfo(target).fileName()) : temporaryName)
{
}

FileReplace::~FileReplace() = default; // an uncommitted temporary removes itself

bool FileReplace::create()
{
    const QDir folder = QFileInfo(m_target).absoluteDir();
    if (!folder.exists()) {
        m_error = u"the folder does not exist"_s;
        return false;
    }
    // With the default name, target "a.db" gives ".a.db.XXXXXX" in the same folder, and
    // QTemporaryFile fills in the X's to make the name unique.
    m_temp = std::make_unique<QTemporaryFile>(folder.filePath(m_temporaryName));
    if (!m_temp->open()) {
        m_error = m_temp->errorString();
        m_temp.reset();
        return false;
    }
    m_temp->close(); // writers open it by name
    return true;
}

QString FileReplace::temporaryPath() const
{
    return m_temp ? m_temp->fileName() : QString();
}

bool FileReplace::commit(QFileDevice::Permissions permissions, Existing existing)
{
    if (!m_temp) {
        m_error = u"no temporary file was made"_s;
        return false;
    }
    const QString temp = m_temp->fileName();
    // Dropping m_temp on failure removes the temporary; the target was never touched.
    auto fail = [this](const QString &why) {
        m_error = why;
        m_temp.reset();
        return false;
    };
    if (!syncToDisc(temp))
        return fail(u"the file could not be flushed to the disc"_s);
    if (!QFile::setPermissions(temp, permissions))
        return fail(u"the file's permissions could not be set"_s);
    if (existing == Existing::Keep) {
        // QFile::rename never replaces a file that is there.
        if (!QFile::rename(temp, m_target))
            return fail(u"a file is already there"_s);
    } else {
        std::error_code ec;
        // rename(2): the old file is replaced in one step.
        std::filesystem::rename(QFile::encodeName(temp).toStdString(), QFile::encodeName(m_target).toStdString(), ec);
        if (ec)
            return fail(QString::fromLocal8Bit(ec.message()));
    }
    // Cleared before the reset, so dropping m_temp no longer removes anything; the temporary's
    // contents now live on as the target.
    m_temp->setAutoRemove(false);
    m_temp.reset();
    // The result is ignored because the rename has already happened and commit() reports success
    // either way.
    syncToDisc(QFileInfo(m_target).absolutePath());
    return true;
}
