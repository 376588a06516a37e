#pragma once

#include <QFileDevice>
#include <QString>
#include <memory>

class QTemporaryFile;

// A file written beside its target and put in its place in one step once it
// is whole. The temporary lies in the target's own folder, so the last step
// is a rename, never a copy across discs: whoever opens the target finds the
// old file or the new one, never half of one. Until commit() the target is
// untouched; a FileReplace dropped uncommitted, or whose commit failed,
// leaves no temporary behind.
class FileReplace
{
public:
    // What commit() does with a file already at the target.
    enum class Existing { Replace, Keep }; // Keep: one that appeared meanwhile stays, and commit fails

    // temporaryName: the temporary's name in the target's folder, XXXXXX
    // where it is made unique; ".NAME.XXXXXX" when empty.
    explicit FileReplace(const QString &target, const QString &temporaryName = {});
    ~FileReplace();

    FileReplace(const FileReplace &) = delete;
    FileReplace &operator=(const FileReplace &) = delete;

    // Makes the empty temporary (read and written by its owner only). False,
    // with errorString(), when the target's folder is missing or not writable.
    bool create();
    // The temporary to write the whole file into, by name (after create()).
    QString temporaryPath() const;
    QString target() const { return m_target; }

    // Flushes the temporary to the disc, gives it `permissions`, renames it
    // over the target and flushes the folder's list of names. False, with
    // errorString(), the target as it was and the temporary removed, when
    // any step fails.
    bool commit(QFileDevice::Permissions permissions, Existing existing = Existing::Replace);
    QString errorString() const { return m_error; }

private:
    QString m_target;
    QString m_temporaryName;
    std::unique_ptr<QTemporaryFile> m_temp;
    QString m_error;
};

// Flushes what was written to a file, or to a folder's list of names, to the
// disc. Best effort: where the system offers no such call it does nothing.
bool syncToDisc(const QString &path);
