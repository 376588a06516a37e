#include "app/fontwindow.h"
#include "shellstubs.h"
#include "testsupport.h"
#include "app/windows.h"

#include <QLabel>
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

    void look()
    {
        Fixture f;
        auto *w = qobject_cast<FontWindow *>(Navigator::show(u"Form5"_s));
        QVERIFY(w);
        QVERIFY(w->windowFlags() & Qt::FramelessWindowHint);
        QCOMPARE(w->size(), QSize(4815 / 15, 3090 / 15));
        auto *label1 = w->findChild<QLabel *>(u"Label1"_s);
        QCOMPARE(label1->text(), u"الآن يتم تثبيت الخط الخاص بالبرنامج سوف يعيد البرنامج إعادة تشغيل الويندوز"_s);
        QVERIFY(label1->wordWrap());
        QCOMPARE(w->timer1()->interval(), 4000);
        QVERIFY(w->timer1()->isActive());
        QVERIFY(!w->timer2()->isActive());
        QCOMPARE(w->counter(), 0);
    }

    void timeline_data()
    {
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

        QTest::newRow("C: only") << true << false
                                 << (QStringList{u"4: open c Normal"_s, u"8: open c Normal"_s} + at9(u"c"_s) + end);
        QTest::newRow("D: only") << false << true
                                 << (QStringList{u"4: open d Normal"_s, u"8: open d Normal"_s} + at9(u"d"_s) + end);
        QTest::newRow("both") << true << true
                              << (QStringList{u"4: open c Normal"_s, u"8: open c Normal"_s} + at9(u"c"_s)
                                  + at9(u"d"_s) + end);
        QTest::newRow("neither") << false << false << QStringList();
    }

    // Plays the two timers on a clock of whole seconds, calling each tick
    // when its timer would fire, and notes the effects with their second.
    void timeline()
    {
        QFETCH(bool, c);
        QFETCH(bool, d);
        QFETCH(QStringList, expected);

        Fixture f;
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
                w->timer1Tick();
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
                w->timer2Tick();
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

    void commandThatCannotStartEndsProgram()
    {
        // A platform whose folder command fails, as a missing file manager would.
        struct Failing : FakePlatform {
            void openFolder(QChar, WindowStyle) override { throw EngineError(u"تعذر تشغيل الأمر"_s); }
        };
        Fixture f;
        Failing failing;
        failing.folder = f.fake.folder;
        setPlatform(&failing);
        auto *w = qobject_cast<FontWindow *>(Navigator::show(u"Form5"_s));
        w->timer1Tick();
        setPlatform(&f.fake);
        QCOMPARE(failing.messages, QStringList{u"تعذر تشغيل الأمر"_s});
        QCOMPARE(failing.calls, QStringList{u"quit"_s});
    }
};

QTEST_MAIN(TestFontWindow)
#include "tst_fontwindow.moc"
