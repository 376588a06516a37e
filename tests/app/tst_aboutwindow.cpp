/*
 * Tests the about window that the Navigator opens under the name form4: its layout, the picture
 * that cycles through three file names, the credits label that scrolls and wraps, and which clicks
 * close it. Each test registers only that window in init and clears windows and registry in
 * cleanup, so a test that expects the main menu registers Form1 itself. Fixture supplies the
 * folder and database each test uses, and settle runs deferred deletes so that a closed window's
 * QPointer reads null.
 */
#include "app/aboutwindow.h"
#include "app/mainmenu.h"
#include "shellstubs.h"
#include "testsupport.h"
#include "app/windows.h"

#include <QDir>
#include <QImage>
#include <QPointer>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;

class TestAboutWindow : public QObject
{
    Q_OBJECT

private:
    // Shows form4 through the Navigator and casts it; a null result means the registered factory
    // gave no AboutWindow.
    static AboutWindow *openAbout()
    {
        return qobject_cast<AboutWindow *>(Navigator::show(u"form4"_s));
    }

private slots:
    void init()
    {
        Navigator::clearRegistry();
        // Only the about window is known here, so Navigator::find of Form1 stays null unless a
        // test registers the menu.
        Navigator::registerWindow(u"form4"_s, createAboutWindow);
    }
    void cleanup()
    {
        closeAllWindows();
        Navigator::clearRegistry();
    }

    void look()
    {
        Fixture f;
        AboutWindow *w = openAbout();
        QVERIFY(w);
        QVERIFY(w->windowFlags() & Qt::FramelessWindowHint);
        // The design sizes divided by 15 give 444 by 604 pixels.
        QCOMPARE(w->size(), QSize(6660 / 15, 9060 / 15));
        QCOMPARE(w->findChild<QLabel *>(u"Label4"_s)->text(), u"تم في عهد"_s);
        QCOMPARE(w->findChild<QLabel *>(u"Label1"_s)->text(), u"×"_s);
        // The picture is centred horizontally: its left edge is half of the width it leaves spare.
        QCOMPARE(w->picture()->x(), (w->width() - w->picture()->width()) / 2);
        QCOMPARE(w->timer1()->interval(), 40);
        QCOMPARE(w->timer2()->interval(), 8000);
        // -7815 divided by 15 is -521, the x that creditsWrap reads back from Label3.
        QCOMPARE(w->creditsLeftTwips(), -7815);
        // The version, whole, below the picture.
        auto *version = w->findChild<QLabel *>(u"LabelVersion"_s);
        QCOMPARE(version->text(), AboutWindow::versionLine());
        QVERIFY2(QRegularExpression(u"الإصدار \\d+\\.\\d+\\.\\d+$"_s).match(version->text()).hasMatch(),
                 qPrintable(version->text()));
        // The version line must fit the label's inner width without clipping and must sit wholly
        // below the picture.
        QVERIFY(QFontMetrics(version->font()).horizontalAdvance(version->text()) <= version->contentsRect().width());
        QVERIFY(version->geometry().top() >= w->picture()->geometry().bottom());
        // Every child widget needs an accessible name; a failure message names the child that
        // lacks one.
        for (QWidget *child : w->findChildren<QWidget *>())
            QVERIFY2(!child->accessibleName().isEmpty(), qPrintable(child->objectName()));
    }

    void pictureCycles()
    {
        Fixture f;
        // A portrait beside the program is found by its bare name.
        QImage portrait(20, 30, QImage::Format_RGB32);
        portrait.fill(Qt::darkGreen);
        QVERIFY(portrait.save(QDir(f.folder()).filePath(u"Solvey1.jpg"_s)));

        AboutWindow *w = openAbout();
        // The first name is not in the folder, so no pixmap is shown; three steps bring the cycle
        // back to Solvey1.jpg, which the test saved, so the last check finds a pixmap.
        QCOMPARE(w->picture()->fileName(), u"Dravik1.jpg"_s);
        QVERIFY(w->picture()->pixmap().isNull()); // not there: nothing shown
        const QStringList cycle = {u"Solvey1.jpg"_s, u"Quorin1.jpg"_s, u"Dravik1.jpg"_s, u"Solvey1.jpg"_s};
        for (const QString &next : cycle) {
            w->showNextPicture();
            QCOMPARE(w->picture()->fileName(), next);
        }
        QVERIFY(!w->picture()->pixmap().isNull());
    }

    void unknownNameStops_data()
    {
        QTest::addColumn<QString>("name");
        // Each name differs from a cycle name only by a folder, letter case, a trailing space or
        // being empty, and none of them may be advanced.
        QTest::newRow("folder in front") << u"/pictures/Dravik1.jpg"_s;
        QTest::newRow("other case") << u"dravik1.jpg"_s;
        QTest::newRow("trailing space") << u"Quorin1.jpg "_s;
        QTest::newRow("empty") << QString();
    }

    void unknownNameStops()
    {
        QFETCH(QString, name);
        Fixture f;
        AboutWindow *w = openAbout();
        w->picture()->setFileName(name);
        w->showNextPicture();
        w->showNextPicture();
        // Two steps leave an unknown name as it was instead of jumping into the cycle.
        QCOMPARE(w->picture()->fileName(), name);
    }

    void creditsWrap()
    {
        Fixture f;
        AboutWindow *w = openAbout();
        auto *label3 = w->findChild<QLabel *>(u"Label3"_s);
        QCOMPARE(label3->x(), -521);

        // From the design place it passes 6660 without landing on it.
        for (int i = 0; i < 483; ++i)
            w->scrollCredits();
        // Each scroll adds 30: -7815 + 483 × 30 = 6675, which is not below 6660, so the next call
        // wraps to -9000 and puts Label3 at -9000/15 = -600.
        QCOMPARE(w->creditsLeftTwips(), 6675);
        w->scrollCredits();
        QCOMPARE(w->creditsLeftTwips(), -9000);
        QCOMPARE(label3->x(), -600);
        w->scrollCredits();
        QCOMPARE(w->creditsLeftTwips(), -8970);
        for (int i = 0; i < 521; ++i)
            w->scrollCredits();
        // From -8970, 521 more steps of 30 land exactly on 6660, which is x 444, and the next call
        // wraps again.
        QCOMPARE(w->creditsLeftTwips(), 6660);
        QCOMPARE(label3->x(), 444);
        w->scrollCredits();
        QCOMPARE(w->creditsLeftTwips(), -9000); // 6660 is not below 6660
    }

    void closeMarkReturnsToNewMenu()
    {
        Fixture f;
        // Repeat is set to 1 in REP before the close mark brings back the menu, whose timer1 must
        // then be running.
        f.exec(u"UPDATE REP SET Repeat = 1"_s);
        Navigator::registerWindow(u"Form1"_s, createMainMenu);
        QPointer<AboutWindow> w = openAbout();
        QTest::mouseClick(w->findChild<QLabel *>(u"Label1"_s), Qt::LeftButton);
        // The window is closed from its own click handler and deleted later, so deferred deletes
        // run before the pointer is checked.
        settle();
        QVERIFY(w.isNull());
        auto *menu = qobject_cast<MainMenu *>(Navigator::find(u"Form1"_s));
        QVERIFY(menu);
        QVERIFY(menu->isVisible());
        QVERIFY(menu->timer1()->isActive());
    }

    void clicksElsewhereStay()
    {
        Fixture f;
        Navigator::registerWindow(u"Form1"_s, createMainMenu);
        QPointer<AboutWindow> w = openAbout();
        // A click on a label other than the close mark, and one on the window itself, neither
        // close the window nor open the menu.
        QTest::mouseClick(w->findChild<QLabel *>(u"Label4"_s), Qt::LeftButton);
        QTest::mouseClick(w, Qt::LeftButton);
        settle();
        QVERIFY(!w.isNull());
        QVERIFY(!Navigator::find(u"Form1"_s));
    }
};

QTEST_MAIN(TestAboutWindow)
#include "tst_aboutwindow.moc"
