#include "app/fontwindow.h"
#include "shellstubs.h"
#include "testsupport.h"
#include "app/windows.h"
#include "app/commandline.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>

using namespace Qt::StringLiterals;

class TestFontWindow : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        Navigator::clearRegistry();
        Navigator::registerWindow(u"Form5"_s, createFontWindow);
    }
    void cleanup()
    {
        closeAllWindows();
        Navigator::clearRegistry();
    }

    // Windows keeps the office's window as it was.
    void look()
    {
        Fixture f;
        f.fake.systemRestart = true;
        auto *w = qobject_cast<FontWindow *>(Navigator::show(u"Form5"_s));
        QVERIFY(w);
        QVERIFY(w->windowFlags() & Qt::FramelessWindowHint);
        QCOMPARE(w->size(), QSize(4815 / 15, 3090 / 15));
        const QString caption = u"الآن يتم تثبيت الخط الخاص بالبرنامج سوف يعيد البرنامج إعادة تشغيل الويندوز"_s;
        auto *label1 = w->findChild<QLabel *>(u"Label1"_s);
        QCOMPARE(label1->text(), caption);
        QCOMPARE(label1->accessibleName(), caption);
        QVERIFY(label1->wordWrap());
        QVERIFY(!w->findChild<QPushButton *>(u"Command1"_s)->isVisibleTo(w));
        QCOMPARE(w->timer1()->interval(), 4000);
        QVERIFY(w->timer1()->isActive());
        QVERIFY(!w->timer2()->isActive());
        QCOMPARE(w->counter(), 0);
    }

    // Elsewhere the face cannot come with the program: the clerk's own font
    // folder is made and opened once, the window says at once what to do,
    // and nothing else happens until a file is copied in.
    void clerkFolderOpenedOnceWithWordsToCopyTheFace()
    {
        Fixture f;
        const QString folder = f.fake.fontFolder(u'c');
        QVERIFY(!QFileInfo::exists(folder));
        auto *w = qobject_cast<FontWindow *>(Navigator::show(u"Form5"_s));
        QVERIFY(w);
        QVERIFY(QFileInfo(folder).isDir());
        QCOMPARE(f.fake.calls, QStringList{u"open c Normal"_s});

        auto *label1 = w->findChild<QLabel *>(u"Label1"_s);
        QCOMPARE(label1->text(), FontWindow::copyFaceCaption());
        QCOMPARE(label1->accessibleName(), label1->text());
        for (const QString &words : {u"\"AGA Juhyna Regular\""_s, u"قرص المكتب"_s, shownPath(folder)})
            QVERIFY2(label1->text().contains(words), qPrintable(words));
        // The words are whole in the label, and the way out is on the panel.
        const QRect need = QFontMetrics(label1->font()).boundingRect(label1->contentsRect(),
                                                                     Qt::AlignCenter | Qt::TextWordWrap, label1->text());
        QVERIFY(label1->contentsRect().contains(need));
        auto *close = w->findChild<QPushButton *>(u"Command1"_s);
        QVERIFY(close->isVisibleTo(w));
        QVERIFY(!close->geometry().intersects(label1->geometry()));

        for (int tick = 0; tick < 30; ++tick)
            w->openFontFolder();
        QCOMPARE(f.fake.calls, QStringList{u"open c Normal"_s});
        QVERIFY(f.fake.messages.isEmpty());
        QVERIFY(!w->timer2()->isActive());
        QCOMPARE(Navigator::find(u"Form5"_s), w);
    }

    // A font copied in (and no longer growing) starts the program again; a
    // face already in the folder when the window opened does not count.
    void fileCopiedInStartsTheProgramAgain()
    {
        Fixture f;
        const QString folder = f.fake.fontFolder(u'c');
        QVERIFY(QDir().mkpath(folder + u"/other"_s));
        const auto write = [](const QString &path, const QByteArray &bytes, QIODevice::OpenMode mode) {
            QFile file(path);
            return file.open(mode) && file.write(bytes) == bytes.size();
        };
        QVERIFY(write(folder + u"/other/old.ttf"_s, "an older face", QIODevice::WriteOnly));
        auto *w = qobject_cast<FontWindow *>(Navigator::show(u"Form5"_s));
        QVERIFY(w);
        w->openFontFolder();
        QCOMPARE(f.fake.calls, QStringList{u"open c Normal"_s});

        const QString face = folder + u"/sub/juhyna.ttf"_s;
        QVERIFY(QDir().mkpath(folder + u"/sub"_s));
        QVERIFY(write(face, "half a f", QIODevice::WriteOnly));
        w->openFontFolder(); // first seen
        QVERIFY(write(face, "ile copied", QIODevice::Append));
        w->openFontFolder(); // still growing
        QCOMPARE(f.fake.calls, QStringList{u"open c Normal"_s});
        w->openFontFolder();
        QCOMPARE(f.fake.calls, (QStringList{u"open c Normal"_s, u"restart program"_s, u"quit"_s}));
        QVERIFY(!w->timer1()->isActive());
        QVERIFY(f.fake.messages.isEmpty());
    }

    // The clerk without the disc at hand is never held in the window.
    void closeButtonEndsTheProgram()
    {
        Fixture f;
        auto *w = qobject_cast<FontWindow *>(Navigator::show(u"Form5"_s));
        QVERIFY(w);
        QTest::mouseClick(w->findChild<QPushButton *>(u"Command1"_s), Qt::LeftButton);
        QCOMPARE(f.fake.calls, (QStringList{u"open c Normal"_s, u"quit"_s}));
        QCOMPARE(f.fake.exitStatus, 0);
    }

    // On a first start with the face already there, nothing is to be
    // brought in: the menu comes back, no folder is opened.
    void faceAlreadyThereGoesBackToTheMenu()
    {
        Fixture f;
        registerStub(u"Form1"_s);
        QVERIFY(loadTestFont());
        QPointer<QWidget> w = Navigator::show(u"Form5"_s);
        QVERIFY(w);
        QTRY_VERIFY(Navigator::find(u"Form1"_s));
        unloadTestFont();
        QTRY_VERIFY(!Navigator::find(u"Form5"_s));
        QVERIFY(f.fake.calls.isEmpty());
        QVERIFY(f.fake.messages.isEmpty());
    }

    void timeline_data()
    {
        QTest::addColumn<bool>("systemRestart");
        QTest::addColumn<bool>("c");
        QTest::addColumn<bool>("d");
        QTest::addColumn<QStringList>("expected"); // "second: effect"

        const QStringList thrice = {u"Maximized"_s, u"Hidden"_s, u"Normal"_s};
        auto at9 = [&](const QString &drive) {
            QStringList out;
            for (const QString &style : thrice)
                out << u"9: open %1 %2"_s.arg(drive, style);
            return out;
        };
        const QStringList end = {u"19: restart Minimized"_s, u"19: quit"_s};

        QTest::newRow("C: only") << true << true << false
                                 << (QStringList{u"4: open c Normal"_s, u"8: open c Normal"_s} + at9(u"c"_s) + end);
        QTest::newRow("D: only") << true << false << true
                                 << (QStringList{u"4: open d Normal"_s, u"8: open d Normal"_s} + at9(u"d"_s) + end);
        QTest::newRow("both") << true << true << true
                              << (QStringList{u"4: open c Normal"_s, u"8: open c Normal"_s} + at9(u"c"_s)
                                  + at9(u"d"_s) + end);
        QTest::newRow("neither") << true << false << false << QStringList();
    }

    // Plays the two timers on a clock of whole seconds, calling each tick
    // when its timer would fire, and notes the effects with their second.
    void timeline()
    {
        QFETCH(bool, systemRestart);
        QFETCH(bool, c);
        QFETCH(bool, d);
        QFETCH(QStringList, expected);

        Fixture f;
        f.fake.systemRestart = systemRestart;
        f.fake.fontC = c;
        f.fake.fontD = d;
        auto *w = qobject_cast<FontWindow *>(Navigator::show(u"Form5"_s));
        QVERIFY(w);

        QStringList log;
        int next1 = w->timer1()->interval();
        int next2 = -1;
        bool armed = false;
        for (int t = 1000; t <= 40000; t += 1000) {
            const qsizetype seen = f.fake.calls.size();
            if (w->timer1()->isActive() && t == next1) {
                if (armed)
                    QThread::msleep(30); // so that a restarted countdown would show
                w->openFontFolder();
                next1 += w->timer1()->interval();
                if (w->timer2()->isActive()) {
                    if (!armed) {
                        armed = true;
                        QCOMPARE(w->timer2()->interval(), 5000);
                        next2 = t + 5000;
                    }
                    // Arming again keeps the countdown already running.
                    if (t > next2 - 5000)
                        QVERIFY(w->timer2()->remainingTime() < 5000 - 20);
                }
            }
            if (w->timer2()->isActive() && t == next2) {
                w->openFoldersThenRestart();
                next2 += w->timer2()->interval();
            }
            for (qsizetype i = seen; i < f.fake.calls.size(); ++i)
                log << u"%1: %2"_s.arg(t / 1000).arg(f.fake.calls.at(i));
        }
        QCOMPARE(log, expected);
        if (expected.isEmpty()) {
            QVERIFY(w->timer1()->isActive()); // waits for ever
            QVERIFY(!w->timer2()->isActive());
            QCOMPARE(Navigator::find(u"Form5"_s), w);
        } else {
            QCOMPARE(w->counter(), 3);
            QVERIFY(!w->timer1()->isActive());
        }
        QVERIFY(f.fake.messages.isEmpty());
    }

    // The copy started again after the font window, with the face still
    // missing, says where the face goes and ends: it opens no folder and
    // never comes back to the restart.
    void startedAgainWithoutFaceEndsWithoutLoop()
    {
        Fixture f;
        setStartedAfterFontInstall(true);
        auto *w = qobject_cast<FontWindow *>(Navigator::show(u"Form5"_s));
        QVERIFY(w);
        QVERIFY(!w->timer1()->isActive());
        QTRY_COMPARE(f.fake.quitCount, 1);
        setStartedAfterFontInstall(false);
        QCOMPARE(f.fake.calls, QStringList{u"quit"_s});
        QCOMPARE(f.fake.exitStatus, 1);
        QCOMPARE(f.fake.messages.size(), 1);
        const QString said = f.fake.messages.constFirst();
        QVERIFY2(said.contains(u"\"AGA Juhyna Regular\""_s), qPrintable(said));
        QVERIFY2(said.contains(shownPath(f.fake.fontFolder(u'c'))), qPrintable(said));
        QCOMPARE(said, FontWindow::faceMissingMessage());
    }

    // The program is started again as itself, in the same working
    // directory, marked as the copy after the font window; fc-cache runs first.
    void startedAgainAsItself()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // A stand-in for the program: notes its arguments and folder.
        const QString program = dir.filePath(u"velmora"_s);
        QFile script(program);
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\necho \"$PWD $*\" > \"$0.seen\"\n");
        script.close();
        QVERIFY(script.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::WriteOwner));
        const QString work = dir.filePath(u"work folder"_s);
        QVERIFY(QDir().mkpath(work));

        QVERIFY(startProgramAgain(program, {u"--"_s + afterFontInstallOption()}, work));
        QTRY_VERIFY(!fileBytes(program + u".seen"_s).isEmpty());
        QCOMPARE(QString::fromUtf8(fileBytes(program + u".seen"_s)).trimmed(), work + u" --after-font-install"_s);
        QVERIFY(!startProgramAgain(dir.filePath(u"missing"_s), {}, work));
    }

    // The marker option is accepted on its own, opens the windows, and is
    // not offered in the help.
    void markerOption()
    {
        const CommandLine marked = CommandLine::parse({u"velmora"_s, u"--after-font-install"_s});
        QVERIFY(marked.opensWindows());
        QVERIFY(marked.afterFontInstall);
        QVERIFY(!CommandLine::parse({u"velmora"_s}).afterFontInstall);
        QVERIFY(!commandLineHelp().contains(afterFontInstallOption()));
    }

    void commandThatCannotStartEndsProgram_data()
    {
        QTest::addColumn<bool>("systemRestart");
        QTest::newRow("Windows, at the first tick") << true;
        QTest::newRow("elsewhere, at opening") << false;
    }
    void commandThatCannotStartEndsProgram()
    {
        QFETCH(bool, systemRestart);
        // A platform whose folder command fails, as a missing file manager would.
        struct Failing : FakePlatform {
            void openFolder(QChar, WindowStyle) override { throw EngineError(u"تعذر تشغيل الأمر"_s); }
        };
        Fixture f;
        Failing failing;
        failing.folder = f.fake.folder;
        failing.systemRestart = systemRestart;
        setPlatform(&failing);
        auto *w = qobject_cast<FontWindow *>(Navigator::show(u"Form5"_s));
        if (systemRestart)
            w->openFontFolder();
        setPlatform(&f.fake);
        QCOMPARE(failing.messages, QStringList{u"تعذر تشغيل الأمر"_s});
        QCOMPARE(failing.calls, QStringList{u"quit"_s});
    }
};

QTEST_MAIN(TestFontWindow)
#include "tst_fontwindow.moc"
