/*
 * Claims the program folder's database with a lock file and, when the claim fails, shows the
 * reason before returning nullptr.
 */
#include "app/startup.h"

#include "data/database.h"
#include "kit/platform.h"


using namespace Qt::StringLiterals;

std::unique_ptr<DatabaseLock> claimDatabase()
{
    const QString path = databasePath(platform().programFolder());
    auto lock = std::make_unique<DatabaseLock>(path);
    if (lock->tryLock())
        return lock;
    // LockFailedError means another copy holds the lock; any other failure is reported as a
    // read-only folder.
    if (lock->error() == QLockFile::LockFailedError)
        platform().showMessage(
            u"البرنامج مفتوح بالفعل على ملف البيانات %1. لا يفتح مرتين على ملف واحد حتى لا يضيع ما يكتب في إحدى النسختين؛ استعمل النسخة المفتوحة."_s
                .arg(shownLocation(path)));
    else
        platform().showMessage(u"لا يمكن الكتابة في ملف قاعدة البيانات %1: مجلده للقراءة فقط."_s.arg(shownPath(path)));
    return nullptr;
}
