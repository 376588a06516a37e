/*
 * Carries the command-line import from arguments to an exit status. It takes the database's lock
 * so the windows cannot hold the file, fills ImportOptions from the arguments, and lets
 * importAccessFile do the work. Its report goes to stdout, and an EngineError's message goes to
 * stderr.
 */
#include "app/importcommand.h"

#include "app/commandoutput.h"
#include "app/staffwindowcheck.h"

#include "data/copydatabase.h"
#include "data/database.h"
#include "data/databaselock.h"
#include "import/accessimport.h"

#include <QDir>
#include <QFileInfo>
#include <cstdio>

using namespace Qt::StringLiterals;

int runImportCommand(const QString &accessFile, const std::optional<QString> &password, bool replace,
                     const QString &programFolder)
{
    const QString database = databasePath(programFolder);
    // Held until the import has put the new file in place, so that the
    // windows cannot open the database half way.
    DatabaseLock lock(database);
    // The lock is only tried, never waited for, so a running copy of the windows refuses the
    // import at once and leaves the database as it was.
    if (!lock.tryLock()) {
        sayText(u"نوافذ البرنامج مفتوحة على قاعدة البيانات %1؛ أغلقها ثم أعد الاستيراد. "
            u"لم تتغير قاعدة البيانات الحالية."_s.arg(shownPath(database)),
            stderr);
        return 1;
    }
    ImportOptions options;
    // A relative path is resolved against the current folder here, before the options leave this
    // function.
    options.source = QFileInfo(accessFile).absoluteFilePath();
    options.programFolder = programFolder;
    options.password = password;
    options.replace = replace;
    options.windowCheck = staffWindowCheck();
    // The lambda captures database by reference; importAccessFile calls it while this frame is
    // still alive, and it prints the notice of connected clerks on stdout.
    options.beforeReplace = [&](const QStringList &clerks) {
        sayText(connectedClerksNotice(shownLocation(database), clerks), stdout);
    };
    try {
        sayText(importAccessFile(options).toText(), stdout);
        return 0;
    } catch (const EngineError &e) {
        sayText(e.message(), stderr);
        return 1;
    }
}
