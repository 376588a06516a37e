/*
 * Tests the main menu window, which Navigator opens as "Form1". The checks cover a
 * once-per-opening check that reads REP.Repeat and a required font and may hand over to Form5, the
 * scrolling hint label, the buttons and the action that switch to other windows, reopening after
 * another window changed the data, exit, a missing database, and captions with accessible names.
 * Each test builds a Fixture (a database plus a fake that records messages and calls), registers
 * stub target windows and opens the menu. It calls settle() so queued work such as deferred
 * deletion runs before it asks Navigator which windows remain.
 */
#include "app/mainmenu.h"
#include "shellstubs.h"
#include "testsupport.h"
#include "app/windows.h"

#include "data/datacontrol.h"

#include <QAction>
#include <QFile>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;

class TestMainMenu : public QObject
{
    Q_OBJECT

private:
    // qobject_cast yields nullptr when show returns nothing or a widget that is not a MainMenu,
    // which the callers catch with QVERIFY(menu).
    static MainMenu *openMenu()
    {
        return qobject_cast<MainMenu *>(Navigator::show(QStringLiteral("Form1")));
    }

private slots:
    void init()
    {
        Navigator::clearRegistry();
        // Only the menu factory is registered here, so a target a test does not register with
        // registerStub stands for a window that is absent.
        Navigator::registerWindow(QStringLiteral("Form1"), createMainMenu);
    }
    void cleanup()
    {
        closeAllWindows();
        // A font loaded by one test would otherwise still be present for a later "face missing"
        // row.
        unloadTestFont();
        Navigator::clearRegistry();
    }

    void check_data()
    {
        QTest::addColumn<QString>("stored"); // "none" for no REP row, "null" for empty
        QTest::addColumn<bool>("face");
        // The expected value follows from the rows: the menu stays only when Repeat is 1 and the
        // face is present; any other stored value, NULL, text, no row or a missing face hands
        // over.
        QTest::addColumn<bool>("handsOver");

        QTest::newRow("0, face present") << u"0"_s << true << true;
        QTest::newRow("0, face missing") << u"0"_s << false << true;
        QTest::newRow("2, face present") << u"2"_s << true << true;
        QTest::newRow("1, face present") << u"1"_s << true << false;
        QTest::newRow("1, face missing") << u"1"_s << false << true;
        QTest::newRow("empty") << u"null"_s << true << true;
        QTest::newRow("not a number") << u"abc"_s << true << true;
        QTest::newRow("no REP row") << u"none"_s << true << true;
    }

    void check()
    {
        QFETCH(QString, stored);
        QFETCH(bool, face);
        QFETCH(bool, handsOver);

        Fixture f;
        registerStub(QStringLiteral("Form5"));
        // "none" removes the row, "null" writes SQL NULL, and anything else is written as that
        // text.
        if (stored == QLatin1String("none"))
            f.exec(QStringLiteral("DELETE FROM REP"));
        else
            f.exec(QStringLiteral("UPDATE REP SET Repeat = ?"),
                   {stored == QLatin1String("null") ? QVariant() : QVariant(stored)});
        if (face)
            QVERIFY(loadTestFont());

        MainMenu *menu = openMenu();
        QVERIFY(menu);
        QVERIFY(menu->isVisible());
        // The 700 ms timer is armed on opening, but the test calls the check directly instead of
        // waiting for it.
        QVERIFY(menu->timer1()->isActive());
        QCOMPARE(menu->timer1()->interval(), 700);

        menu->checkFirstRunAndFont();
        settle();

        QCOMPARE(Navigator::find(QStringLiteral("Form5")) != nullptr, handsOver);
        QCOMPARE(Navigator::find(QStringLiteral("Form1")) != nullptr, !handsOver);
        if (!handsOver)
            QVERIFY(!menu->timer1()->isActive()); // the check runs once per opening
        closeAllWindows();

        // Whatever the starting row was, exactly one REP row holding 1 remains once the windows
        // are closed.
        QCOMPARE(f.scalar(QStringLiteral("SELECT COUNT(*) FROM REP")).toInt(), 1);
        QCOMPARE(f.scalar(QStringLiteral("SELECT Repeat FROM REP")).toInt(), 1);
        QVERIFY(f.fake.messages.isEmpty());
    }

    // The probe is what the font rule reads: with the test face missing it
    // must report another family, or the table above proves nothing.
    void probeSeesMissingFace()
    {
        Fixture f;
        f.exec(QStringLiteral("UPDATE REP SET Repeat = 1"));
        MainMenu *menu = openMenu();
        QVERIFY(menu);
        auto *label1 = menu->findChild<QLabel *>(QStringLiteral("Label1"));
        QVERIFY(label1);
        // Label1 is hidden; only its font is used here as the base for the probe.
        QVERIFY(!label1->isVisible());
        QFont probe = label1->font();
        probe.setFamily(MainMenu::requiredFace());
        // QFontInfo reports the family actually matched, so an unloaded face must resolve to
        // something else.
        QVERIFY(QFontInfo(probe).family() != MainMenu::requiredFace());
    }

    void hintWraps()
    {
        Fixture f;
        MainMenu *menu = openMenu();
        QVERIFY(menu);
        auto *label2 = menu->findChild<QLabel *>(QStringLiteral("Label2"));
        QVERIFY(label2);
        QCOMPARE(label2->text(), MainMenu::hintText());
        // The outer size, frame included (the inside is smaller by the frame), centred by it.
        QCOMPARE(menu->frameGeometry().size(), QSize(5895 / 15, 5820 / 15));
        QCOMPARE(menu->frameGeometry().topLeft(),
                 QPoint(twips((f.fake.screen.width() - 5895) / 2.0), twips((f.fake.screen.height() - 5820) / 2.0)));
        QCOMPARE(menu->timer2()->interval(), 35);
        // The hint starts at -13500 twips, shown at -13500 / 15 = -900 pixels.
        QCOMPARE(menu->hintLeftTwips(), -13500);
        QCOMPARE(label2->x(), -900);

        // From the design place it passes 5895 without landing on it.
        for (int i = 0; i < 776; ++i)
            menu->scrollHint();
        // Each call adds 25 twips: 776 × 25 = 19400 takes -13500 to 5900.
        QCOMPARE(menu->hintLeftTwips(), 5900);
        menu->scrollHint();
        // Past 5895 the next call does not add but sets -13455, which shows at -897 pixels.
        QCOMPARE(menu->hintLeftTwips(), -13455);
        QCOMPARE(label2->x(), -897);
        menu->scrollHint();
        QCOMPARE(menu->hintLeftTwips(), -13430);

        // Another 773 steps of 25 from -13430 land exactly on 5895.
        for (int i = 0; i < 773; ++i)
            menu->scrollHint();
        QCOMPARE(menu->hintLeftTwips(), 5895); // equal still moves on
        menu->scrollHint();
        QCOMPARE(menu->hintLeftTwips(), 5920);
        // The label's x is the twips value over 15, rounded: 5920 / 15 ≈ 394.67 gives 395.
        QCOMPARE(label2->x(), qRound(5920 / 15.0));
        menu->scrollHint();
        QCOMPARE(menu->hintLeftTwips(), -13455);
    }

    void returnReopensConnection()
    {
        Fixture f;
        registerStub(QStringLiteral("Form2"));
        registerStub(QStringLiteral("Form5"));
        f.exec(QStringLiteral("UPDATE REP SET Repeat = 1"));
        QVERIFY(loadTestFont());

        QPointer<MainMenu> first = openMenu();
        QVERIFY(first);
        // Repeat 1 with the face loaded keeps Form1 open.
        first->checkFirstRunAndFont();
        QVERIFY(Navigator::find(QStringLiteral("Form1")));

        QTest::mouseClick(first->findChild<QPushButton *>(QStringLiteral("Command1")), Qt::LeftButton);
        settle();
        // Switching to Form2 destroys this menu once queued deletion has run.
        QVERIFY(first.isNull());
        QWidget *form2 = Navigator::find(QStringLiteral("Form2"));
        QVERIFY(form2);

        // What another window changed meanwhile is what the new menu reads.
        f.exec(QStringLiteral("UPDATE REP SET Repeat = 0"));
        // Returning builds a new MainMenu, whose data control is open, whose Text3 shows the newly
        // written 0, whose check timer is re-armed and whose hint is back at its start.
        Navigator::switchTo(form2, QStringLiteral("Form1"));
        settle();
        auto *second = qobject_cast<MainMenu *>(Navigator::find(QStringLiteral("Form1")));
        QVERIFY(second);
        QVERIFY(second->data1()->isOpen());
        QCOMPARE(second->findChild<QLineEdit *>(QStringLiteral("Text3"))->text(), u"0"_s);
        QVERIFY(second->timer1()->isActive());
        QCOMPARE(second->hintLeftTwips(), -13500);

        // With Repeat now 0 the new menu hands over to Form5.
        second->checkFirstRunAndFont();
        settle();
        QVERIFY(Navigator::find(QStringLiteral("Form5")));
        QVERIFY(!Navigator::find(QStringLiteral("Form1")));
    }

    void buttonsOpenTheirWindows_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("present");

        QTest::newRow("Command1") << u"Command1"_s << u"Form2"_s << true;
        QTest::newRow("Command4") << u"Command4"_s << u"Reportes"_s << true;
        QTest::newRow("Command5") << u"Command5"_s << u"Re"_s << true;
        // Tareef is an action, not a button, which is why the test body falls back to
        // QAction::trigger.
        QTest::newRow("Tareef") << u"Tareef"_s << u"form4"_s << true;
        // With the target unregistered the menu stays open and shows no message.
        QTest::newRow("Command1 without Form2") << u"Command1"_s << u"Form2"_s << false;
        QTest::newRow("Tareef without form4") << u"Tareef"_s << u"form4"_s << false;
    }

    void buttonsOpenTheirWindows()
    {
        QFETCH(QString, control);
        QFETCH(QString, target);
        QFETCH(bool, present);

        Fixture f;
        if (present)
            registerStub(target);
        MainMenu *menu = openMenu();
        QVERIFY(menu);
        if (auto *button = menu->findChild<QPushButton *>(control))
            QTest::mouseClick(button, Qt::LeftButton);
        else
            menu->findChild<QAction *>(control)->trigger();
        settle();

        QCOMPARE(Navigator::find(target) != nullptr, present);
        QCOMPARE(Navigator::find(QStringLiteral("Form1")) != nullptr, !present);
        QVERIFY(f.fake.messages.isEmpty());
    }

    void command2PreparesEmployeeWindow_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown");
        QTest::newRow("empty name") << QString() << u"بسم الله الرحمن الرحيم"_s;
        QTest::newRow("current name kept") << u"أحمد محمود"_s << u"أحمد محمود"_s;
    }

    void command2PreparesEmployeeWindow()
    {
        QFETCH(QString, name);
        QFETCH(QString, shown);

        Fixture f;
        registerStub(QStringLiteral("Form3"));
        // Form3 is made before the menu opens so the test holds its Text1 and can check that the
        // same instance is reused.
        QWidget *form3 = Navigator::get(QStringLiteral("Form3"));
        auto *text1 = form3->findChild<QLineEdit *>(QStringLiteral("Text1"));
        text1->setText(name);
        QFont before = text1->font();
        // The unusual size shows that Command2 changes only the font family, not the size.
        before.setPointSizeF(14.25);
        text1->setFont(before);

        MainMenu *menu = openMenu();
        QTest::mouseClick(menu->findChild<QPushButton *>(QStringLiteral("Command2")), Qt::LeftButton);
        settle();

        // The window prepared earlier is the one shown, not a new one.
        QCOMPARE(Navigator::find(QStringLiteral("Form3")), form3);
        QVERIFY(form3->isVisible());
        QVERIFY(!Navigator::find(QStringLiteral("Form1")));
        QCOMPARE(text1->text(), shown);
        QCOMPARE(text1->font().family(), MainMenu::requiredFace());
        QCOMPARE(text1->font().pointSizeF(), 14.25);
    }

    void exitQuits()
    {
        Fixture f;
        MainMenu *menu = openMenu();
        QVERIFY(menu->timer2()->isActive());
        QTest::mouseClick(menu->findChild<QPushButton *>(QStringLiteral("Command3")), Qt::LeftButton);
        // Command3 leaves exactly one recorded call, "quit", on the fake.
        QCOMPARE(f.fake.calls, QStringList{u"quit"_s});
    }

    void missingDatabaseEndsProgram()
    {
        Fixture f;
        // The menu is opened after its database file has been deleted.
        QVERIFY(QFile::remove(f.dbPath()));
        QPointer<QWidget> menu = Navigator::show(QStringLiteral("Form1"));
        // Exactly one message, naming the database file, is shown before the quit call.
        QCOMPARE(f.fake.messages.size(), 1);
        QVERIFY(f.fake.messages.first().contains(u"DataSchoolIn.mdb"_s));
        QCOMPARE(f.fake.calls, QStringList{u"quit"_s});
        // The window is hidden and unregistered at once, but deleted only after settle.
        QVERIFY(menu && !menu->isVisible());
        QVERIFY(!Navigator::find(QStringLiteral("Form1")));
        settle();
        QVERIFY(menu.isNull());
        // Opening does not create an empty database in place of the missing one.
        QVERIFY(!QFile::exists(f.dbPath())); // nothing made in its place
    }

    void captionsAndNames_data()
    {
        QTest::addColumn<QString>("backup");
        QTest::addColumn<QString>("place"); // how the backup button names the copy's folder
        QTest::newRow("Windows") << u"c:\\Kestrin2015.mdb"_s << u"C:\\"_s;
        // Off Windows the folder is wrapped in the Unicode left-to-right embedding and
        // pop-directional-formatting marks so it reads correctly inside the right-to-left caption;
        // the Windows row expects an uppercased drive root.
        QTest::newRow("Linux") << u"/home/clerk/Kestrin2015.mdb"_s << u"\u202A/home/clerk\u202C"_s;
    }

    void captionsAndNames()
    {
        QFETCH(QString, backup);
        QFETCH(QString, place);
        Fixture f;
        f.fake.backup = backup;
        MainMenu *menu = openMenu();
        QCOMPARE(menu->windowTitle(), u"Velmora"_s);
        // Each button's text and accessible name must both equal the caption.
        const QList<QPair<QString, QString>> buttons = {
            {u"Command1"_s, u"   إدخال بيانات  ( إدارة/ مديرية)"_s}, {u"Command2"_s, u"إدخال أسماء العاملين"_s},
            {u"Command3"_s, u"خروج"_s}, {u"Command4"_s, u"طباعة"_s},
            {u"Command5"_s, place + u" kestrin 2015     تحضير نسخة البيانات للنسخ على اسطوانة بالمسار"_s}};
        for (const auto &[name, caption] : buttons) {
            auto *button = menu->findChild<QPushButton *>(name);
            QVERIFY2(button, qPrintable(name));
            QCOMPARE(button->text(), caption);
            QCOMPARE(button->accessibleName(), caption);
        }
        QCOMPARE(menu->findChild<QAction *>(u"Tareef"_s)->text(), u"حول البرنامج"_s);
        QVERIFY(menu->findChild<DataControl *>(u"Data1"_s));
        // Every named widget of a subclass, other than Qt's internal qt_ children, must carry an
        // accessible name.
        for (QWidget *w : menu->findChildren<QWidget *>()) {
            if (w->metaObject() == &QWidget::staticMetaObject || w->objectName().startsWith(u"qt_"_s)
                || w->objectName().isEmpty())
                continue;
            QVERIFY2(!w->accessibleName().isEmpty(), qPrintable(w->objectName()));
        }
    }
};

QTEST_MAIN(TestMainMenu)
#include "tst_mainmenu.moc"
