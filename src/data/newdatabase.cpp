#include "data/newdatabase.h"

#include "data/database.h"
#include "data/engineerror.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

using namespace Qt::StringLiterals;

namespace {

QString resourceText(const QString &name)
{
    QFile file(u":/seed/"_s + name);
    if (!file.open(QIODevice::ReadOnly))
        throw EngineError(u"ملف الإنشاء %1 غير موجود في البرنامج"_s.arg(name));
    return QString::fromUtf8(file.readAll());
}

} // namespace

void writeSchemaAndSeed(Database &db)
{
    db.exec(resourceText(u"schema.sql"_s));
    db.exec(resourceText(u"seed.sql"_s));
}

void createDatabase(const QString &path, const QString &password)
{
    const QFileInfo target(path);
    if (target.exists() || target.isSymLink())
        throw EngineError(u"ملف البيانات %1 موجود بالفعل ولن يستبدل"_s
                              .arg(shownPath(path)));
    if (!target.absoluteDir().exists())
        throw EngineError(u"المجلد %1 غير موجود"_s
                              .arg(shownPath(target.absolutePath())));

    // Build under a temporary name in the same folder; the rename at the end
    // is what makes the file appear, complete.
    QTemporaryFile temp(target.absoluteDir().filePath(u".%1.XXXXXX"_s.arg(target.fileName())));
    if (!temp.open())
        throw EngineError(u"تعذر إنشاء ملف مؤقت بجوار %1"_s.arg(shownPath(path)));
    const QString tempName = temp.fileName();
    temp.close(); // an empty file is an empty database to SQLite

    {
        auto db = Database::open(tempName, password);
        Transaction transaction(*db);
        writeSchemaAndSeed(*db);
        transaction.commit();
    }

    // QFile::rename refuses to replace an existing file, so a file that
    // appeared meanwhile is kept.
    temp.setAutoRemove(false);
    if (!QFile::rename(tempName, target.absoluteFilePath())) {
        QFile::remove(tempName);
        throw EngineError(u"تعذر تسمية ملف البيانات %1"_s.arg(shownPath(path)));
    }
}
