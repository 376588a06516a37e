#include "data/places.h"
#include "data/serverlocation.h"

#include "data/database.h"
#include "data/engineerror.h"
#include "data/newdatabase.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>
#include <QFileInfo>

namespace {
const QString shippedMarker = QStringLiteral("Sdata.rpt"); // every installation has it
}

QString installedSharedFolder(const QString &programDir)
{
    const QDir shared(QDir(programDir).filePath(QStringLiteral("../share/velmora")));
    return shared.exists(shippedMarker) ? shared.canonicalPath() : QString();
}

QString dataFolderFor(const QString &programDir, const QString &clerkFolder)
{
    const QDir program(programDir);
    if (program.exists(QStringLiteral("DataSchoolIn.mdb")))
        return programDir;
    // Root may write into /usr/bin; an installed program still keeps the
    // clerk's records in the clerk's folder.
    if (installedSharedFolder(programDir).isEmpty() && QFileInfo(programDir).isWritable())
        return programDir;
    if (!QDir().mkpath(clerkFolder))
        return clerkFolder; // the database's own error names it
    QFile::setPermissions(clerkFolder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return clerkFolder;
}

QString clerkDataFolder()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(folder);
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return folder;
}

QString shippedFile(const QString &folder, const QString &name)
{
    return shippedFile(folder, name, installedSharedFolder(QCoreApplication::applicationDirPath()));
}

QString shippedFile(const QString &folder, const QString &name, const QString &sharedFolder)
{
    const QString own = QDir(folder).filePath(name);
    if (QFileInfo::exists(own))
        return own;
    if (!sharedFolder.isEmpty() && QFileInfo::exists(QDir(sharedFolder).filePath(name)))
        return QDir(sharedFolder).filePath(name);
    return own;
}

void ensureClerkDatabase(const QString &folder)
{
    const QString path = databasePath(folder);
    if (isServerLocation(path) || QFileInfo(path).exists() || QFileInfo(path).isSymLink())
        return;
    if (QDir(folder).canonicalPath() == QDir(QCoreApplication::applicationDirPath()).canonicalPath())
        return;
    // A folder that already holds the program's files lost its database: an
    // empty one in its place would look like the office's, and the next
    // backup would copy it over the good one.
    const QStringList held = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    if (!held.isEmpty() && held != QStringList{QStringLiteral("velmora.ini")})
        throw EngineError(QStringLiteral("ملف البيانات %1 غير موجود، ومجلده فيه ملفات أخرى للبرنامج؛ لم ينشأ ملف فارغ مكانه. "
                                         "أعده من نسختك الاحتياطية، أو انقل المجلد كله ليبدأ البرنامج بملف جديد.")
                              .arg(shownPath(path)));
    try {
        createDatabase(path, databasePassword(folder));
    } catch (const EngineError &) {
        // Another copy started at the same moment made it first.
        if (!QFileInfo::exists(path))
            throw;
    }
}
