#include "data/outputtarget.h"

#include "data/database.h"

#include "data/engineerror.h"
#include "data/filereplace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {

// The file a path ends up at, links followed; empty when there is none.
QString realFile(const QString &path)
{
    return QFileInfo(path).canonicalFilePath();
}

// The bytes a whole file of a kind ends with, where the kind has them: a
// writer cut short (a full disk) leaves a file that starts right but does
// not end so.
QByteArray endMarkOf(const QByteArray &kind)
{
    if (kind.startsWith("%PDF-"))
        return QByteArrayLiteral("%%EOF");
    if (kind.startsWith("PK"))
        return QByteArrayLiteral("PK\x05\x06"); // a zip's closing directory
    return {};
}

} // namespace

OutputTarget::OutputTarget(const QString &target, const QByteArray &kind, const QString &kindName,
                           const QStringList &protectedFiles)
    : m_target(QFileInfo(target).absoluteFilePath()), m_kind(kind), m_kindName(kindName),
      m_protected(protectedFiles)
{
}

OutputTarget::~OutputTarget() = default; // an uncommitted temporary file removes itself

void OutputTarget::open()
{
    const QFileInfo info(m_target);
    const QString real = realFile(m_target);
    for (const QString &p : m_protected) {
        const QString guarded = realFile(p);
        if (!real.isEmpty() && real == guarded)
            throw EngineError(u"لا يكتب الملف الناتج فوق ملف البيانات \"%1\"."_s.arg(shownPath(m_target)));
    }
    if (!info.dir().exists())
        throw EngineError(u"المجلد \"%1\" غير موجود."_s.arg(shownPath(info.absolutePath())));
    if (info.exists() || info.isSymLink()) {
        if (!info.isFile())
            throw EngineError(u"\"%1\" ليس ملفاً عادياً، فلا يكتب فوقه."_s.arg(shownPath(m_target)));
        QFile existing(m_target);
        if (!existing.open(QIODevice::ReadOnly))
            throw EngineError(u"تعذرت قراءة الملف الموجود \"%1\"."_s.arg(shownPath(m_target)));
        if (!existing.read(m_kind.size()).startsWith(m_kind))
            throw EngineError(u"الملف \"%1\" موجود وليس ملف %2، فلا يكتب فوقه."_s
                                  .arg(shownPath(m_target), m_kindName));
    }
    m_file = std::make_unique<FileReplace>(m_target, info.fileName() + u".XXXXXX.part"_s);
    if (!m_file->create()) {
        const QString why = m_file->errorString();
        m_file.reset();
        throw EngineError(u"تعذر إنشاء ملف مؤقت بجوار \"%1\": %2"_s.arg(shownPath(m_target), why));
    }
}

QString OutputTarget::temporaryPath() const
{
    return m_file ? m_file->temporaryPath() : QString();
}

void OutputTarget::commit()
{
    if (!m_file)
        throw EngineError(u"لم يجهز الملف \"%1\" للكتابة."_s.arg(shownPath(m_target)));
    const QString failed = u"تعذرت كتابة الملف \"%1\" كاملاً (هل القرص ممتلئ؟)."_s.arg(shownPath(m_target));
    {
        QFile written(m_file->temporaryPath());
        if (!written.open(QIODevice::ReadOnly) || !written.read(m_kind.size()).startsWith(m_kind))
            throw EngineError(failed);
        if (const QByteArray end = endMarkOf(m_kind); !end.isEmpty()) {
            const qint64 tail = qMin<qint64>(written.size(), 1024);
            if (!written.seek(written.size() - tail) || !written.read(tail).contains(end))
                throw EngineError(failed);
        }
    }
    if (!syncToDisc(m_file->temporaryPath()))
        throw EngineError(failed);
    // A new file is made as any other (0644); a replaced one keeps its modes.
    const QFileInfo old(m_target);
    const QFileDevice::Permissions permissions = old.exists()
        ? old.permissions()
        : QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser | QFile::ReadGroup | QFile::ReadOther;
    const bool placed = m_file->commit(permissions);
    const QString why = m_file->errorString();
    m_file.reset();
    if (!placed)
        throw EngineError(u"تعذر وضع الملف \"%1\" في مكانه: %2"_s.arg(shownPath(m_target), why));
}
