#include "app/commandline.h"
#include "app/startup.h"
#include "app/windows.h"
#include "import/accessreader.h"
#include "kit/navigator.h"
#include "kit/platform.h"
#include "data/database.h"
#include "data/places.h"
#include "data/serverlocation.h"

#include <QApplication>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <cstdio>

namespace {

QStringList argumentsOf(int argc, char *argv[])
{
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    return args;
}

} // namespace

int main(int argc, char *argv[])
{
    // A copy of the program started to read an Access file apart does only that.
    if (const std::optional<int> status = playAccessReader(argc, argv))
        return *status;

    // Decided before anything else: a command never opens a window, and needs no screen.
    const CommandLine command = CommandLine::parse(argumentsOf(argc, argv));
    if (!command.opensWindows() && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velmora"));
    QApplication::setApplicationVersion(QStringLiteral(VELMORA_VERSION));
    QApplication::setLayoutDirection(Qt::RightToLeft);
    // Qt's own dialogs (printer, print preview) and help headings speak Arabic too.
    QTranslator qtArabic;
    if (qtArabic.load(QLocale(QLocale::Arabic), QStringLiteral("qtbase"), QStringLiteral("_"),
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtArabic);

    // Help and version touch no data; installed, the clerk's database is
    // made in the clerk's folder on the first start.
    const bool usesData = command.mode != CommandLine::Mode::Help && command.mode != CommandLine::Mode::Version
        && command.mode != CommandLine::Mode::Usage;
    const QString folder = usesData ? platform().programFolder() : QString();
    if (!command.database.isEmpty())
        setDatabaseLocationOverride(isServerLocation(command.database) ? command.database
                                                                       : QFileInfo(command.database).absoluteFilePath());
    try {
        // A database named on the command line is used as it is, never made.
        if (usesData && command.database.isEmpty())
            ensureClerkDatabase(folder);
    } catch (const EngineError &e) {
        if (!command.opensWindows()) {
            std::fputs((e.message() + u'\n').toLocal8Bit().constData(), stderr);
            return 1;
        }
        platform().showMessage(e.message());
        return 1;
    }

    if (!command.opensWindows())
        return command.run(folder);

    setDefaultErrorHandler([](const QString &message) {
        platform().showMessage(message);
        platform().quit(1);
    });
    setNoticeHandler([](const QString &message) { platform().showMessage(message); });
    setPasswordQuestion(askServerPassword);
    setConflictQuestion(askAboutConflict);
    // "No" (the default, and Esc) keeps the typing for another try.
    setStoreFailureQuestion([](const QString &question) { return platform().askYesNo(question); });
    registerProgramWindows();

    setStartedAfterFontInstall(command.afterFontInstall);

    // One copy of the windows per database, for as long as they run.
    std::unique_ptr<DatabaseLock> claim = claimDatabase();
    if (!claim)
        return 1;

    // Starting the program is opening the main menu; it ends with its last window.
    QWidget *menu = Navigator::show(QStringLiteral("Form1"));
    if (!menu || QApplication::topLevelWidgets().isEmpty())
        return 1;
    const int status = app.exec();
    // The copy the font window asks for starts only once this one has let
    // go of the database, or it would find it held.
    claim.reset();
    if (!startAgainIfAsked()) {
        platform().showMessage(QStringLiteral("تعذر تشغيل البرنامج مرة أخرى بعد تثبيت الخط؛ افتحه من جديد."));
        return 1;
    }
    return status;
}
