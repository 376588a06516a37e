/*
 * Runs the --copy-from and --backup commands, turning each outcome into an exit status: 0 with a
 * report on stdout, or 1 after an error on stderr.
 */
#include "app/datacommands.h"

#include "app/backupwindow.h"
#include "app/commandoutput.h"
#include "data/copydatabase.h"
#include "data/database.h"
#include "data/databaselock.h"
#include "data/engineerror.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

int runCopyCommand(const QString &source, bool replace, const QString &programFolder)
{
    const QString target = databasePath(programFolder);
    DatabaseLock lock(target);
    // The target is locked before anything is read; windows holding it stop the copy with nothing
    // changed.
    if (!lock.tryLock()) {
        say(u"نوافذ البرنامج مفتوحة على %1؛ أغلقها ثم أعد النقل. لم يتغير شيء."_s.arg(shownLocation(target)));
        return 1;
    }
    CopyOptions options;
    options.replace = replace;
    options.filePassword = databasePassword(programFolder);
    // Records sharing a national ID are copied and only reported, on stdout, so they do not fail
    // the command.
    options.sharedIds = [](const QString &records) {
        say(u"سجلات تشترك في رقم قومي واحد، نقلت كما هي؛ صححها (البحث بالرقم القومي في نافذة العاملين يجدها):\n"_s + records,
            stdout);
    };
    // The windows' lock above is this machine's only; the clerks at work on
    // the server are named before their records are replaced.
    options.beforeReplace = [&](const QStringList &clerks) { say(connectedClerksNotice(shownLocation(target), clerks), stdout); };
    try {
        const qint64 staff = copyDatabase(source, target, options);
        // The staff count fills %1 first, then the two locations fill %2 and %3.
        say(u"نقلت سجلات المديرية (%1 سجلاً للعاملين) من %2 إلى %3."_s.arg(staff).arg(shownLocation(source),
                                                                          shownLocation(target)),
            stdout);
        return 0;
    } catch (const EngineError &e) {
        say(e.message());
        return 1;
    }
}

int runBackupCommand(const QString &file, bool replace, const QString &programFolder)
{
    const QString target = QFileInfo(file).absoluteFilePath();
    // QFileInfo::exists() follows links, so a link to nothing looks absent; isSymLink() still
    // refuses it without --replace.
    if ((QFileInfo::exists(target) || QFileInfo(target).isSymLink()) && !replace) {
        say(u"الملف %1 موجود؛ لا يستبدل إلا بالخيار --replace."_s.arg(shownPath(target)));
        return 1;
    }
    try {
        // On failure any earlier copy at the target is left as it was.
        makeBackupCopy(programFolder, target);
        say(backupDoneCaption(target), stdout);
        return 0;
    } catch (const EngineError &e) {
        say(e.message());
        return 1;
    }
}
