/*
 * Registers the program's seven windows with Navigator, pairing each name with the function that
 * builds that window.
 */
#include "app/windows.h"

#include "app/aboutwindow.h"
#include "app/backupwindow.h"
#include "app/fontwindow.h"
#include "app/mainmenu.h"
#include "directorate/directoratewindow.h"
#include "employees/employeewindow.h"
#include "kit/navigator.h"
#include "reports/ui/reportswindow.h"

void registerProgramWindows()
{
    // Each name string is the key for its window, so it must stay spelled as here, including form4
    // in lower case.
    Navigator::registerWindow(QStringLiteral("Form1"), createMainMenu);
    Navigator::registerWindow(QStringLiteral("Form5"), createFontWindow);
    Navigator::registerWindow(QStringLiteral("Re"), createBackupWindow);
    Navigator::registerWindow(QStringLiteral("form4"), createAboutWindow);
    Navigator::registerWindow(QStringLiteral("Form3"), createEmployeeWindow);
    Navigator::registerWindow(QStringLiteral("Reportes"), createReportsWindow);
    Navigator::registerWindow(QStringLiteral("Form2"), createDirectorateWindow);
}
