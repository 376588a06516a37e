#include "data/places.h"

#include "data/database.h"
#include "data/newdatabase.h"

#include <QCoreApplication>
#include <QDir>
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
    if (QFileInfo(path).exists() || QFileInfo(path).isSymLink())
        return;
    if (QDir(folder).canonicalPath() == QDir(QCoreApplication::applicationDirPath()).canonicalPath())
        return;
    createDatabase(path, databasePassword(folder));
}
