#include "navigator.h"
#include "platform.h"
#include "windows.h"

#ifdef VELMORA_HAVE_EMPLOYEES
#include "employeewindow.h"
#endif
#ifdef VELMORA_HAVE_REPORTS
#include "commandline.h"
#include "reportswindow.h"
#endif
#ifdef VELMORA_HAVE_DIRECTORATE
#include "directoratewindow.h"
#endif

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <cstring>

int main(int argc, char *argv[])
{
    // Printing from the command line needs no screen.
    for (int i = 1; i < argc; ++i)
        if ((!std::strcmp(argv[i], "--report") || !std::strcmp(argv[i], "--select"))
            && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velmora"));
    QApplication::setLayoutDirection(Qt::RightToLeft);
    // Qt's own dialogs (printer, print preview) speak Arabic too.
    QTranslator qtArabic;
    if (qtArabic.load(QLocale(QLocale::Arabic), QStringLiteral("qtbase"), QStringLiteral("_"),
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtArabic);
    setDefaultErrorHandler([](const QString &message) {
        platform().showMessage(message);
        platform().quit();
    });

#ifdef VELMORA_HAVE_REPORTS
    if (const int rc = runReportCommand(app.arguments()); rc >= 0)
        return rc;
#endif

    Navigator::registerWindow(QStringLiteral("Form1"), createMainMenu);
    Navigator::registerWindow(QStringLiteral("Form5"), createFontWindow);
    Navigator::registerWindow(QStringLiteral("Re"), createBackupWindow);
    Navigator::registerWindow(QStringLiteral("form4"), createAboutWindow);
#ifdef VELMORA_HAVE_EMPLOYEES
    Navigator::registerWindow(QStringLiteral("Form3"), createEmployeeWindow);
#endif
#ifdef VELMORA_HAVE_REPORTS
    Navigator::registerWindow(QStringLiteral("Reportes"), createReportsWindow);
#endif
#ifdef VELMORA_HAVE_DIRECTORATE
    Navigator::registerWindow(QStringLiteral("Form2"), createDirectorateWindow);
#endif

    // Starting the program is opening the main menu; it ends with its last window.
    QWidget *menu = Navigator::show(QStringLiteral("Form1"));
    if (!menu || QApplication::topLevelWidgets().isEmpty())
        return 1;
    return app.exec();
}
