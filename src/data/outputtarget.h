#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>

class FileReplace;

// A file the program makes for the user (a PDF, a workbook). It never
// destroys what is there: an existing target is replaced only when it is a
// file of the same kind, the database and the files beside it that the
// caller names are never targets under any name or link, and the new file is
// written to a temporary file beside the target and put in its place only
// when it is complete. Until commit() nothing at the target changes; a
// target that is dropped uncommitted leaves no temporary file behind.
class OutputTarget
{
public:
    // kind: the first bytes of every file of this kind ("%PDF-", "PK\x03\x04");
    // kindName: how the messages name it ("PDF", "Excel").
    OutputTarget(const QString &target, const QByteArray &kind, const QString &kindName,
                 const QStringList &protectedFiles = {});
    ~OutputTarget();

    OutputTarget(const OutputTarget &) = delete;
    OutputTarget &operator=(const OutputTarget &) = delete;

    // Throws EngineError (Arabic, naming the file) when the target must not
    // be written; makes the temporary file otherwise.
    void open();
    // The temporary file to write the whole output into (after open()).
    QString temporaryPath() const;
    // Checks that the temporary file is complete and of its kind, makes it
    // durable and puts it in place of the target. Throws EngineError.
    void commit();

    QString target() const { return m_target; }

private:
    QString m_target;
    QByteArray m_kind;
    QString m_kindName;
    QStringList m_protected;
    std::unique_ptr<FileReplace> m_file;
};
