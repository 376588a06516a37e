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
#include <QProxyStyle>
#include <QTranslator>
#include <cstdio>

namespace {

// Qt's own dialogs draw a picture beside each button's caption; in a
// right-to-left dialog the caption then runs off its button ("ألغِ" cut),
// so their buttons carry the caption alone, as the program's own messages do.
class CaptionOnlyButtons : public QProxyStyle
{
public:
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        if (hint == QStyle::SH_DialogButtonBox_ButtonsHaveIcons)
            return 0;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// A few words of Qt's own dialogs that Debian's Arabic catalogue of Qt
// does not hold (it predates them); it answers those only, and leaves
// the rest to that catalogue.
class QtArabicGaps : public QTranslator
{
public:
    bool isEmpty() const override { return false; }
    QString translate(const char *context, const char *sourceText, const char *disambiguation, int n) const override
    {
        Q_UNUSED(disambiguation);
        Q_UNUSED(n);
        if (qstrcmp(context, "QPrintSettingsOutput") == 0 && qstrcmp(sourceText, "Pages") == 0)
            return QStringLiteral("الصفحات");
        return QString();
    }
};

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
    QApplication::setStyle(new CaptionOnlyButtons);
    // Qt's own dialogs (printer, print preview) and help headings speak Arabic too.
    QTranslator qtArabic;
    if (qtArabic.load(QLocale(QLocale::Arabic), QStringLiteral("qtbase"), QStringLiteral("_"),
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtArabic);
    QtArabicGaps gaps;
    QApplication::installTranslator(&gaps);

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

    // The windows answer what the data layer asks (a password, a conflict,
    // where errors go); the commands above leave it unanswered.
    setPlatform(systemPlatform());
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
