/*
 * Seeds the fixture's database with one employee, then imports a small fixture file from the main
 * menu with every question answered yes. It opens the employee and directorate windows and checks
 * that they show the imported data. The employee added before is gone, forty records are listed,
 * and the directorate fields hold the file's values.
 */
#include "app/importwindow.h"
#include "app/mainmenu.h"
#include "app/windows.h"
#include "data/datacontrol.h"
#include "directorate/directoratewindow.h"
#include "employees/employeewindow.h"
#include "kit/navigator.h"
#include "accessreadermain.h"
#include "testsupport.h"

#include <QLineEdit>
#include <QTimer>
#include <QtTest>

// After an import from the menu, the windows opened next show the office's records.
class TestImportWindows : public QObject
{
    Q_OBJECT
private slots:
    void windowsShowTheImportedRecords()
    {
        Fixture f;
        f.addEmployee({{QStringLiteral("Name"), QStringLiteral("سجل قبل الاستيراد")},
                       {QStringLiteral("Num14"), QStringLiteral("29001011234567")}, {QStringLiteral("TitelIn"), 1}});
        f.exec(QStringLiteral("UPDATE REP SET Repeat=1"));
        f.closeDb();
        QVERIFY(loadTestFont());
        registerProgramWindows();

        ImportQuestions answers;
        // The file chooser and every yes/no question are answered without a dialog.
        answers.accessFile = [](QWidget *) { return QStringLiteral(VELMORA_IMPORT_FIXTURES "/access-small.mdb"); };
        answers.yesNo = [](QWidget *, const QString &) { return true; };
        platform().importQuestions = answers;

        auto *menu = qobject_cast<MainMenu *>(Navigator::show(QStringLiteral("Form1")));
        QVERIFY(menu);
        // The menu's timer is stopped so it does not fire while the test drives the menu.
        menu->timer1()->stop();
        menu->importAccessFile();
        QVERIFY(menu->findChild<ImportReportWindow *>());
        // Notices and errors reach the fake as messages, so an empty list means the import raised
        // none.
        QVERIFY(f.fake.messages.isEmpty());

        // The employee window, opened from the menu as the clerk would.
        menu->openEmployees();
        QWidget *form3 = Navigator::get(QStringLiteral("Form3"));
        QVERIFY(form3);
        auto *staff = form3->findChild<DataControl *>(QStringLiteral("Data1"));
        QVERIFY(staff);
        // Forty records, and no row left with the name added before the import, show that the
        // import replaced the employee table rather than adding to it.
        QCOMPARE(staff->recordset().recordCount(), 40);
        QCOMPARE(f.scalar(QStringLiteral("SELECT count(*) FROM Data2009 WHERE Name = ?"),
                          {QStringLiteral("سجل قبل الاستيراد")}).toInt(), 0);
        // Closes the employee window so the directorate window opens on its own.
        closeAllWindows();

        // The directorate window shows the office's own directorate.
        QWidget *form2 = Navigator::show(QStringLiteral("Form2"));
        QVERIFY(form2);
        QCOMPARE(form2->findChild<QLineEdit *>(QStringLiteral("Text1"))->text(),
                 QStringLiteral("إدارة الدقي التعليمية - التعليم الفني التجاري"));
        QCOMPARE(form2->findChild<QLineEdit *>(QStringLiteral("Text5"))->text(), QStringLiteral("0237485920"));

        // Takes the import answers off the platform again, along with the registry and the test
        // font.
        platform().importQuestions = {};
        Navigator::clearRegistry();
        unloadTestFont();
    }
};

VELMORA_TEST_MAIN_READING_ACCESS(TestImportWindows)
#include "tst_importwindows.moc"
