#include "data/newdatabase.h"
#include "data/filereplace.h"

#include "data/database.h"
#include "data/engineerror.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

using namespace Qt::StringLiterals;

QString resourceText(const QString &name)
{
    QFile file(u":/seed/"_s + name);
    if (!file.open(QIODevice::ReadOnly))
        throw EngineError(u"ملف الإنشاء %1 غير موجود في البرنامج"_s.arg(name));
    return QString::fromUtf8(file.readAll());
}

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

    // Built beside the target under a temporary name; the rename at the end
    // is what makes the file appear, complete.
    FileReplace file(path);
    if (!file.create())
        throw EngineError(u"تعذر إنشاء ملف مؤقت بجوار %1"_s.arg(shownPath(path)));
    {
        auto db = Database::open(file.temporaryPath(), password); // an empty file is an empty database to SQLite
        Transaction transaction(*db);
        writeSchemaAndSeed(*db);
        transaction.commit();
    }
    // A file that appeared meanwhile is kept.
    if (!file.commit(QFileDevice::ReadOwner | QFileDevice::WriteOwner, FileReplace::Existing::Keep))
        throw EngineError(u"تعذر تسمية ملف البيانات %1"_s.arg(shownPath(path)));
}
